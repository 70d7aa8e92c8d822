#include "support/file_size_limit.h"
#include "support/test_app.h"
#include "support/worked_examples.h"

#include "core/report/marker_report.h"
#include "core/report/method_notes.h"
#include "core/report/report_format.h"
#include "core/stats/analysis_report.h"
#include "platform/figure_file.h"
#include "platform/file_saving.h"
#include "ui/common/app_context.h"
#include "ui/common/menu.h"
#include "ui/info/details_wnd.h"
#include "ui/info/report_plot.h"
#include "ui/main/control_wnd.h"
#include "ui/main/controls.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include <QRegularExpression>

#include <algorithm>
#include <iterator>

using namespace dalvira;
using namespace dalvira::test;

namespace {

// The second worked example: the CT ratings.
const QStringList kCtNormal = qStrings(secondExample().normal);
const QStringList kCtAbnormal = qStrings(secondExample().abnormal);

QAction* detailsItem() {
    return App()->menu().item("DetailsMenuItem");
}

DetailsWnd* details() {
    return static_cast<DetailsWnd*>(App()->existing(WindowKind::Details));
}

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class DetailsWndTest : public QObject {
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
        messages().texts.clear();
        QTest::mouseClick(main->CalcBtn, Qt::LeftButton);
    }

    // What Details shows and copies of its report, every label's text (the passing note of
    // Copy aside) and the clipboard's.
    QString shownText() {
        QString text;
        for (const QLabel* label : details()->findChildren<QLabel*>())
            if (label->isVisibleTo(details()) && !label->inherits("QTipLabel"))
                text += label->text() + "\n";
        return text;
    }
    QString copied() {
        details()->CopyBtn->click();
        return clipboard().text;
    }

    // Prints Details to a PDF and gives its text.
    QString printed(const QString& name) {
        const QString pdf = folder.filePath(name + ".pdf");
        auto scripted = std::move(App()->services.printer);
        App()->services.printer = std::make_unique<platform::PdfFilePrinter>(pdf);
        details()->FilePrint_Action();
        App()->services.printer = std::move(scripted);
        return run("pdftotext", {pdf, "-"}).simplified();
    }

    QString cell(int row, int column) {
        const QTableWidgetItem* item = details()->CutScoreTable->item(row, column);
        return item ? item->text() : QString();
    }

private slots:
    void init() {
        main = launchToMainWindow();
        clipboard().text.clear();
        messages().texts.clear();
    }

    void itemEnabledOnlyWhileThereIsAnAnalysis() {
        const QList<QAction*> windowItems =
            main->menuBar()->findChild<QMenu*>("WindowMenu")->actions();
        QCOMPARE(windowItems.last(), detailsItem());
        QCOMPARE(detailsItem()->text(), QString("Details"));
        QCOMPARE(detailsItem()->shortcut(), QKeySequence("Ctrl+D"));
        QVERIFY(!detailsItem()->isEnabled());
        calculate({"0", "0"}, {"0", "0"}); // stops: No data
        QVERIFY(!detailsItem()->isEnabled());
        calculate(kCtNormal, kCtAbnormal);
        QVERIFY(detailsItem()->isEnabled()); // at once, for the shortcut, before any menu opens
        QTest::mouseClick(main->ClearBtn, Qt::LeftButton);
        QVERIFY(!detailsItem()->isEnabled());
    }

    void opensFromEveryWindow() {
        calculate(kCtNormal, kCtAbnormal);
        for (WindowKind kind : {WindowKind::Control, WindowKind::Description, WindowKind::About,
                                WindowKind::Graph, WindowKind::Details}) {
            // From the Details window itself the command brings it forward again.
            if (kind != WindowKind::Details) delete details();
            auto* window = static_cast<QMainWindow*>(App()->shared(kind));
            showInFront(window);
            QVERIFY(QTest::qWaitForWindowActive(window));
            QMenu* windowMenu = window->menuBar()->findChild<QMenu*>("WindowMenu");
            emit windowMenu->aboutToShow();
            QVERIFY2(detailsItem()->isEnabled(), qPrintable(window->objectName()));
            // Any key dismisses the About window, so there the item is chosen from its menu.
            if (kind == WindowKind::About)
                windowMenu->actions().last()->trigger();
            else
                QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier);
            QTRY_VERIFY2(details() && details()->isActiveWindow(),
                         qPrintable(window->objectName()));
        }
    }

    void showsTheReportAndFollowsCalculate() {
        calculate(kCtNormal, kCtAbnormal, "CT scans");
        detailsItem()->trigger();
        QVERIFY(details());
        QCOMPARE(details()->windowTitle(), QString("Details"));
        const QString summary = details()->SummaryFld->text();
        QVERIFY2(summary.contains("CT scans"), qPrintable(summary));
        QVERIFY2(summary.contains(".0307&nbsp;&nbsp;&nbsp;95% CI .8330 to .9534"),
                 qPrintable(summary));
        QVERIFY(details()->BinormalFld->text().contains(".2093 on 2 df, p .9006"));
        QCOMPARE(details()->CutScoreTable->rowCount(), 5);
        QCOMPARE(details()->CutScoreTable->horizontalHeaderItem(1)->text(), QString("Sensitivity"));
        QCOMPARE(cell(3, 0), QString("4 *"));
        QCOMPARE(cell(3, 2), QString(".7374 to .9430"));
        QCOMPARE(cell(0, 7), QString("undefined"));
        QVERIFY(!details()->SummaryFld->text().contains("Warnings"));

        // A new successful Calculate replaces what is shown; one that stops withdraws it.
        calculate({"30", "19", "8", "2", "1", "0"}, {"5", "6", "5", "12", "22", "0"});
        QVERIFY(details()->SummaryFld->text().contains("Area (trapezoidal)&nbsp;") ||
                details()->SummaryFld->text().contains(".8607"));
        QVERIFY(details()->SummaryFld->text().contains(".8607"));
        QVERIFY(details()->SummaryFld->text().contains("categories were pooled"));
        QCOMPARE(details()->CutScoreTable->rowCount(), 5); // the empty sixth category is no cut
        calculate({"1"}, {"1"});
        QVERIFY(
            messages().texts.contains("Insufficient data. Enter data for 3 or more cutscores."));
        QVERIFY(!details()->SummaryFld->text().contains(".8607"));

        // No fit: the sentence, not numbers.
        calculate({"10", "5", "0", "0"}, {"0", "0", "4", "6"});
        QVERIFY(details()->BinormalFld->text().contains("perfectly separated"));
        QVERIFY(details()->SummaryFld->text().contains("not defined (the SE is 0)"));
    }

    // Whenever the main window withdraws its results, Details shows no number of the old
    // analysis and offers none to copy or save; the next Calculate brings the new one.
    // After Import Scores the raw scores come first, in their own units, and the plot shows
    // their curve; once a count is edited they are gone, with the reason in their place.
    void showsTheRawScoresBehindAnImportedTable() {
        QVERIFY(importMarkerScores(folder.filePath("marker.csv")));
        QTest::mouseClick(main->CalcBtn, Qt::LeftButton);
        showInFront(App()->shared(WindowKind::Details));
        QVERIFY(details());
        const QString scores = details()->ScoresFld->text();
        QVERIFY2(scores.contains("The raw scores, ungrouped") && scores.contains("marker"),
                 qPrintable(scores));
        QVERIFY2(scores.contains("Best threshold (Youden"), qPrintable(scores));
        // The raw scores' own test of area .5, and their warnings.
        QVERIFY2(scores.contains("Mann-Whitney p") && scores.contains("(exact)"),
                 qPrintable(scores));
        for (const std::string& warning : App()->importedScores->analysis.warnings)
            QVERIFY2(scores.contains(QString::fromStdString(warning).toHtmlEscaped()),
                     warning.c_str());
        QVERIFY(details()->ThresholdTable->isVisibleTo(details()));
        QVERIFY(details()->ThresholdTable->rowCount() > 5);
        // The plot's key and the words under it name the raw scores' green curve.
        const auto plotKey = [] {
            return platform::figureSvg(
                reportPlotFigure(details()->report(), 320, details()->DetailsPlot->ungrouped()));
        };
        const auto caption = [] { return details()->findChild<QLabel*>("PlotKey")->text(); };
        QVERIFY2(caption().contains("Green: the raw scores"), qPrintable(caption()));
        for (const char* name : {"Cut scores (grouped)", "Binormal fit", "Raw scores"})
            QVERIFY2(plotKey().contains(name), name);
        details()->CopyBtn->click();
        QVERIFY(clipboard().text.startsWith("n_normal\t20\nn_abnormal\t20\n"));
        // Printed, Details holds what it shows: the raw scores' part with its threshold table,
        // then the grouped table's.
        {
            const QString pdf = folder.filePath("details of scores.pdf");
            QVERIFY(QTest::qWaitForWindowActive(details()));
            emit details()->menuBar()->findChild<QMenu*>("UntitledMenu2")->aboutToShow();
            QVERIFY(FilePrint()->isEnabled());
            auto scripted = std::move(App()->services.printer);
            App()->services.printer = std::make_unique<platform::PdfFilePrinter>(pdf);
            App()->menu().dispatch("FilePrint");
            App()->services.printer = std::move(scripted);
            QVERIFY(messages().texts.isEmpty());
            const QString printed = run("pdftotext", {pdf, "-"}).simplified();
            const int raw = printed.indexOf("The raw scores, ungrouped");
            const int grouped = printed.indexOf("The grouped table");
            QVERIFY2(raw >= 0 && grouped > raw, qPrintable(printed));
            for (const QString& words : {QString("Best threshold (Youden"), QString("By threshold"),
                                         QString("marker"), QString("Categories (scores)")})
                QVERIFY2(printed.indexOf(words, raw) >= 0 && printed.indexOf(words, raw) < grouped,
                         qPrintable(words));
            QVERIFY(printed.indexOf("By cut score", grouped) > grouped);
        }
        if (const QString shots = qEnvironmentVariable("DALVIRA_SHOT_DIR"); !shots.isEmpty()) {
            details()->resize(900, 900);
            details()->grab().save(shots + "/details-scores.png");
        }

        QTest::keyClicks(main->Normal[1], "1");
        QTest::mouseClick(main->CalcBtn, Qt::LeftButton);
        QVERIFY(details()->SummaryFld->text().contains("Area"));
        QVERIFY(!details()->ThresholdTable->isVisibleTo(details()));
        QVERIFY2(details()->ScoresFld->text().contains("A count was changed after the import"),
                 qPrintable(details()->ScoresFld->text()));
        details()->CopyBtn->click();
        QVERIFY(!clipboard().text.contains("n_normal"));
        QVERIFY2(!caption().contains("Green"), qPrintable(caption()));
        QVERIFY(plotKey().contains("Cut scores (grouped)") && !plotKey().contains("Raw scores"));
    }

    void followsTheMainWindowWhenItWithdraws_data() {
        QTest::addColumn<int>("way");
        const char* ways[] = {"edit a count", "Clear",         "a Calculate that stops",
                              "Open Table",   "Import Scores", "edit, then undo it by hand"};
        for (int i = 0; i < int(std::size(ways)); ++i)
            QTest::newRow(ways[i]) << i;
    }
    void followsTheMainWindowWhenItWithdraws() {
        QFETCH(int, way);
        calculate(kCtNormal, kCtAbnormal, "CT scans");
        detailsItem()->trigger();
        QVERIFY(details()->SummaryFld->text().contains(".8932"));
        const auto write = [this](const QString& name, const QByteArray& text) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
                qFatal("cannot write %s", qPrintable(name));
            return file.fileName();
        };
        switch (way) {
        case 0:
            QTest::keyClicks(main->Normal[1], "0");
            break;
        case 1:
            QTest::mouseClick(main->ClearBtn, Qt::LeftButton);
            break;
        case 2:
            QTest::keyClicks(main->Normal[7], "1"); // only one group at cut score 7
            QTest::mouseClick(main->CalcBtn, Qt::LeftButton);
            break;
        case 3:
            fileDialog().openPath = write("open.csv", "title,Opened\n1,30,5\n2,10,10\n3,5,30\n");
            App()->menu().item("FileOpenTable")->trigger();
            break;
        case 4:
            fileDialog().openPath = write("scores.csv", "status,score\n0,1\n0,2\n1,2\n1,3\n");
            dialogRunner().user = acceptImportWhenRead;
            App()->menu().item("FileImportScores")->trigger();
            break;
        case 5: // the same counts again: still a table edited since the Calculate
            QTest::keyClicks(main->Normal[1], "0");
            QTest::keyClick(main->Normal[1], Qt::Key_Backspace);
            break;
        }
        const QString shown = details()->SummaryFld->text() + details()->BinormalFld->text();
        QVERIFY2(shown.contains("No analysis of the table on screen"), qPrintable(shown));
        QVERIFY2(!shown.contains(QRegularExpression("[0-9]")), qPrintable(shown));
        QCOMPARE(details()->CutScoreTable->rowCount(), 0);
        QVERIFY(!details()->CopyBtn->isEnabled() && !details()->SaveBtn->isEnabled());
        QVERIFY(details()->report().cutScores.empty());

        // The table now on screen, calculated: its own numbers, Copy and Save back.
        if (way == 2) QTest::keyClicks(main->Nnormal[7], "1");
        if (way == 1)
            for (int k = 1; k <= 3; ++k) {
                QTest::keyClicks(main->Normal[k], QString::number(6 - 2 * k));
                QTest::keyClicks(main->Nnormal[k], QString::number(2 * k));
            }
        messages().texts.clear();
        QTest::mouseClick(main->CalcBtn, Qt::LeftButton);
        QVERIFY(App()->nc > 0);
        const core::AnalysisReport now =
            core::buildReport(*App(), main->titlefld->text().toStdString());
        QCOMPARE(QString::fromStdString(core::reportDelimited(details()->report(), ',')),
                 QString::fromStdString(core::reportDelimited(now, ',')));
        for (const core::ReportLine& line : core::summaryLines(now))
            if (line.label.starts_with("Area"))
                QVERIFY(details()->SummaryFld->text().contains(QString::fromStdString(line.value)));
        QVERIFY(details()->CopyBtn->isEnabled() && details()->SaveBtn->isEnabled());
        QVERIFY(details()->CutScoreTable->rowCount() > 0);
    }

    void copyPutsTabSeparatedTextOnTheClipboard() {
        calculate(kCtNormal, kCtAbnormal, "CT");
        detailsItem()->trigger();
        QTest::mouseClick(details()->CopyBtn, Qt::LeftButton);
        const QString text = clipboard().text;
        QVERIFY(text.startsWith("title\tCT\nnormal\t33\t6\t6\t11\t2\n"));
        QVERIFY(text.contains("\nse_delong\t0.0307244"));
        QVERIFY(text.contains("\ncut\tsensitivity\t"));
        // Tabs, not commas, between the cells: only the sentences on method have commas.
        for (const QString& line : text.split('\n'))
            QVERIFY2(line.startsWith("methods\t") || !line.contains(','), qPrintable(line));
        // The same quiet note as the graph's Copy, nothing to dismiss.
        QCOMPARE(messages().texts, QStringList());
        QCOMPARE(QToolTip::text(), QString("Copied to clipboard"));

        // The real clipboard wrapper carries the same text to the system clipboard.
        auto real = platform::qtServices({}).clipboard;
        real->setText(text);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    }

    void saveWritesTheCsvWhole() {
        calculate(kCtNormal, kCtAbnormal, "CT scans");
        detailsItem()->trigger();
        const QString path = folder.filePath("report.csv");
        saveDialog().nextTextFile = path;
        QTest::mouseClick(details()->SaveBtn, Qt::LeftButton);
        QCOMPARE(saveDialog().suggestedTextFile, QString("CT scans.csv"));
        QCOMPARE(readFile(path),
                 QString::fromStdString(core::reportDelimited(details()->report(), ',')));
        QVERIFY(readFile(path).contains("\nbinormal_chi_square,0.2093"));
        QVERIFY(messages().texts.isEmpty());

        // A place that cannot be written: a message, and nothing left behind.
        const QString bad = folder.filePath("missing/report.csv");
        saveDialog().nextTextFile = bad;
        QTest::mouseClick(details()->SaveBtn, Qt::LeftButton);
        QCOMPARE(messages().texts.size(), 1);
        QVERIFY(messages().texts[0].startsWith("The details could not be saved as \"" + bad));
        QVERIFY(!QFile::exists(bad));

        // A disk that fills up part-way: a message, the earlier file byte for byte, nothing
        // partial beside it.
        const QByteArray earlier = readFile(path).toUtf8();
        saveDialog().nextTextFile = path;
        {
            FileSizeLimit full(100);
            QTest::mouseClick(details()->SaveBtn, Qt::LeftButton);
        }
        QCOMPARE(messages().texts.size(), 2);
        QVERIFY2(messages().texts[1].startsWith("The details could not be saved as \"" + path),
                 qPrintable(messages().texts[1]));
        QCOMPARE(readFile(path).toUtf8(), earlier);
        QCOMPARE(QDir(folder.path()).entryList({"report*"}, QDir::Files | QDir::Hidden),
                 QStringList{"report.csv"});

        // Cancelled: nothing written, nothing said.
        saveDialog().nextTextFile.reset();
        QFile::remove(path);
        QTest::mouseClick(details()->SaveBtn, Qt::LeftButton);
        QVERIFY(!QFile::exists(path));
    }

    void realSaveDialogGivesACsvName() {
        // The real dialog, answered as a user would: a name without an ending, then Save.
        const QString typed = folder.filePath("typed");
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                    answer.stop();
                    // Typed into the name field, as a user does; the dialog's own selection
                    // may still be settling while its folder loads.
                    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                    QVERIFY(name);
                    name->setText(typed);
                    static_cast<QDialog*>(dialog)->accept();
                }
        });
        answer.start(50);
        const auto chosen = platform::qtServices({}).saveDialog->chooseTextFile(main, "x.csv");
        QVERIFY(chosen);
        QCOMPARE(*chosen, typed + ".csv");
    }

    // Details > Save through the real dialog: "det" typed without an ending beside files "det"
    // and "det.csv" is asked about as det.csv, the file that would be written; No writes
    // nothing and keeps the dialog; Yes writes det.csv and leaves "det" alone.
    void realSaveDialogAsksAboutTheFileItWillWrite() {
        calculate(kCtNormal, kCtAbnormal, "CT scans");
        detailsItem()->trigger();
        const QString dir = folder.filePath("det");
        QVERIFY(QDir().mkpath(dir));
        for (const QString name : {"det", "det.csv"}) {
            QFile file(dir + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keep " + name.toUtf8());
        }
        platform::rememberFolder(dir);
        auto scripted =
            std::exchange(App()->services.saveDialog, platform::qtServices({}).saveDialog);
        QStringList questions;
        bool answerYes = false;
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                questions << box->text();
                box->button(answerYes ? QMessageBox::Yes : QMessageBox::No)->click();
                answerYes = true; // the second time round
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->property("typed").toInt() > questions.size()) return;
            dialog->setProperty("typed", questions.size() + 1);
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText("det");
            // Queued: the question it asks waits inside accept, and this timer must go on.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        answer.start(20);
        QTest::mouseClick(details()->SaveBtn, Qt::LeftButton);
        answer.stop();
        App()->services.saveDialog = std::move(scripted);
        QCOMPARE(questions, QStringList(2, "det.csv already exists.\nDo you want to replace it?"));
        QCOMPARE(readFile(dir + "/det"), QString("keep det"));
        QCOMPARE(readFile(dir + "/det.csv"),
                 QString::fromStdString(core::reportDelimited(details()->report(), ',')));
    }

    void plotShowsPointsAndTheFittedCurve() {
        calculate(kCtNormal, kCtAbnormal);
        DetailsWnd::shared();
        const auto draw = [](const core::AnalysisReport& report) {
            QImage image(216, 216, QImage::Format_RGB32);
            image.setDevicePixelRatio(1);
            QPainter painter(&image);
            drawReportPlot(painter, image.rect(), report);
            return image;
        };
        const core::AnalysisReport ct = details()->report();
        const QImage image = draw(ct);
        const QRectF square = reportPlotSquare(image.rect());
        // The operating point of cut score 4, at (1 - specificity, sensitivity).
        const double x = square.left() + (1 - ct.cutScores[3].specificity) * square.width();
        const double y = square.bottom() - ct.cutScores[3].sensitivity * square.height();
        QCOMPARE(image.pixel(int(x), int(y)), kEmpiricalColour);
        // The fitted curve crosses the column at a false-positive rate of .5 where the fit says.
        const auto blueNear = [](const QImage& img, int column, int row) {
            for (int r = row - 2; r <= row + 2; ++r) {
                const QColor c = img.pixelColor(column, r);
                if (c.blue() > c.red() + 80) return true;
            }
            return false;
        };
        const int row = int(square.bottom() - ct.binormal.fit->tprAt(0.5) * square.height());
        QVERIFY(blueNear(image, int(square.center().x()), row));

        // Without a fit there is no curve at all.
        calculate({"10", "5", "0", "0"}, {"0", "0", "4", "6"});
        const QImage separated = draw(details()->report());
        for (int column = 2; column < 214; column += 4)
            for (int r = 2; r < 214; r += 1)
                if (blueNear(separated, column, r)) QFAIL("a fitted curve without a fit");
    }

    // The plot takes the room its window gains, and Save Figure writes it at the size shown,
    // with its axis titles, in the formats the graph is saved in.
    void thePlotGrowsAndSavesAsAFigure() {
        calculate(kCtNormal, kCtAbnormal, "CT scans");
        detailsItem()->trigger();
        DetailsWnd* d = details();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        d->resize(760, 640);
        QTRY_VERIFY(d->DetailsPlot->side() >= 220);
        const int small = d->DetailsPlot->side();
        d->resize(1200, 1000);
        QTRY_VERIFY2(d->DetailsPlot->side() > small + 150, qPrintable(QString::number(small)));
        const int side = d->DetailsPlot->side();

        const QString svgPath = folder.filePath("plot.svg");
        saveDialog().next = platform::SaveChoice{svgPath, "svg", 96};
        QTest::mouseClick(d->SaveFigureBtn, Qt::LeftButton);
        QCOMPARE(saveDialog().caption, QString("Save Figure"));
        QCOMPARE(saveDialog().suggested, QString("CT scans"));
        QFile svgFile(svgPath);
        QVERIFY(svgFile.open(QIODevice::ReadOnly));
        const QByteArray svg = svgFile.readAll();
        QCOMPARE(QSvgRenderer(svg).viewBox(), QRect(0, 0, side, side));
        for (const char* text : {"1 - Specificity", "Sensitivity"})
            QVERIFY2(svg.contains(text), text);
        // The ticks' numbers in the one style every plot uses: 0, .2, ..., 1.
        for (const char* tick : {">0</text>", ">.2</text>", ">.8</text>", ">1</text>"})
            QVERIFY2(svg.contains(tick), tick);
        for (const char* other : {">1.0</text>", ">.0</text>"})
            QVERIFY2(!svg.contains(other), other);

        // At 300 dpi, drawn at that resolution: the square shown, 300/96 pixels a unit.
        const QString png = folder.filePath("plot.png");
        saveDialog().next = platform::SaveChoice{png, "png", 300};
        QTest::mouseClick(d->SaveFigureBtn, Qt::LeftButton);
        QCOMPARE(QImage(png).size(), QSize(qRound(side * 3.125), qRound(side * 3.125)));
        if (const QString keep = qEnvironmentVariable("DALVIRA_KEEP_FIGURES"); !keep.isEmpty())
            for (const QString& path : {svgPath, png})
                QFile::copy(path, keep + "/details-" + QFileInfo(path).fileName());
        QVERIFY(messages().texts.isEmpty());

        // Without an analysis there is no plot to save.
        QTest::mouseClick(main->ClearBtn, Qt::LeftButton);
        QVERIFY(!d->SaveFigureBtn->isEnabled());
    }

    // File > Print with Details in front: the whole report, every line once however the pages
    // break, and the plot drawn on the page as lines, through the real printer to PDF.
    void printsTheWholeReportWithThePlot_data() {
        QTest::addColumn<QStringList>("normal");
        QTest::addColumn<QStringList>("abnormal");
        QTest::newRow("CT scans") << kCtNormal << kCtAbnormal;
        QTest::newRow("small groups, warnings")
            << QStringList{"3", "1", "1", "0", "0"} << QStringList{"0", "1", "0", "1", "2"};
    }
    void printsTheWholeReportWithThePlot() {
        QFETCH(QStringList, normal);
        QFETCH(QStringList, abnormal);
        calculate(normal, abnormal, QTest::currentDataTag());
        detailsItem()->trigger();
        DetailsWnd* d = details();
        QVERIFY(QTest::qWaitForWindowActive(d));
        QMenu* file = d->menuBar()->findChild<QMenu*>("UntitledMenu2");
        emit file->aboutToShow();
        QVERIFY(FilePrint()->isEnabled());

        const QString pdf = folder.filePath(QString("details %1.pdf").arg(QTest::currentDataTag()));
        auto scripted = std::move(App()->services.printer);
        App()->services.printer = std::make_unique<platform::PdfFilePrinter>(pdf);
        App()->menu().dispatch("FilePrint");
        App()->services.printer = std::move(scripted);
        QVERIFY(messages().texts.isEmpty());
        if (const QString keep = qEnvironmentVariable("DALVIRA_KEEP_FIGURES"); !keep.isEmpty())
            QFile::copy(pdf, keep + "/" + QFileInfo(pdf).fileName());

        // Line by line, every blank left out: where pdftotext sees a gap between two words
        // depends on the face, not on the report.
        const auto bare = [](QString text) {
            static const QRegularExpression blanks("\\s+");
            return text.remove(blanks);
        };
        QStringList printed;
        for (const QString& line : run("pdftotext", {"-layout", pdf, "-"}).split('\n'))
            printed << bare(line);
        const core::AnalysisReport& report = d->report();
        QStringList expected{"ROC analysis: " + QString(QTest::currentDataTag())};
        const auto joined = [](const std::vector<std::string>& cells) {
            QStringList line;
            for (const std::string& cell : cells)
                line << QString::fromStdString(cell);
            return line.join(' ');
        };
        for (const auto& lines : {core::summaryLines(report), core::binormalLines(report)})
            for (const core::ReportLine& line : lines)
                expected << joined({line.label, line.value});
        expected << joined(core::cutScoreHeader());
        for (const auto& row : core::cutScoreRows(report))
            expected << joined(row);
        for (const QString& line : expected)
            QVERIFY2(printed.count(bare(line)) == 1, qPrintable(line));
        // Warnings wrap over lines: each once in the running text.
        const QString running = printed.join("");
        for (const std::string& warning : report.warnings)
            QVERIFY2(running.count(bare(QString::fromStdString(warning))) == 1, warning.c_str());
        for (const std::string& note : core::tableMethodNotes())
            QVERIFY2(running.count(bare(QString::fromStdString(note))) == 1, note.c_str());
        QCOMPARE(running.count("1-Specificity"), 1);

        // The plot is drawn, not pasted in as a picture: no raster image in the file, and its
        // black points (and the blue fitted curve, where there is one) on a page.
        QCOMPARE(run("pdfimages", {"-list", pdf}).trimmed().split('\n').size(), 2);
        const QString pages = folder.filePath("page");
        run("pdftoppm", {"-png", "-r", "50", pdf, pages});
        bool blue = false;
        int dark = 0;
        for (const QString& name : QDir(folder.path()).entryList({"page-*.png"})) {
            const QImage page(folder.filePath(name));
            QFile::remove(folder.filePath(name));
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x) {
                    const QColor c = page.pixelColor(x, y);
                    blue = blue || (c.blue() > c.red() + 80);
                    dark += c.lightness() < 60;
                }
        }
        QCOMPARE(blue, report.binormal.fit.has_value());
        QVERIFY(dark > 0);

        // Without an analysis there is nothing to print; another window prints nothing of it.
        QTest::mouseClick(main->ClearBtn, Qt::LeftButton);
        emit file->aboutToShow();
        QVERIFY(!FilePrint()->isEnabled());
        showInFront(main);
        emit main->menuBar()->findChild<QMenu*>("UntitledMenu2")->aboutToShow();
        QVERIFY(!FilePrint()->isEnabled());
    }

    // A prevalence typed in brings the predictive values at once, shown and copied and printed
    // from the report's own section, and PPV and NPV by cut score; emptied again, Details is
    // as it was. A partial area the same way; what cannot be read is said, not used.
    void prevalenceAndPartialAreaFollowTheFields() {
        calculate(kCtNormal, kCtAbnormal, "CT");
        detailsItem()->trigger();
        DetailsWnd* d = details();
        QVERIFY(d->MarkerFld->isHidden());
        const QString shownBefore = shownText();
        const QString copiedBefore = copied();
        const int columnsBefore = d->CutScoreTable->columnCount();
        // Every field has a label that reaches it by keyboard.
        for (QLineEdit* field :
             {d->PrevalenceFld, d->SensitivityAtFld, d->SpecificityAtFld, d->PartialAreaFld}) {
            QVERIFY(field->focusPolicy() & Qt::TabFocus);
            const auto labels = d->findChildren<QLabel*>();
            QVERIFY(std::any_of(labels.begin(), labels.end(), [field](const QLabel* label) {
                return label->buddy() == field && label->text().contains('&');
            }));
        }

        QTest::keyClicks(d->PrevalenceFld, "0.1");
        QVERIFY(d->MarkerFld->isVisibleTo(d));
        const QString marker = d->MarkerFld->text();
        for (const char* words :
             {"Predictive values", "Prevalence", "At the best threshold", "PPV", "NPV", "95% CI"})
            QVERIFY2(marker.contains(words), qPrintable(marker));
        QVERIFY(shownText().contains(marker));
        QVERIFY(d->CutScoreTable->columnCount() > columnsBefore);
        const QString text = copied();
        for (const char* key : {"predictive_values_prevalence\t0.1", "predictive_values_best_ppv\t",
                                "predictive_values_best_npv\t"})
            QVERIFY2(text.contains(key), key);
        const QString paper = printed("prevalence");
        QVERIFY2(paper.contains("Predictive values") && paper.contains("PPV"), qPrintable(paper));

        QTest::keyClicks(d->PartialAreaFld, "0.8");
        QVERIFY2(d->MarkerFld->text().contains("Standardised (McClish)"),
                 qPrintable(d->MarkerFld->text()));
        QVERIFY(copied().contains("partial_area_standardized\t"));
        // The same range over sensitivity instead.
        d->PartialFocusBox->setCurrentIndex(1);
        QVERIFY2(d->MarkerFld->text().contains("sensitivity from 0.8 to 1"),
                 qPrintable(d->MarkerFld->text()));
        d->PartialFocusBox->setCurrentIndex(0);
        QVERIFY(d->MarkerFld->text().contains("specificity from 0.8 to 1"));

        d->PrevalenceFld->setText("2");
        QVERIFY(d->MarkerFld->text().contains("The prevalence takes a number from 0 to 1."));
        QVERIFY(!d->MarkerFld->text().contains("Predictive values"));
        QVERIFY(!copied().contains("predictive_values"));

        d->PrevalenceFld->clear();
        d->PartialAreaFld->clear();
        QVERIFY(d->MarkerFld->isHidden());
        QCOMPARE(shownText(), shownBefore);
        QCOMPARE(copied(), copiedBefore);
        QCOMPARE(d->CutScoreTable->columnCount(), columnsBefore);
    }

    // The bootstrap runs on the worker thread with its progress, and shows its intervals with
    // the seed it drew with: the same each time. A newer analysis takes them away.
    void bootstrapShowsItsIntervalsAndRepeats() {
        calculate(kCtNormal, kCtAbnormal, "CT");
        detailsItem()->trigger();
        DetailsWnd* d = details();
        QTest::keyClicks(d->SensitivityAtFld, "0.8");
        QTest::mouseClick(d->BootstrapBtn, Qt::LeftButton);
        QVERIFY(d->bootstrapping() && d->BootstrapProgress->isVisibleTo(d) &&
                d->BootstrapCancelBtn->isVisibleTo(d) && !d->BootstrapBtn->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!d->bootstrapping(), 60000);
        QVERIFY(!d->BootstrapProgress->isVisibleTo(d) && d->BootstrapBtn->isEnabled());
        const QString first = d->MarkerFld->text();
        for (const char* words : {"Bootstrap", "seed 20261214", "2000 stratified replicates",
                                  "Sensitivity at specificity .80", "Best threshold (Youden"})
            QVERIFY2(first.contains(words), qPrintable(first));
        // The area's interval as the bootstrap finds it on the same cases.
        core::MarkerRequest request;
        request.replicates = core::kBootstrapReplicates;
        request.specificity = 0.8;
        const auto expected = core::findMarker(core::thresholdCounts(d->report()), request);
        QVERIFY(expected && expected->bootstrap);
        QVERIFY2(
            first.contains(QString::fromStdString(core::readable(expected->bootstrap->area.ci))),
            qPrintable(first));
        QVERIFY(copied().contains("bootstrap_seed\t20261214"));
        QVERIFY(printed("bootstrap").contains("seed 20261214"));

        QTest::mouseClick(d->BootstrapBtn, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!d->bootstrapping(), 60000);
        QCOMPARE(d->MarkerFld->text(), first);

        calculate(kCtNormal, kCtAbnormal, "CT");
        QVERIFY(d->MarkerFld->isHidden());
        QVERIFY(!copied().contains("bootstrap"));
    }

    // Cancel, a newer analysis and closing the window each stop a bootstrap under way: its
    // result is never shown, and nothing breaks when the worker ends.
    void bootstrapStopsWhenCancelled() {
        calculate(kCtNormal, kCtAbnormal, "CT");
        detailsItem()->trigger();
        const QString copiedBefore = copied();
        const auto start = [] {
            details()->bootstrapReplicates = 300000;
            QTest::mouseClick(details()->BootstrapBtn, Qt::LeftButton);
            QVERIFY(details()->bootstrapping());
            QTRY_VERIFY_WITH_TIMEOUT(details()->BootstrapProgress->value() > 0, 30000);
        };
        start();
        QVERIFY(details()->BootstrapProgress->value() < 1000); // under way
        QTest::mouseClick(details()->BootstrapCancelBtn, Qt::LeftButton);
        QVERIFY(!details()->bootstrapping() &&
                !details()->BootstrapProgress->isVisibleTo(details()));
        QTest::qWait(200);
        QVERIFY(details()->MarkerFld->isHidden());
        QCOMPARE(copied(), copiedBefore);

        start();
        calculate(kCtNormal, kCtAbnormal, "CT");
        QVERIFY(!details()->bootstrapping());
        QTest::qWait(200);
        QVERIFY(details()->MarkerFld->isHidden());

        start();
        QPointer<DetailsWnd> closed = details();
        closed->close();
        QTRY_VERIFY(closed.isNull());
        QTest::qWait(200);
        detailsItem()->trigger();
        QVERIFY(details() && details()->MarkerFld->isHidden());
        QCOMPARE(copied(), copiedBefore);
    }

    // With imported scores the findings are the raw scores' (their ungrouped analysis), not the
    // grouped table's: on screen, on the clipboard and on paper.
    void findingsBelongToTheRawScores() {
        QByteArray text = "status,marker\n";
        for (int i = 0; i < 40; ++i)
            text += QByteArray(i % 2 ? "1," : "0,") +
                    QByteArray::number(0.05 * i + (i % 2) * 0.4, 'f', 2) + "\n";
        const QString path = folder.filePath("marker findings.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        file.close();
        fileDialog().openPath = path;
        dialogRunner().user = acceptImportWhenRead;
        App()->menu().item("FileImportScores")->trigger();
        QTest::mouseClick(main->CalcBtn, Qt::LeftButton);
        showInFront(App()->shared(WindowKind::Details));
        DetailsWnd* d = details();
        QVERIFY(d && d->ThresholdTable->isVisibleTo(d));
        const int thresholdColumns = d->ThresholdTable->columnCount();
        const int cutColumns = d->CutScoreTable->columnCount();
        QTest::keyClicks(d->PrevalenceFld, "0.2");
        QVERIFY2(d->MarkerFld->text().contains("Predictive values"),
                 qPrintable(d->MarkerFld->text()));
        QVERIFY(d->ThresholdTable->columnCount() > thresholdColumns);
        QCOMPARE(d->CutScoreTable->columnCount(), cutColumns);
        const QString copiedText = copied();
        const qsizetype found = copiedText.indexOf("predictive_values_prevalence\t0.2");
        QVERIFY(found > 0 && found < copiedText.indexOf("\ntitle\t")); // before the grouped table
        QCOMPARE(copiedText.count("predictive_values_prevalence"), 1);
        QVERIFY(QTest::qWaitForWindowActive(d));
        const QString paper = printed("scores findings");
        const qsizetype onPaper = paper.indexOf("Predictive values");
        QVERIFY2(onPaper > 0 && onPaper < paper.indexOf("The grouped table"), qPrintable(paper));
    }

    void cleanupTestCase() { resetApplication(); }
};

int main(int argc, char** argv) {
    // Remembered folders go to a settings folder of this run's own, never the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    dalvira::test::TestApp testApp(argc, argv);
    DetailsWndTest tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "details_wnd_test.moc"
