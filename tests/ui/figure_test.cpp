// The graph as a figure for a paper: saved as SVG and PDF drawings and as PNG and TIFF at print
// resolutions, each the same picture as the one on screen, and copied with its vector form.
#include "support/file_size_limit.h"
#include "support/test_app.h"
#include "support/worked_examples.h"

#include "platform/canvas.h"
#include "platform/figure_file.h"
#include "platform/services.h"
#include "ui/common/app_context.h"
#include "ui/graph/graph_wnd.h"
#include "ui/main/control_wnd.h"
#include "ui/main/controls.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>

using namespace dalvira;
using namespace dalvira::test;
using platform::FigureFormat;

namespace {

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return "failed";
    return QString::fromUtf8(process.readAllStandardOutput());
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage svgPicture(const QByteArray& svg, QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QSvgRenderer renderer(svg);
    QPainter painter(&picture);
    renderer.render(&painter);
    return picture;
}

// The PDF's first page as poppler renders it at `dpi`.
QImage pdfPicture(const QString& pdf, int dpi) {
    run("pdftoppm", {"-png", "-r", QString::number(dpi), "-singlefile", pdf, pdf});
    return QImage(pdf + ".png").convertToFormat(QImage::Format_RGB32);
}

bool ink(const QImage& picture, int x, int y) {
    return x >= 0 && y >= 0 && x < picture.width() && y < picture.height() &&
           qGray(picture.pixel(x, y)) < 160;
}

// Ink of `a` inside `area` with no ink of `b` within `reach` pixels: what one picture draws
// that the other lacks, allowing for antialiasing moving an edge by a pixel.
int unmatchedInk(const QImage& a, const QImage& b, const QRect& area, int reach = 1) {
    int unmatched = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!ink(a, x, y)) continue;
            bool near = false;
            for (int dy = -reach; dy <= reach && !near; ++dy)
                for (int dx = -reach; dx <= reach && !near; ++dx)
                    near = ink(b, x + dx, y + dy);
            unmatched += !near;
        }
    return unmatched;
}

// The graph's line art: the frame, the ticks, the dashed diagonal, the curve and its markers,
// without the results printed inside the frame, whose glyphs differ from one renderer to the
// next.
const QRect kLineArt(95, 20, 336, 290);
const QRect kResults(325, 258, 100, 40);

QImage withoutResults(QImage picture) {
    QPainter(&picture).fillRect(kResults, Qt::white);
    return picture;
}

// Both pictures show the same drawing: the same line art within a pixel, and on the whole
// (text included) the same grey when looked at in blocks of 10 x 10 pixels.
void expectSamePicture(const QImage& shown, const QImage& other, const char* what) {
    QCOMPARE(other.size(), shown.size());
    const QImage a = withoutResults(shown), b = withoutResults(other);
    QVERIFY2(unmatchedInk(a, b, kLineArt) == 0, what);
    QVERIFY2(unmatchedInk(b, a, kLineArt) == 0, what);
    const QImage small =
        shown.scaled(shown.size() / 10, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage otherSmall =
        other.scaled(shown.size() / 10, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            QVERIFY2(std::abs(qGray(small.pixel(x, y)) - qGray(otherSmall.pixel(x, y))) < 48,
                     qPrintable(QString("%1 at block %2, %3").arg(what).arg(x).arg(y)));
}

// Dark pixels down column `x` from `top` to `bottom`, and whether every pixel there is black
// or white: an enlarged picture would blur its edges into greys.
struct Column {
    int dark = 0;
    bool crisp = true;
};
Column column(const QImage& picture, int x, int top, int bottom) {
    Column c;
    for (int y = top; y <= bottom; ++y) {
        const int grey = qGray(picture.pixel(x, y));
        c.dark += grey < 128;
        c.crisp = c.crisp && (grey < 20 || grey > 235);
    }
    return c;
}

} // namespace

class FigureTest : public QObject {
    Q_OBJECT

    ControlWnd* main = nullptr;
    QTemporaryDir folder;

    GraphWnd* openGraph() {
        main = launchToMainWindow();
        const WorkedExample& ct = secondExample();
        for (std::size_t i = 0; i < ct.normal.size(); ++i) {
            QTest::keyClicks(main->Normal[int(i) + 1], qText(ct.normal[i]));
            QTest::keyClicks(main->Nnormal[int(i) + 1], qText(ct.abnormal[i]));
        }
        QTest::mouseClick(main->CalcBtn, Qt::LeftButton);
        QTest::mouseClick(main->GraphBtn, Qt::LeftButton);
        return static_cast<GraphWnd*>(App()->existing(WindowKind::Graph));
    }

    // Saves the graph as the user would, choosing `format` in the dialog.
    QString save(GraphWnd* graph, const QString& name, const FigureFormat& format) {
        const QString path = folder.filePath(name);
        saveDialog().next = platform::SaveChoice{path, format.format, format.dpi};
        QTest::mouseClick(graph->SaveBtn, Qt::LeftButton);
        // Kept for a look at them: DALVIRA_KEEP_FIGURES=folder.
        if (const QString keep = qEnvironmentVariable("DALVIRA_KEEP_FIGURES"); !keep.isEmpty())
            QFile::copy(path, keep + "/" + name);
        return path;
    }

private slots:
    void theDialogOffersPrintFormatsAndFollowsTheEnding() {
        const QList<FigureFormat> offered = platform::figureFormats();
        QCOMPARE(offered.value(0), (FigureFormat{"png"}));
        for (const FigureFormat& wanted :
             {FigureFormat{"svg"}, FigureFormat{"pdf"}, FigureFormat{"png", 300},
              FigureFormat{"png", 600}, FigureFormat{"tiff", 300}, FigureFormat{"tiff", 600}})
            QVERIFY2(offered.contains(wanted), qPrintable(wanted.filter()));
        QCOMPARE((FigureFormat{"tiff", 300}).filter(), QString("TIFF picture, 300 dpi (*.tiff)"));
        QCOMPARE((FigureFormat{"svg"}).filter(), QString("SVG drawing (*.svg)"));

        const struct {
            const char* typed;
            FigureFormat chosen;
            const char* path;
            FigureFormat format;
        } cases[] = {
            {"/d/fig", {"png", 300}, "/d/fig.png", {"png", 300}},
            {"/d/fig", {"svg"}, "/d/fig.svg", {"svg"}},
            {"/d/fig.pdf", {"png", 600}, "/d/fig.pdf", {"pdf"}},
            {"/d/fig.tif", {"png", 600}, "/d/fig.tif", {"tiff", 600}},
            {"/d/fig.png", {"svg"}, "/d/fig.png", {"png"}},
            {"/d/Fig.SVG", {"png"}, "/d/Fig.SVG", {"svg"}},
            {"/d/fig 2.1", {"pdf"}, "/d/fig 2.1.pdf", {"pdf"}},
        };
        for (const auto& c : cases) {
            const platform::FigureName name =
                platform::resolveFigureName(c.typed, c.chosen, offered);
            QVERIFY2(name.problem.isEmpty(), c.typed);
            QCOMPARE(name.path, QString(c.path));
            QCOMPARE(name.format, c.format);
        }
        QVERIFY(!platform::resolveFigureName("/d/fig.gif", {"png"}, offered).problem.isEmpty());
    }

    void vectorFilesAreTheSamePictureDrawnInLinesAndText() {
        GraphWnd* graph = openGraph();
        const QImage shown = graph->roccanvas->backdrop();
        const QString png = save(graph, "graph.png", {"png"});
        QCOMPARE(QImage(png).convertToFormat(QImage::Format_RGB32), shown);

        const QByteArray svg = contents(save(graph, "graph.svg", {"svg"}));
        QVERIFY(QSvgRenderer(svg).isValid());
        QCOMPARE(QSvgRenderer(svg).viewBox(), QRect(0, 0, 500, 370));
        QVERIFY(svg.contains("AUC = .8932"));
        QVERIFY(svg.contains("False Positive Rate"));
        QVERIFY(svg.contains("True Positive Rate")); // the caption picture, drawn as text
        QVERIFY(!svg.contains("<image"));
        expectSamePicture(shown, svgPicture(svg, shown.size()), "SVG");

        const QString pdf = save(graph, "graph.pdf", {"pdf"});
        QVERIFY(run("pdfinfo", {pdf}).contains(QRegularExpression("Page size:\\s+500 x 370 pts")));
        // Only the header of the list: not one raster image in the file.
        QCOMPARE(run("pdfimages", {"-list", pdf}).trimmed().split('\n').size(), 2);
        const QString words = run("pdftotext", {pdf, "-"});
        for (const char* text :
             {"AUC = .8932", "SE = .0325", "False Positive Rate", "True Positive Rate", "1.0"})
            QVERIFY2(words.contains(text), text);
        expectSamePicture(shown, pdfPicture(pdf, 72), "PDF");
        QVERIFY(graph->kept());
    }

    void printResolutionsAreDrawnNotEnlarged() {
        GraphWnd* graph = openGraph();
        const QImage shown = graph->roccanvas->backdrop();
        const QImage fine = QImage(save(graph, "graph-300.png", {"png", 300}))
                                .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(fine.size(), QSize(1563, 1156));
        QCOMPARE(fine.dotsPerMeterX(), 11811); // 300 dpi, so it is placed at its size

        // The frame's top is 3 units thick: 3 pixels on screen, 3 x 300/96 at 300 dpi, and a
        // tick 1 unit wide is 3 pixels wide; every edge black on white with no grey between.
        const Column top = column(shown, 250, 20, 32), fineTop = column(fine, 781, 62, 100);
        QCOMPARE(top.dark, 3);
        QVERIFY2(std::abs(fineTop.dark - 3 * 300.0 / 96) <= 1,
                 qPrintable(QString::number(fineTop.dark)));
        QVERIFY(top.crisp && fineTop.crisp);
        int tick = 0;
        for (int x = 505; x <= 525; ++x)
            tick += qGray(fine.pixel(x, 950)) < 128; // the tick at x = 165 units, below the frame
        QVERIFY2(tick >= 3 && tick <= 4, qPrintable(QString::number(tick)));
        expectSamePicture(
            shown, fine.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
            "300 dpi");

        const QImage tiff(save(graph, "graph-600.tiff", {"tiff", 600}));
        QCOMPARE(tiff.size(), QSize(3125, 2313));
        QCOMPARE(tiff.dotsPerMeterX(), 23622);
    }

    void copyPutsThePictureAndTheDrawingOnTheClipboard() {
        GraphWnd* graph = openGraph();
        QTest::mouseClick(graph->CopyBtn, Qt::LeftButton);
        QCOMPARE(clipboard().picture, graph->roccanvas->backdrop());
        QVERIFY(QSvgRenderer(clipboard().svg).isValid());
        QVERIFY(clipboard().svg.contains("AUC = .8932"));

        // The same through the system clipboard: both forms, for whichever a program takes.
        auto recording = std::move(App()->services.clipboard);
        App()->services.clipboard = platform::qtServices({}).clipboard;
        QTest::mouseClick(graph->CopyBtn, Qt::LeftButton);
        App()->services.clipboard = std::move(recording);
        const QMimeData* pasted = QApplication::clipboard()->mimeData();
        QVERIFY(pasted && pasted->hasImage());
        QCOMPARE(qvariant_cast<QImage>(pasted->imageData()).convertToFormat(QImage::Format_RGB32),
                 graph->roccanvas->backdrop());
        QVERIFY(pasted->formats().contains("image/svg+xml"));
        const QByteArray svg = pasted->data("image/svg+xml");
        expectSamePicture(graph->roccanvas->backdrop(), svgPicture(svg, {500, 370}), "pasted SVG");
    }

    void aFailedSaveKeepsTheOldFileAndSaysSo() {
        GraphWnd* graph = openGraph();
        const QString path = folder.filePath("kept.svg");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("last week's drawing");
        }
        messages().texts.clear();
        for (const FigureFormat& format : {FigureFormat{"svg"}, FigureFormat{"png", 600}}) {
            saveDialog().next = platform::SaveChoice{path, format.format, format.dpi};
            FileSizeLimit fullDisk(2000); // the disk fills part-way through the file
            QTest::mouseClick(graph->SaveBtn, Qt::LeftButton);
        }
        QCOMPARE(contents(path), QByteArray("last week's drawing"));
        QCOMPARE(messages().texts.size(), 2);
        QVERIFY(messages().texts[0].startsWith(
            QString("The graph could not be saved as \"%1\": ").arg(path)));
        QVERIFY(!graph->kept());
    }

    void cleanupTestCase() { resetApplication(); }
};

DALVIRA_TEST_MAIN(FigureTest)
#include "figure_test.moc"
