// The graph's thick straight lines are filled as one rectangle each. These tests hold the
// picture and the printed page to what stamping the pen rectangle at every step of the line
// drew, pixel for pixel, for the worked examples and the page's table.
#include "support/test_app.h"
#include "support/worked_examples.h"

#include "core/stats/calculate.h"
#include "platform/drawing_surface.h"
#include "platform/services.h"
#include "ui/common/pictures.h"
#include "ui/graph/roc_graph.h"

#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

using namespace dalvira;
using namespace dalvira::graph;

namespace stamped_reference {

// The earlier surface: a thick pen stamps its width x height rectangle at every step of
// Bresenham's walk. Everything else is passed to the real surface on the same painter.
class StampingSurface final : public platform::DrawingSurface {
public:
    // Every call except a thick drawLine goes to a PainterSurface on the same painter, so text,
    // pictures and fills match the real surface exactly.
    explicit StampingSurface(QPainter& painter) : real_(painter) {}
    void setColour(int red, int green, int blue) override { real_.setColour(red, green, blue); }
    // The pen size is kept here for drawLine's stamping and is also handed on, so the real surface
    // sees the same pen.
    void setPenWidth(int width) override {
        width_ = width;
        real_.setPenWidth(width);
    }
    void setPenHeight(int height) override {
        height_ = height;
        real_.setPenHeight(height);
    }
    void setFontName(const QString& name) override { real_.setFontName(name); }
    void setFontSize(int size) override { real_.setFontSize(size); }
    void drawText(const QString& text, int x, int y) override { real_.drawText(text, x, y); }
    void drawPicture(const QImage& picture, int x, int y) override {
        real_.drawPicture(picture, x, y);
    }
    void fillRect(int left, int top, int width, int height) override {
        real_.fillRect(left, top, width, height);
    }
    void setPixel(int x, int y) override { real_.setPixel(x, y); }
    // A 1x1 pen draws the real line, and a pen with a side of zero or less draws nothing.
    // Otherwise each point of the integer Bresenham walk gets a width_ x height_ fill with its top
    // left corner there, both ends included. From (0,0) to (3,1) the walk stamps (0,0), (1,0),
    // (2,1) and (3,1).
    void drawLine(int x1, int y1, int x2, int y2) override {
        if (width_ == 1 && height_ == 1) {
            real_.drawLine(x1, y1, x2, y2);
            return;
        }
        if (width_ <= 0 || height_ <= 0) return;
        const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
        const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
        // dy is kept negative, so error starts as dx - |dy|, and one test per axis decides whether
        // x, y or both step.
        int error = dx + dy;
        for (int x = x1, y = y1;;) {
            real_.fillRect(x, y, width_, height_);
            // The end test comes after the fill, so the last point is stamped too, and a
            // zero-length line still gets one rectangle.
            if (x == x2 && y == y2) break;
            const int twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                x += sx;
            }
            if (twice <= dx) {
                error += dx;
                y += sy;
            }
        }
    }

private:
    platform::PainterSurface real_;
    int width_ = 1;
    int height_ = 1;
};

} // namespace stamped_reference

namespace {

// One table as text: entry k of normal and abnormal is the count of category k + 1.
struct Example {
    std::string name;
    std::vector<std::string> normal;
    std::vector<std::string> abnormal;
};

// The worked examples, then ten categories with a point on the frame.
const std::vector<Example>& examples() {
    // The list is built once, on first use; the data functions and the test functions pick rows by
    // their index in this same list.
    static const std::vector<Example> all = [] {
        std::vector<Example> list;
        for (const test::WorkedExample& e : test::workedExamples())
            list.push_back({e.name + " worked example", e.normal, e.abnormal});
        // Ten pairs fill every count field, Normal[1] to Normal[10], in pageOf.
        list.push_back({"ten categories, a point on the frame",
                        {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"},
                        {"9", "8", "7", "6", "5", "4", "3", "2", "1", "1"}});
        return list;
    }();
    return all;
}

// Runs the real calculation on a fresh state, with the counts stored at indices 1 and up. An
// example that stops ends the whole run with qFatal, since there would be no graph to compare.
PageData pageOf(const Example& example, const QString& title) {
    core::CountTexts texts;
    for (std::size_t i = 0; i < example.normal.size(); ++i) {
        texts.normal[i + 1] = example.normal[i];
        texts.abnormal[i + 1] = example.abnormal[i];
    }
    core::AnalysisState state;
    const core::CalcOutcome outcome = core::calculate(state, texts);
    if (outcome.stopped) qFatal("%s does not calculate", example.name.c_str());
    const GraphData graph = graphData(state, pictures::tpr(), pictures::fpr());
    return pageData(state, graph, title, pictures::ROC(), pictures::Analysis());
}

template <class Surface> QImage screenPicture(const GraphData& data, qreal scale) {
    QImage picture = platform::newPicture(kPictureWidth, kPictureHeight, scale);
    QPainter painter(&picture);
    Surface surface(painter);
    drawRocGraph(surface, data, Medium::Screen);
    return picture;
}

// The inner block destroys the surface before finish() ends the job; an empty result from finish()
// means the PDF was written.
template <class Surface> void printPage(const PageData& page, const QString& pdf) {
    platform::PdfFilePrinter printer(pdf);
    const auto job = printer.begin(nullptr);
    {
        Surface surface(job->painter());
        drawGraphPage(surface, page);
    }
    QVERIFY(!job->finish());
}

// The PDF's first page as poppler renders it at `dpi`.
QImage rendered(const QString& pdf, int dpi) {
    QProcess render;
    // With the PDF path as the output root and -singlefile, pdftoppm writes the page to the PDF's
    // path plus ".png", which is the file read back below.
    render.start("pdftoppm", {"-png", "-r", QString::number(dpi), "-singlefile", pdf, pdf});
    // A render that fails or runs past sixty seconds yields a null image, which the test reports
    // as rendering nothing.
    if (!render.waitForFinished(60000) || render.exitCode() != 0) return {};
    // Converting to RGB32 lets differingPixels and the black count read each row as QRgb words.
    return QImage(pdf + ".png").convertToFormat(QImage::Format_RGB32);
}

// Counts pixels whose whole QRgb differs. Images of different sizes give -1, so a size change can
// never compare equal to 0.
int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            count += rowA[x] != rowB[x];
    }
    return count;
}

} // namespace

class GraphDrawingTest : public QObject {
    Q_OBJECT

private slots:
    void pictureIsUnchangedBitForBit_data() {
        QTest::addColumn<int>("example");
        QTest::addColumn<qreal>("scale");
        for (int i = 0; i < int(examples().size()); ++i) {
            const QString name = QString::fromStdString(examples()[std::size_t(i)].name);
            // Each example is drawn at scale 1 and at scale 2, the dense-screen case.
            QTest::newRow(qPrintable(name)) << i << qreal(1);
            QTest::newRow(qPrintable(name + ", dense screen")) << i << qreal(2);
        }
    }
    void pictureIsUnchangedBitForBit() {
        QFETCH(int, example);
        QFETCH(qreal, scale);
        // The title is left empty, since only the graph part of the page is drawn here.
        const GraphData data = pageOf(examples()[std::size_t(example)], {}).graph;
        const QImage now = graphPicture(data, scale);
        const QImage before = screenPicture<stamped_reference::StampingSurface>(data, scale);
        QCOMPARE(now.size(), before.size());
        QCOMPARE(differingPixels(now, before), 0);
        QVERIFY(now == before); // format and every bit, padding included
    }

    void printedPageRendersTheSame_data() {
        QTest::addColumn<int>("example");
        QTest::addColumn<int>("dpi");
        for (int i = 0; i < int(examples().size()); ++i) {
            const bool last = i + 1 == int(examples().size()); // the ten categories, finer
            const int dpi = last ? 300 : 150;
            const QString name = QString::fromStdString(examples()[std::size_t(i)].name);
            QTest::newRow(qPrintable(QString("%1, %2 dpi").arg(name).arg(dpi))) << i << dpi;
        }
    }
    void printedPageRendersTheSame() {
        QFETCH(int, example);
        QFETCH(int, dpi);
        QTemporaryDir folder;
        const PageData page = pageOf(examples()[std::size_t(example)], "Sample A");
        const QString now = folder.filePath("now.pdf");
        const QString before = folder.filePath("before.pdf");
        // Both PDFs come from the same page data and the same kind of printer; only the drawing of
        // thick lines differs between them.
        printPage<platform::PainterSurface>(page, now);
        printPage<stamped_reference::StampingSurface>(page, before);
        const QImage nowPage = rendered(now, dpi);
        const QImage beforePage = rendered(before, dpi);
        QVERIFY2(!nowPage.isNull() && !beforePage.isNull(), "pdftoppm rendered nothing");
        QCOMPARE(differingPixels(nowPage, beforePage), 0);
        // The page holds the frame, the curve and the table, so a blank render cannot pass.
        int black = 0;
        for (int y = 0; y < nowPage.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(nowPage.constScanLine(y));
            black += int(std::count(row, row + nowPage.width(), qRgb(0, 0, 0)));
        }
        // More than one pixel in 200 must be pure black: a 1000 x 1000 render needs over 5000. The
        // count is shown on failure.
        QVERIFY2(black > nowPage.width() * nowPage.height() / 200,
                 qPrintable(QString::number(black)));
    }
};

DALVIRA_TEST_MAIN(GraphDrawingTest)
#include "graph_drawing_test.moc"
