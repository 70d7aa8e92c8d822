#include "support/test_app.h"
#include "support/worked_examples.h"

#include "core/score_report_format.h"
#include "ui/common/app_context.h"
#include "ui/common/menu.h"
#include "ui/info/compare_wnd.h"
#include "ui/info/report_plot.h"
#include "ui/main/control_wnd.h"
#include "ui/main/controls.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QTemporaryDir>

using namespace dalvira;
using namespace dalvira::test;

namespace {

const QString kPairedFile = DALVIRA_PAIRED_SCORES_FILE;

QAction* compareItem() {
    return App()->menu().item("WindowCompare");
}

CompareWnd* compare() {
    return static_cast<CompareWnd*>(App()->existing(WindowKind::Compare));
}

QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void choose(QComboBox* combo, const QString& item) {
    const int index = combo->findText(item);
    QVERIFY2(index >= 0, qPrintable(item));
    combo->setCurrentIndex(index);
}

// The dark stretches along one row of a picture, between two columns.
struct Row {
    int dark = 0; // pixels
    int runs = 0; // stretches of them, separated by light ones
};
Row darkAlong(const QImage& image, int y, int from, int to) {
    Row row;
    bool inRun = false;
    for (int x = from; x < to; ++x) {
        const bool dark = qGray(image.pixel(x, y)) < 128;
        row.dark += dark;
        row.runs += dark && !inRun;
        inRun = dark;
    }
    return row;
}

} // namespace

class CompareWndTest : public QObject {
    Q_OBJECT

    ControlWnd* main = nullptr;
    QTemporaryDir folder;

    void calculate(const QStringList& normal, const QStringList& abnormal) {
        QTest::mouseClick(main->ClearBtn, Qt::LeftButton);
        for (int i = 0; i < normal.size(); ++i)
            QTest::keyClicks(main->Normal[i + 1], normal[i]);
        for (int i = 0; i < abnormal.size(); ++i)
            QTest::keyClicks(main->Nnormal[i + 1], abnormal[i]);
        QTest::mouseClick(main->CalcBtn, Qt::LeftButton);
    }

    // The paired example's two tests, chosen as a user does.
    CompareWnd* pairedExample() {
        CompareWnd* window = CompareWnd::shared();
        fileDialog().openPath = kPairedFile;
        QTest::mouseClick(window->ScoreFileBtn, Qt::LeftButton);
        choose(window->FirstColumn, "test_a");
        choose(window->SecondColumn, "test_b");
        return window;
    }

private slots:
    void init() {
        main = launchToMainWindow();
        clipboard().text.clear();
        messages().texts.clear();
    }

    void opensWithCtrlKWhetherOrNotThereIsAnAnalysis() {
        QCOMPARE(compareItem()->text(), QString("Compare\u2026"));
        QCOMPARE(compareItem()->shortcut(), QKeySequence("Ctrl+K"));
        QVERIFY(
            main->menuBar()->findChild<QMenu*>("WindowMenu")->actions().contains(compareItem()));
        // Nothing calculated: a score file can still be chosen in the window.
        QVERIFY(compareItem()->isEnabled());
        QTest::keyClick(main, Qt::Key_K, Qt::ControlModifier);
        QTRY_VERIFY(compare() && compare()->isVisible());
        QCOMPARE(compare()->objectName(), QString("CompareWnd"));
        QVERIFY(compare()->ScoresMode->isChecked());
        QVERIFY(compare()->NoteFld->text().startsWith("Choose a file of scores"));
        QVERIFY(!compare()->CopyBtn->isEnabled());
        // From it, the Window menu reaches the other windows as from any window.
        QMenu* windowMenu = compare()->menuBar()->findChild<QMenu*>("WindowMenu");
        QVERIFY(QTest::qWaitForWindowActive(compare()));
        emit windowMenu->aboutToShow();
        QAction* control = App()->menu().item("ControlMenuItem");
        QVERIFY(control->isEnabled() && compareItem()->isEnabled());
        control->trigger();
        QTRY_VERIFY(main->isActiveWindow());
        // It fits a small screen and has room for its plot.
        QVERIFY(compare()->minimumWidth() <= 640 && compare()->minimumHeight() <= 480);
    }

    void pairedScoresFromOneFile() {
        CompareWnd* window = CompareWnd::shared();
        fileDialog().openPath = kPairedFile;
        QTest::mouseClick(window->ScoreFileBtn, Qt::LeftButton);
        // The status column and its coding are the file's to tell; the tests are the user's.
        QCOMPARE(window->StatusColumn->currentText(), QString("disease"));
        QVERIFY(!window->comparison());
        QVERIFY(window->NoteFld->text().contains("Which two columns hold the scores"));
        choose(window->FirstColumn, "test_a");
        QVERIFY(!window->comparison());
        choose(window->SecondColumn, "test_b");
        QVERIFY(window->comparison());
        QVERIFY(window->comparison()->paired);
        QCOMPARE(window->AbnormalValue->currentText(), QString("1"));
        QVERIFY(window->NoteFld->text().isEmpty());
        QCOMPARE(window->SentenceFld->text(),
                 QString("The areas differ by .0831, 95% CI -.0179 to .1841, p .1070."));
        const QString areas = window->AreasFld->text();
        for (const char* shown : {"Area, test_a", ".8130", "Area, test_b", ".7300", "paired"})
            QVERIFY2(areas.contains(shown), qPrintable(areas));
        QCOMPARE(window->ComparePlot->curves()[0].name, QString("test_a"));
        QCOMPARE(window->ComparePlot->curves()[1].name, QString("test_b"));

        // Lower scores called abnormal turn both curves over: the difference changes sign.
        window->HigherIsAbnormal->setChecked(false);
        QVERIFY(window->SentenceFld->text().startsWith("The areas differ by -.0831"));
        window->HigherIsAbnormal->setChecked(true);

        // A column against itself: no test, and the sentence says why.
        choose(window->SecondColumn, "test_a");
        QVERIFY2(window->SentenceFld->text().contains("there is no test"),
                 qPrintable(window->SentenceFld->text()));

        if (const QString shots = qEnvironmentVariable("DALVIRA_SHOT_DIR"); !shots.isEmpty()) {
            choose(window->SecondColumn, "test_b");
            window->resize(900, 680);
            QVERIFY(window->grab().save(QDir(shots).filePath("compare.png")));
        }
    }

    void asksWhatTheFileDoesNotTell() {
        // Two columns of two values each, neither named as the status, and a coding Dalvira
        // does not know: both are asked for, and nothing is compared meanwhile.
        QByteArray bytes = "site,arm,m1,m2\n";
        const char* const rows[] = {"north,A,1,2",     "south,B,3,3",     "north,B,4,5",
                                    "south,A,2,1",     "north,A,1.5,2.5", "south,B,5,4",
                                    "north,B,3.5,4.5", "south,A,2.5,1.5"};
        for (const char* row : rows)
            bytes += QByteArray(row) + "\n";
        const QString path = folder.filePath("groups.csv");
        QVERIFY(writeFile(path, bytes));
        CompareWnd* window = CompareWnd::shared();
        fileDialog().openPath = path;
        QTest::mouseClick(window->ScoreFileBtn, Qt::LeftButton);
        choose(window->FirstColumn, "m1");
        choose(window->SecondColumn, "m2");
        QCOMPARE(window->StatusColumn->currentIndex(), -1);
        QVERIFY2(window->NoteFld->text().contains("Choose it as Status column"),
                 qPrintable(window->NoteFld->text()));
        QVERIFY(!window->comparison() && !window->CopyBtn->isEnabled());
        choose(window->StatusColumn, "arm");
        QCOMPARE(window->NoteFld->text(),
                 QString("Which status marks the abnormal cases, \u201cA\u201d or \u201cB\u201d? "
                         "Choose it as Abnormal cases."));
        QVERIFY(!window->comparison());
        choose(window->AbnormalValue, "B");
        QVERIFY(window->comparison());
        QCOMPARE(window->comparison()->tests[0].area, 1.0);

        // A file that is no file of scores says so in the window.
        fileDialog().openPath = folder.filePath("missing.csv");
        QTest::mouseClick(window->ScoreFileBtn, Qt::LeftButton);
        QVERIFY(!window->comparison());
        QVERIFY2(window->NoteFld->text().startsWith("\u201cmissing.csv\u201d"),
                 qPrintable(window->NoteFld->text()));
    }

    void tableOnScreenAgainstATableFile() {
        calculate({"33", "6", "6", "11", "2"}, {"3", "2", "2", "11", "33"});
        const QString path = folder.filePath("other.csv");
        QVERIFY(writeFile(path, "normal,30,19,8,2,1\nabnormal,5,6,5,12,22\n"));
        compareItem()->trigger();
        CompareWnd* window = compare();
        QVERIFY(window && window->TablesMode->isChecked());
        QVERIFY(window->NoteFld->text().startsWith("Choose the table file"));
        fileDialog().openPath = path;
        QTest::mouseClick(window->TableFileBtn, Qt::LeftButton);
        QVERIFY(window->comparison() && !window->comparison()->paired);
        QCOMPARE(window->SentenceFld->text().left(26), QString("The areas differ by .0325,"));
        QVERIFY2(window->SentenceFld->text().endsWith("p .4971."),
                 qPrintable(window->SentenceFld->text()));
        QVERIFY(window->AreasFld->text().contains("Area, other.csv"));
        QCOMPARE(window->ComparePlot->curves()[0].points.size(), std::size_t{6});
        if (const QString shots = qEnvironmentVariable("DALVIRA_SHOT_DIR"); !shots.isEmpty()) {
            window->resize(900, 680);
            QVERIFY(window->grab().save(QDir(shots).filePath("compare-tables.png")));
        }

        // Clear on the main window leaves nothing on screen to compare.
        QTest::mouseClick(main->ClearBtn, Qt::LeftButton);
        QVERIFY(!window->comparison());
        QVERIFY(window->NoteFld->text().startsWith("Calculate a table"));
        calculate({"33", "6", "6", "11", "2"}, {"3", "2", "2", "11", "33"});
        QVERIFY(window->comparison());

        // A file Calculate would stop on is refused with Calculate's words.
        QVERIFY(writeFile(path, "normal,1,2,3\nabnormal,3,2,1\n"));
        QTest::mouseClick(window->TableFileBtn, Qt::LeftButton);
        QVERIFY(window->comparison());
        QVERIFY2(window->NoteFld->text().contains("3 cutpoints may not reliably define a curve"),
                 qPrintable(window->NoteFld->text()));
        QVERIFY(writeFile(path, "normal,1\nabnormal,2\n"));
        QTest::mouseClick(window->TableFileBtn, Qt::LeftButton);
        QVERIFY2(!window->comparison(), qPrintable(window->NoteFld->text()));
        QVERIFY2(window->NoteFld->text().contains("Insufficient data"),
                 qPrintable(window->NoteFld->text()));

        // Ten cases with a status and a rating are no table of ten categories: refused, with
        // the way to read them.
        QVERIFY(writeFile(path, "truth,rating\n0,1\n1,5\n0,2\n1,6\n0,3\n1,7\n0,4\n1,8\n0,5\n"
                                "1,9\n"));
        QTest::mouseClick(window->TableFileBtn, Qt::LeftButton);
        QVERIFY(!window->comparison());
        QVERIFY2(window->NoteFld->text().contains("\"truth\" and \"rating\" look like a status"),
                 qPrintable(window->NoteFld->text()));
        QVERIFY2(window->NoteFld->text().contains("use File > Import Scores"),
                 qPrintable(window->NoteFld->text()));
    }

    void copyAndSaveAreQuiet() {
        CompareWnd* window = pairedExample();
        const core::AreaComparison comparison = *window->comparison();
        QTest::mouseClick(window->CopyBtn, Qt::LeftButton);
        QCOMPARE(clipboard().text,
                 QString::fromStdString(core::comparisonDelimited(comparison, '\t')));
        QVERIFY(clipboard().text.startsWith("paired\ttrue\narea\t0.81302"));
        QCOMPARE(window->statusBar()->currentMessage(), QString("Copied"));
        QVERIFY(messages().texts.isEmpty());

        // Saved under the name typed, with the ending a CSV file has.
        fileDialog().savePath = folder.filePath("compared");
        QTest::mouseClick(window->SaveBtn, Qt::LeftButton);
        QCOMPARE(QFileInfo(fileDialog().proposed).fileName(), QString("test_a vs test_b.csv"));
        QCOMPARE(readFile(folder.filePath("compared.csv")),
                 QString::fromStdString(core::comparisonDelimited(comparison, ',')));
        QVERIFY(messages().texts.isEmpty());

        // A place that cannot be written: a message, and nothing left behind.
        fileDialog().savePath = folder.filePath("missing/compared.csv");
        QTest::mouseClick(window->SaveBtn, Qt::LeftButton);
        QCOMPARE(messages().texts.size(), 1);
        QVERIFY(messages().texts[0].startsWith("The comparison could not be saved"));
        QVERIFY(!QFile::exists(folder.filePath("missing/compared.csv")));

        // The plot as a figure: a drawing with both curves' names in its key.
        messages().texts.clear();
        const QString svgPath = folder.filePath("compared.svg");
        saveDialog().next = platform::SaveChoice{svgPath, "svg", 96};
        QTest::mouseClick(window->SaveFigureBtn, Qt::LeftButton);
        QCOMPARE(saveDialog().suggested, QString("test_a vs test_b"));
        QFile svgFile(svgPath);
        QVERIFY(svgFile.open(QIODevice::ReadOnly));
        const QByteArray svg = svgFile.readAll();
        QVERIFY(QSvgRenderer(svg).isValid());
        for (const char* text : {"test_a", "test_b", "1 - Specificity", "Sensitivity"})
            QVERIFY2(svg.contains(text), text);
        QVERIFY(messages().texts.isEmpty());
    }

    void plotTellsTheCurvesApartByLineStyle() {
        CompareWnd* window = pairedExample();
        ComparisonPlot* plot = window->ComparePlot;
        // Grows with its window.
        QCoreApplication::processEvents(); // the layout with the numbers beside the plot
        const QSize before = plot->size();
        window->resize(window->width() + 200, window->height() + 200);
        QTRY_VERIFY(plot->width() > before.width() && plot->height() > before.height());

        // Flat stretches across the middle of the square: the first at sensitivity .7, the
        // second at .4, away from the key and the axes' words.
        plot->setCurves({{{{{0, 0}, {0.02, 0.7}, {0.98, 0.7}, {1, 1}}, "solid"},
                          {{{0, 0}, {0.02, 0.4}, {0.98, 0.4}, {1, 1}}, "dashed"}}});
        QImage image(plot->size(), QImage::Format_RGB32);
        plot->render(&image);
        const int from = image.width() * 3 / 10, to = image.width() * 6 / 10;
        // Only the curves darken most of a row there; a line of words leaves it mostly light.
        Row solid, dashed;
        for (int y = 0; y < image.height(); ++y) {
            const Row row = darkAlong(image, y, from, to);
            if (row.dark * 100 < (to - from) * 45) continue;
            if (row.runs == 1 && row.dark > solid.dark) solid = row;
            if (row.runs > dashed.runs) dashed = row;
        }
        QCOMPARE(solid.dark, to - from); // unbroken across the whole stretch
        QVERIFY2(dashed.runs >= 4, qPrintable(QString::number(dashed.runs)));
        QVERIFY(dashed.dark < (to - from) * 9 / 10);
    }

    void cleanupTestCase() { resetApplication(); }
};

DALVIRA_TEST_MAIN(CompareWndTest)
#include "compare_wnd_test.moc"
