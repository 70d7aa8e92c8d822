// The figure of one marker for a paper: opened from Details, drawn for a table (its fit and the
// fit's band) and for raw scores (their own curve, a band only when one is given), with a key
// giving the area and its interval, and saved with the title the author typed.
#include "support/test_app.h"
#include "support/worked_examples.h"

#include "core/report/report_format.h"
#include "platform/figure_file.h"
#include "ui/common/app_context.h"
#include "ui/common/menu.h"
#include "ui/info/details_wnd.h"
#include "ui/info/figure_wnd.h"
#include "ui/main/control_wnd.h"
#include "ui/main/controls.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTemporaryDir>

using namespace dalvira;
using namespace dalvira::test;

namespace {

const QStringList kCtNormal = qStrings(secondExample().normal);
const QStringList kCtAbnormal = qStrings(secondExample().abnormal);

FigureWnd* figureWindow() {
    return static_cast<FigureWnd*>(App()->existing(WindowKind::Figure));
}

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString shownAs(double value) {
    return QString::fromStdString(core::readable(value));
}
QString shownAs(const core::Interval& interval) {
    return QString::fromStdString(core::readable(interval));
}

// Pixels of the band's pale colour in the figure as a bitmap.
int bandPixels(const FigureWnd* window) {
    const QImage image = platform::figureImage(window->FigurePlot->figure());
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == kBandColour;
    return count;
}

void verifyHolds(const QByteArray& drawing, const QStringList& words) {
    for (const QString& word : words)
        QVERIFY2(drawing.contains(word.toUtf8()), qPrintable(word));
}

} // namespace

class FigureWndTest : public QObject {
    Q_OBJECT

    ControlWnd* main = nullptr;
    QTemporaryDir folder;

    void calculate(const QStringList& normal, const QStringList& abnormal,
                   const QString& title = {}) {
        QTest::mouseClick(main->ClearBtn, Qt::LeftButton);
        for (int i = 0; i < normal.size(); ++i)
            QTest::keyClicks(main->Normal[i + 1], normal[i]);
        for (int i = 0; i < abnormal.size(); ++i)
            QTest::keyClicks(main->Nnormal[i + 1], abnormal[i]);
        QTest::keyClicks(main->titlefld, title);
        QTest::mouseClick(main->CalcBtn, Qt::LeftButton);
    }

    // Opened as the user opens it: Details, then its Figure button.
    FigureWnd* openFigure() {
        App()->menu().item("DetailsMenuItem")->trigger();
        auto* details = static_cast<DetailsWnd*>(App()->existing(WindowKind::Details));
        if (!details || !details->FigureBtn->isEnabled()) return nullptr;
        QTest::mouseClick(details->FigureBtn, Qt::LeftButton);
        FigureWnd* window = figureWindow();
        if (window) window->resize(560, 760);
        return window;
    }

    void importScores() {
        if (!importMarkerScores(folder.filePath("marker.csv"))) qFatal("cannot write the scores");
        QTest::mouseClick(main->CalcBtn, Qt::LeftButton);
    }

private slots:
    void init() {
        main = launchToMainWindow();
        messages().texts.clear();
    }

    // A table: its curve and fitted curve, the fit's band, the best cut score marked, and a
    // key with the area, its DeLong logit interval, and Az with its interval.
    void tableFigureHasItsKeyAndTheFitsBand() {
        calculate(kCtNormal, kCtAbnormal, "CT scans");
        FigureWnd* window = openFigure();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), QString("Figure"));
        QCOMPARE(window->TitleFld->text(), QString("CT scans"));
        QCOMPARE(window->AcrossFld->text(), QString("1 - Specificity"));
        QCOMPARE(window->UpFld->text(), QString("Sensitivity"));

        const core::AnalysisReport report = core::buildReport(*App(), "CT scans");
        const QByteArray svg = platform::figureSvg(window->FigurePlot->figure());
        verifyHolds(svg, {"CT scans", "Empirical (cut scores)",
                          "area " + shownAs(report.area) + ", 95% CI " +
                              shownAs(*report.ciDeLongLogit) + " (DeLong, logit)",
                          "Binormal fit", "Az .9113, 95% CI " + shownAs(*report.ciAz),
                          "cut score 4", "95% band", "Chance", "1 - Specificity", "Sensitivity"});
        QVERIFY(svg.contains("area .8932"));
        QVERIFY(bandPixels(window) > 500);

        // The picture is the figure, with no empty room at its sides: ink near both edges.
        const QImage image = platform::figureImage(window->FigurePlot->figure());
        int first = image.width(), last = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        QVERIFY2(first < 20 && last > image.width() - 20,
                 qPrintable(QString("%1 %2 of %3").arg(first).arg(last).arg(image.width())));
        QVERIFY(image.width() <= window->FigurePlot->width());
    }

    // Raw scores: their own curve and area, and the band of their bootstrap drawn on a worker
    // thread with progress and Cancel; another band when one is given, none once taken away.
    void scoresFigureDrawsABandOnlyWhenGiven() {
        importScores();
        FigureWnd* window = openFigure();
        QVERIFY(window);
        QVERIFY(App()->importedScores);
        const core::ScoreAnalysis& scores = App()->importedScores->analysis;
        QVERIFY(scores.ciDeLongLogit && scores.bestYouden);
        QTRY_VERIFY_WITH_TIMEOUT(!window->drawingBand(), 60000);
        QVERIFY(!window->BandProgress->isVisibleTo(window));
        QByteArray svg = platform::figureSvg(window->FigurePlot->figure());
        verifyHolds(svg, {"Empirical (raw scores)",
                          "area " + shownAs(scores.area) + ", 95% CI " +
                              shownAs(*scores.ciDeLongLogit) + " (DeLong, logit)",
                          "Best threshold (Youden", QString::fromUtf8("score \u2265 "), "95% band",
                          "pointwise percentile bootstrap, 2000 stratified replicates, seed "
                          "20261214"});
        QVERIFY(!svg.contains("Binormal fit"));
        QVERIFY(bandPixels(window) > 500);

        // A newer analysis starts again; Cancel leaves the figure without a band.
        QTest::mouseClick(main->CalcBtn, Qt::LeftButton);
        QVERIFY(window->drawingBand() && window->BandCancelBtn->isVisibleTo(window));
        QTest::mouseClick(window->BandCancelBtn, Qt::LeftButton);
        QVERIFY(!window->drawingBand() && !window->BandProgress->isVisibleTo(window));
        QTest::qWait(200);
        QVERIFY(!platform::figureSvg(window->FigurePlot->figure()).contains("95% band"));
        QCOMPARE(bandPixels(window), 0);

        core::CurveBand band;
        band.method = "bootstrap, 2000 resamples";
        for (int i = 0; i <= 20; ++i) {
            const double fpr = i / 20.0;
            band.fpr.push_back(fpr);
            band.low.push_back(std::max(0.0, fpr - 0.1));
            band.high.push_back(std::min(1.0, std::sqrt(fpr) + 0.1));
        }
        window->setScoresBand(band);
        svg = platform::figureSvg(window->FigurePlot->figure());
        verifyHolds(svg, {"95% band", "bootstrap, 2000 resamples"});
        QVERIFY(bandPixels(window) > 500);

        window->setScoresBand({});
        QCOMPARE(bandPixels(window), 0);
        QVERIFY(!platform::figureSvg(window->FigurePlot->figure()).contains("95% band"));
    }

    // Saved through the real file path as SVG and PDF, with the title and axis title the
    // author typed; copied as a picture and a drawing.
    void savesAndCopiesWithTheAuthorsWords() {
        calculate(kCtNormal, kCtAbnormal, "CT scans");
        FigureWnd* window = openFigure();
        QVERIFY(window);
        window->TitleFld->selectAll();
        QTest::keyClicks(window->TitleFld, "Figure 2 CT marker");
        window->AcrossFld->selectAll();
        QTest::keyClicks(window->AcrossFld, "False positive fraction");

        const QString svgPath = folder.filePath("figure.svg");
        saveDialog().next = platform::SaveChoice{svgPath, "svg", 96};
        QTest::mouseClick(window->SaveBtn, Qt::LeftButton);
        QCOMPARE(saveDialog().caption, QString("Save Figure"));
        QCOMPARE(saveDialog().suggested, QString("Figure 2 CT marker"));
        const QByteArray svg = contents(svgPath);
        QVERIFY(QSvgRenderer(svg).isValid());
        verifyHolds(svg, {"Figure 2 CT marker", "False positive fraction", "Az .9113"});
        QVERIFY(!svg.contains("1 - Specificity"));

        const QString pdfPath = folder.filePath("figure.pdf");
        saveDialog().next = platform::SaveChoice{pdfPath, "pdf", 96};
        QTest::mouseClick(window->SaveBtn, Qt::LeftButton);
        const QString words = run("pdftotext", {pdfPath, "-"});
        for (const char* word :
             {"Figure 2 CT marker", "False positive fraction", "Sensitivity", "area .8932"})
            QVERIFY2(words.contains(word), qPrintable(words));

        const QString pngPath = folder.filePath("figure.png");
        saveDialog().next = platform::SaveChoice{pngPath, "png", 300};
        QTest::mouseClick(window->SaveBtn, Qt::LeftButton);
        const QSize size = window->FigurePlot->figure().size;
        QCOMPARE(QImage(pngPath).size(),
                 QSize(qRound(size.width() * 3.125), qRound(size.height() * 3.125)));
        if (const QString keep = qEnvironmentVariable("DALVIRA_KEEP_FIGURES"); !keep.isEmpty())
            for (const QString& path : {svgPath, pdfPath, pngPath})
                QFile::copy(path, keep + "/marker-" + QFileInfo(path).fileName());
        QVERIFY(messages().texts.isEmpty());

        QTest::mouseClick(window->CopyBtn, Qt::LeftButton);
        QVERIFY(!clipboard().picture.isNull());
        QVERIFY(clipboard().svg.contains("Figure 2 CT marker"));
    }

    // It follows the main window: nothing to save once the results are withdrawn, and the
    // next analysis drawn; a title the author typed stays, the analysis's own follows it.
    void followsTheMainWindow() {
        calculate(kCtNormal, kCtAbnormal, "CT scans");
        FigureWnd* window = openFigure();
        QVERIFY(window);
        QTest::mouseClick(main->ClearBtn, Qt::LeftButton);
        QVERIFY(!window->SaveBtn->isEnabled() && !window->CopyBtn->isEnabled());
        QVERIFY(window->NoteFld->isVisibleTo(window));
        QVERIFY(!window->FigurePlot->isVisibleTo(window));

        calculate({"10", "5", "3", "1"}, {"1", "3", "5", "9"}, "Second");
        QVERIFY(window->SaveBtn->isEnabled());
        QCOMPARE(window->TitleFld->text(), QString("Second"));
        QVERIFY(!window->NoteFld->isVisibleTo(window));
        window->TitleFld->selectAll();
        QTest::keyClicks(window->TitleFld, "Mine");
        calculate(kCtNormal, kCtAbnormal, "Third");
        QCOMPARE(window->TitleFld->text(), QString("Mine"));
        QVERIFY(platform::figureSvg(window->FigurePlot->figure()).contains("Az .9113"));
        // The one shared window: asked for again, the same one comes to the front.
        QCOMPARE(FigureWnd::shared(), window);
    }

    void cleanupTestCase() { resetApplication(); }
};

DALVIRA_TEST_MAIN(FigureWndTest)
#include "figure_wnd_test.moc"
