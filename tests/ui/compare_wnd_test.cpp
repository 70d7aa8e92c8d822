#include "support/test_app.h"
#include "support/worked_examples.h"

#include "core/report/score_report_format.h"
#include "ui/common/app_context.h"
#include "ui/common/background_reading.h"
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
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <new>
#include <stdexcept>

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

// The score file's reading over, as a user sees when its progress goes: the window reads in
// the background, so what it read shows only once the events have run.
bool readingDone() {
    return QTest::qWaitFor([] { return !compare() || !compare()->isReading(); }, 60000);
}

void choose(QComboBox* combo, const QString& item) {
    const int index = combo->findText(item);
    QVERIFY2(index >= 0, qPrintable(item));
    combo->setCurrentIndex(index);
    QVERIFY(readingDone());
}

void openScores(CompareWnd* window, const QString& path) {
    fileDialog().openPath = path;
    QTest::mouseClick(window->ScoreFileBtn, Qt::LeftButton);
    QVERIFY(readingDone());
}

void tick(QCheckBox* box, bool checked) {
    box->setChecked(checked);
    QVERIFY(readingDone());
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

QImage svgPicture(const QByteArray& svg, QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QSvgRenderer renderer(svg);
    QPainter painter(&picture);
    renderer.render(&painter);
    return picture;
}

// The PDF's page as poppler renders it, one pixel a point: the figure's units.
QImage pdfPicture(const QString& pdf) {
    QProcess render;
    render.start("pdftoppm", {"-png", "-r", "72", "-singlefile", pdf, pdf});
    if (!render.waitForFinished(60000) || render.exitCode() != 0) return {};
    return QImage(pdf + ".png").convertToFormat(QImage::Format_RGB32);
}

// How much darker than white a picture is on the whole, in grey levels.
double ink(const QImage& picture) {
    double dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            dark += 255 - qGray(picture.pixel(x, y));
    return dark / (picture.width() * picture.height());
}

// A paired file of `cases` made-up cases, a status and two tests' scores each.
QByteArray generatedPairedFile(int cases) {
    QByteArray bytes = "disease,test_a,test_b\n";
    bytes.reserve(cases * 20);
    for (int i = 0; i < cases; ++i) {
        const int status = i % 2;
        bytes += QByteArray::number(status) + ',' +
                 QByteArray::number((i % 97 + 40 * status) / 10.0) + ',' +
                 QByteArray::number((i % 89 + 20 * status) / 10.0) + '\n';
    }
    return bytes;
}

// No reading left behind: no watcher waiting on one, and no worker thread still busy.
bool nothingLeftReading(const QObject* window) {
    return QTest::qWaitFor(
               [window] { return window->findChildren<QFutureWatcherBase*>().isEmpty(); }) &&
           QThreadPool::globalInstance()->waitForDone(60000);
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
        openScores(window, kPairedFile);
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
        openScores(window, kPairedFile);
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
        tick(window->HigherIsAbnormal, false);
        QVERIFY(window->SentenceFld->text().startsWith("The areas differ by -.0831"));
        tick(window->HigherIsAbnormal, true);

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
        openScores(window, path);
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
        openScores(window, folder.filePath("missing.csv"));
        QVERIFY(!window->comparison());
        QVERIFY2(window->NoteFld->text().startsWith("\u201cmissing.csv\u201d"),
                 qPrintable(window->NoteFld->text()));
    }

    // What the file leaves open is asked in the window's own words, beside a control that
    // answers it, and shown only for a file that leaves it open.
    void comparesOnceWhatTheFileLeavesOpenIsAnswered() {
        CompareWnd* window = CompareWnd::shared();
        const auto namesNoOption = [&] {
            const QString note = window->NoteFld->text();
            QVERIFY2(!note.contains("--") && !note.contains("give "), qPrintable(note));
        };

        // A status value beside the two of the coding: its lines are left out when the user
        // says so, and the note then counts that one line in the singular.
        const QString stray = folder.filePath("stray.csv");
        QVERIFY(writeFile(stray, "disease,test_a,test_b\n0,1.5,2.0\n1,3.5,2.5\n0,2.5,1.0\n"
                                 "1,4.0,3.0\nx,2.0,2.0\n0,1.0,1.5\n1,3.0,3.5\n"));
        openScores(window, stray);
        QVERIFY(!window->LeaveOutOther->isHidden() && window->DecimalMark->isHidden());
        choose(window->FirstColumn, "test_a");
        choose(window->SecondColumn, "test_b");
        QVERIFY(!window->comparison());
        QCOMPARE(window->NoteFld->text(),
                 QString("Besides \u201c0\u201d and \u201c1\u201d the status column holds "
                         "\u201cx\u201d (1 line, line 6). Leave those lines out to compare the "
                         "others, or choose another Status column."));
        namesNoOption();
        QVERIFY(!window->LeaveOutOther->isHidden() && window->DecimalMark->isHidden());
        QCOMPARE(window->LeaveOutOther->text(),
                 QString("&Leave out the line with another status value"));
        tick(window->LeaveOutOther, true);
        QVERIFY(window->comparison());
        QCOMPARE(window->comparison()->tests[0].cases, std::optional<std::int64_t>(6));
        QVERIFY2(window->NoteFld->text().startsWith("1 line was left out:\nline 6"),
                 qPrintable(window->NoteFld->text()));

        // Scores a semicolon file writes as 1.200 read two ways: the mark chosen reads that
        // column, while the other keeps the decimal comma its numbers settle.
        const QString marks = folder.filePath("marks.csv");
        QVERIFY(writeFile(marks, "disease;test_a;test_b\n0;1.200;2,5\n1;3.400;3,5\n"
                                 "0;2.100;1,5\n1;4.300;4,5\n0;1.700;2,0\n1;2.900;3,0\n"));
        openScores(window, marks);
        QVERIFY(window->LeaveOutOther->isHidden() && !window->LeaveOutOther->isChecked());
        choose(window->FirstColumn, "test_a");
        choose(window->SecondColumn, "test_b");
        QVERIFY(!window->comparison());
        QVERIFY(!window->DecimalMark->isHidden());
        QCOMPARE(window->DecimalMark->currentIndex(), -1);
        QVERIFY2(window->NoteFld->text().startsWith(
                     "The scores in \u201ctest_a\u201d can be read two ways: \u201c1.200\u201d "
                     "(line 2) is 1.2 with a decimal point, 1200 with a decimal comma"),
                 qPrintable(window->NoteFld->text()));
        QVERIFY(window->NoteFld->text().endsWith(
            "Which mark separates their decimals? Choose it as Decimal mark."));
        namesNoOption();
        choose(window->DecimalMark, "Point");
        QVERIFY2(window->comparison(), qPrintable(window->NoteFld->text()));
        QVERIFY(window->NoteFld->text().isEmpty());
        QCOMPARE(window->comparison()->tests[1].cases, std::optional<std::int64_t>(6));
        QCOMPARE(window->comparison()->tests[0].area, 1.0);
        // Columns whose numbers settle their mark ask nothing.
        choose(window->FirstColumn, "test_b");
        QVERIFY(window->DecimalMark->isHidden());
    }

    // A reader that fails in any way gives an error, never an empty result taken for a file.
    void aFailingReaderIsAnErrorNotAReadFile() {
        struct Read {
            std::string error;
            bool read = false;
        };
        const struct {
            std::function<void()> fail;
            std::string error;
        } cases[] = {
            {[] { throw std::runtime_error("the disk went away"); },
             "cannot be read: the disk went away"},
            {[] { throw std::bad_alloc(); }, BackgroundReading::kNoMemory},
            {[] { throw 42; }, "cannot be read: an unexpected error"},
            {[] {}, ""},
        };
        for (const auto& c : cases) {
            BackgroundReading reading;
            std::optional<Read> done;
            reading.start<Read>(
                kPairedFile,
                [fail = c.fail](core::ByteSource&, const core::ReadProgress&) {
                    fail();
                    return Read{{}, true};
                },
                [&done](Read read) { done = std::move(read); });
            QTRY_VERIFY_WITH_TIMEOUT(done.has_value(), 60000);
            QCOMPARE(done->error, c.error);
            QCOMPARE(done->read, c.error.empty());
        }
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
        // Two tables are independent samples read against t with Welch-Satterthwaite df, as two
        // sets of scores are.
        QVERIFY2(window->SentenceFld->text().endsWith("p .4978."),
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
        // The key gives each test's area beside its name.
        for (std::size_t t = 0; t < 2; ++t) {
            const QByteArray area =
                QString("test_%1, area %2")
                    .arg(t == 0 ? "a" : "b")
                    .arg(QString::fromStdString(core::readable(comparison.tests[t].area)))
                    .toUtf8();
            QVERIFY2(svg.contains(area), area.constData());
        }
        QVERIFY(messages().texts.isEmpty());
    }

    void pdfFigureIsTheSvgPicture() {
        CompareWnd* window = pairedExample();
        const QString svgPath = folder.filePath("figure.svg"),
                      pdfPath = folder.filePath("figure.pdf");
        saveDialog().next = platform::SaveChoice{svgPath, "svg", 96};
        QTest::mouseClick(window->SaveFigureBtn, Qt::LeftButton);
        saveDialog().next = platform::SaveChoice{pdfPath, "pdf", 96};
        QTest::mouseClick(window->SaveFigureBtn, Qt::LeftButton);
        QVERIFY(messages().texts.isEmpty());
        QFile svgFile(svgPath);
        QVERIFY(svgFile.open(QIODevice::ReadOnly));
        const QImage page = pdfPicture(pdfPath);
        QVERIFY2(!page.isNull(), "pdftoppm rendered nothing");
        // A page as large as the plot on screen, a point for each of its pixels.
        QCOMPARE(page.size(), window->ComparePlot->size());
        const QImage drawing = svgPicture(svgFile.readAll(), page.size());
        // The same picture: about as much ink, in the same places when looked at in blocks of
        // 10 x 10 points (the two renderers' glyphs differ in their edges only).
        QVERIFY2(std::abs(ink(page) - ink(drawing)) < 0.25 * ink(drawing),
                 qPrintable(QString("%1 against %2").arg(ink(page)).arg(ink(drawing))));
        const QSize blocks = page.size() / 10;
        const QImage a = page.scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage b = drawing.scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (int y = 0; y < blocks.height(); ++y)
            for (int x = 0; x < blocks.width(); ++x)
                QVERIFY2(std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) < 48,
                         qPrintable(QString("block %1, %2").arg(x).arg(y)));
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
        plot->setCurves({{{{{0, 0}, {0.02, 0.7}, {0.98, 0.7}, {1, 1}}, "solid", {}},
                          {{{0, 0}, {0.02, 0.4}, {0.98, 0.4}, {1, 1}}, "dashed", {}}}});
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

    void readingCanBeCancelledAndLeavesTheWindowUsable() {
        const QString big = folder.filePath("big.csv");
        // Cancel comes before the window has taken any event, so even a file read in a moment
        // is still being read then.
        QVERIFY(writeFile(big, generatedPairedFile(20000)));
        CompareWnd* window = CompareWnd::shared();
        fileDialog().openPath = big;
        QTest::mouseClick(window->ScoreFileBtn, Qt::LeftButton);
        // The file is being read: its progress and a Cancel show, and nothing else is chosen yet.
        QVERIFY(window->isReading());
        QVERIFY(window->Progress->isVisible() && window->CancelBtn->isVisible());
        QCOMPARE(window->StatusColumn->count(), 0);
        QTest::mouseClick(window->CancelBtn, Qt::LeftButton);
        QVERIFY(!window->isReading());
        QVERIFY(!window->Progress->isVisible() && !window->CancelBtn->isVisible());
        QCOMPARE(window->NoteFld->text(), QString("Reading \u201cbig.csv\u201d was cancelled."));
        QVERIFY(window->ScoreFileFld->text().isEmpty());
        QVERIFY(nothingLeftReading(window));
        QCOMPARE(window->StatusColumn->count(), 0); // the cancelled reading's columns never come
        QVERIFY(!window->comparison());

        // The window goes on as before: another file compares as ever.
        openScores(window, kPairedFile);
        choose(window->FirstColumn, "test_a");
        choose(window->SecondColumn, "test_b");
        QCOMPARE(window->SentenceFld->text(),
                 QString("The areas differ by .0831, 95% CI -.0179 to .1841, p .1070."));

        // The cases of a choice are read in the background too, and cancelled the same way.
        openScores(window, big);
        QCOMPARE(window->StatusColumn->currentText(), QString("disease"));
        window->FirstColumn->setCurrentIndex(window->FirstColumn->findText("test_a"));
        window->SecondColumn->setCurrentIndex(window->SecondColumn->findText("test_b"));
        QVERIFY(window->isReading() && !window->comparison() && !window->CopyBtn->isEnabled());
        QTest::mouseClick(window->CancelBtn, Qt::LeftButton);
        QCOMPARE(window->NoteFld->text(),
                 QString("Reading \u201cbig.csv\u201d was cancelled. Change a choice to read it "
                         "again."));
        QVERIFY(nothingLeftReading(window));
        QVERIFY(!window->comparison());
        // A newer choice while one is read: only the last one's comparison comes.
        tick(window->HigherIsAbnormal, false);
        QVERIFY(window->comparison());
        window->HigherIsAbnormal->setChecked(true);
        QVERIFY(window->isReading());
        window->SecondColumn->setCurrentIndex(window->SecondColumn->findText("test_a"));
        QVERIFY(readingDone());
        QVERIFY(nothingLeftReading(window));
        QCOMPARE(window->ComparePlot->curves()[1].name, QString("test_a"));
        QVERIFY2(window->SentenceFld->text().contains("there is no test"),
                 qPrintable(window->SentenceFld->text()));
    }

    void answersWhileALargeFileIsRead() {
        const QString big = folder.filePath("large.csv");
        QVERIFY(writeFile(big, generatedPairedFile(200000)));
        CompareWnd* window = CompareWnd::shared();
        // The events that come while the file is read are handled then, not after it.
        int handledWhileReading = 0, mostProgress = 0;
        QTimer beat;
        connect(&beat, &QTimer::timeout, this, [&] {
            if (!window->isReading()) return;
            ++handledWhileReading;
            mostProgress = std::max(mostProgress, window->Progress->value());
        });
        beat.start(0);
        openScores(window, big);
        choose(window->FirstColumn, "test_a");
        choose(window->SecondColumn, "test_b");
        beat.stop();
        QVERIFY(handledWhileReading > 0);
        QVERIFY2(mostProgress > 0 && mostProgress <= 1000,
                 qPrintable(QString::number(mostProgress)));
        QVERIFY(window->comparison());
        QCOMPARE(window->comparison()->tests[0].cases, std::optional<std::int64_t>(200000));
    }

    void closingWhileReadingIsSafe() {
        const QString big = folder.filePath("closed.csv");
        QVERIFY(writeFile(big, generatedPairedFile(200000)));
        CompareWnd* window = CompareWnd::shared();
        openScores(window, big);
        window->FirstColumn->setCurrentIndex(window->FirstColumn->findText("test_a"));
        window->SecondColumn->setCurrentIndex(window->SecondColumn->findText("test_b"));
        QVERIFY(window->isReading());
        QPointer<CompareWnd> closed = window;
        window->close();
        QTRY_VERIFY(!closed);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        // A new window compares as ever.
        window = CompareWnd::shared();
        QVERIFY(window != nullptr);
        openScores(window, kPairedFile);
        choose(window->FirstColumn, "test_a");
        choose(window->SecondColumn, "test_b");
        QVERIFY(window->comparison());
    }

    void cleanupTestCase() { resetApplication(); }
};

DALVIRA_TEST_MAIN(CompareWndTest)
#include "compare_wnd_test.moc"
