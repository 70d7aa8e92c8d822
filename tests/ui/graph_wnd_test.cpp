/*
 * Drives the graph window through the main window as a user would. The test app's save dialog,
 * printer, clipboard and message records steer and check Save, Print, Copy and error messages. The
 * tests cover when closing asks through the Caution window, the window's layout, that the graph
 * follows the last finished analysis, and what Copy, Save and Print give, including real PDFs read
 * back with pdftotext, pdfinfo and pdfimages. perform turns each Step into one action and then
 * flushes deferred deletes, so graph() and caution(), which look windows up through
 * App()->existing, see closed windows as gone. init relaunches to the main window and calculates
 * the first worked example; loops over several scenarios call it again for each one.
 */
#include "support/file_size_limit.h"
#include "support/test_app.h"
#include "support/worked_examples.h"

#include "platform/canvas.h"
#include "ui/common/app_context.h"
#include "ui/common/menu.h"
#include "ui/graph/caution_wnd.h"
#include "ui/graph/graph_wnd.h"
#include "ui/graph/roc_graph.h"
#include "ui/info/about_wnd.h"
#include "ui/main/control_wnd.h"
#include "ui/main/controls.h"

#include <QAction>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolTip>

using namespace dalvira;
using namespace dalvira::test;

namespace {

// A word of a PDF page with its box in points, from pdftotext -bbox.
struct Word {
    // The box is in points with y measured down from the top of the page, as the baseline check
    // below takes it, so yMin is the top of the word.
    QString text;
    double xMin, yMin, xMax, yMax;
};

// pdftotext writes its words as HTML: "<.0001" arrives as "&lt;.0001".
QString unescaped(QString text) {
    // &amp; is replaced last, so a text "&amp;lt;" ends as "&lt;" and not as "<".
    return text.replace("&lt;", "<")
        .replace("&gt;", ">")
        .replace("&quot;", "\"")
        .replace("&amp;", "&");
}

// Runs pdftotext with "-" as its output so the HTML arrives on standard output. Each word element
// yields its four coordinates from groups 1 to 4 and its text from group 5.
std::vector<Word> pdfWords(const QString& pdf) {
    QProcess process;
    process.start("pdftotext", {"-bbox", pdf, "-"});
    process.waitForFinished();
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<Word> words;
    for (const auto& m : word.globalMatch(html))
        words.push_back({unescaped(m.captured(5)), m.captured(1).toDouble(),
                         m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble()});
    return words;
}

// Returns the first word whose text matches exactly, or nullptr when none does.
const Word* find(const std::vector<Word>& words, const QString& text) {
    for (const Word& w : words)
        if (w.text == text) return &w;
    return nullptr;
}

// The page's layout origin on the paper: PdfFilePrinter's half-inch margins.
constexpr double kMargin = 36;

// Each step is one user action; perform maps it to a click, a close, or a change to the test
// printer or save dialog followed by a click.
enum class Step {
    Graph,
    Close,
    Yes,
    No,
    CautionCloseBox,
    Copy,
    SaveCancelled,
    Saved,
    SaveFailed,
    PrintCancelled,
    Printed,
    PrintFailed,
    Calculate,
    Clear
};

struct Order {
    const char* name;
    std::vector<Step> steps;
    // Whether a Graph window still exists after the steps.
    bool graphOpen;
    bool asking; // the confirmation is on screen
};

} // namespace

class GraphWndTest : public QObject {
    Q_OBJECT

    ControlWnd* main = nullptr;
    QTemporaryDir folder;

    // All ten pairs of fields are cleared first so that no count from an earlier table lingers;
    // list entry i goes to field i + 1.
    void calculate(const QStringList& normal, const QStringList& abnormal) {
        for (int k = 1; k <= 10; ++k) {
            main->Normal[k]->clear();
            main->Nnormal[k]->clear();
        }
        for (int i = 0; i < normal.size(); ++i)
            QTest::keyClicks(main->Normal[i + 1], normal[i]);
        for (int i = 0; i < abnormal.size(); ++i)
            QTest::keyClicks(main->Nnormal[i + 1], abnormal[i]);
        QTest::mouseClick(main->CalcBtn, Qt::LeftButton);
    }

    // Both return nullptr when no window of that kind exists; steps that click into a window need
    // it open.
    GraphWnd* graph() { return static_cast<GraphWnd*>(App()->existing(WindowKind::Graph)); }
    CautionWnd* caution() { return static_cast<CautionWnd*>(App()->existing(WindowKind::Caution)); }

    void perform(Step step) {
        switch (step) {
        case Step::Graph:
            QTest::mouseClick(main->GraphBtn, Qt::LeftButton);
            break;
        case Step::Close:
            QTest::mouseClick(graph()->CloseBtn, Qt::LeftButton);
            break;
        case Step::Yes:
            QTest::mouseClick(caution()->YesBtn, Qt::LeftButton);
            break;
        case Step::No:
            QTest::mouseClick(caution()->NoBtn, Qt::LeftButton);
            break;
        case Step::CautionCloseBox:
            caution()->close();
            break;
        case Step::Copy:
            QTest::mouseClick(graph()->CopyBtn, Qt::LeftButton);
            break;
        case Step::SaveCancelled:
            // An empty next choice makes the save dialog return nothing, as a cancel does.
            saveDialog().next.reset();
            QTest::mouseClick(graph()->SaveBtn, Qt::LeftButton);
            break;
        case Step::Saved:
            saveDialog().next = platform::SaveChoice{folder.filePath("graph.png"), "png"};
            QTest::mouseClick(graph()->SaveBtn, Qt::LeftButton);
            break;
        case Step::SaveFailed:
            saveDialog().next = platform::SaveChoice{folder.filePath("no-such/graph.png"), "png"};
            QTest::mouseClick(graph()->SaveBtn, Qt::LeftButton);
            break;
        case Step::PrintFailed:
            // The failure is set only for this click and reset after it, so later prints succeed.
            printer().failure = platform::PrintFailure{{}, "out of paper"};
            QTest::mouseClick(graph()->PrintBtn, Qt::LeftButton);
            printer().failure.reset();
            break;
        case Step::PrintCancelled:
            printer().cancel = true;
            QTest::mouseClick(graph()->PrintBtn, Qt::LeftButton);
            printer().cancel = false;
            break;
        case Step::Printed:
            QTest::mouseClick(graph()->PrintBtn, Qt::LeftButton);
            break;
        case Step::Calculate:
            QTest::mouseClick(main->CalcBtn, Qt::LeftButton);
            break;
        case Step::Clear:
            QTest::mouseClick(main->ClearBtn, Qt::LeftButton);
            break;
        }
        // Windows closed by the step are deleted now, so graph() and caution() no longer find
        // them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void init() {
        // QtTest runs this before each test function. The loops below also call it once per
        // scenario, so each starts from a new main window with the first example calculated.
        main = launchToMainWindow();
        QVERIFY(main->isActiveWindow());
        calculate(qStrings(firstExample().normal), qStrings(firstExample().abnormal));
    }

    // The table spells out the rule: Close asks unless the graph on show has been saved or printed
    // since it was drawn. Copy, cancelled or failed outputs, and Clear do not count; a Calculate
    // draws an unsaved graph again; and Yes followed by Graph starts unsaved.
    void closeYesNoCopySaveAndPrintOrders() {
        using enum Step;
        const Order orders[] = {
            {"Close at once asks", {Graph, Close}, true, true},
            {"No leaves everything", {Graph, Close, No}, true, false},
            {"Yes closes both", {Graph, Close, Yes}, false, false},
            {"after No Close asks again", {Graph, Close, No, Close}, true, true},
            {"the close box answers nothing", {Graph, Close, CautionCloseBox}, true, false},
            {"after the close box Close asks again",
             {Graph, Close, CautionCloseBox, Close},
             true,
             true},
            {"Copy keeps the question", {Graph, Copy, Close}, true, true},
            {"a cancelled Save keeps the question", {Graph, SaveCancelled, Close}, true, true},
            {"a failed Save keeps the question", {Graph, SaveFailed, Close}, true, true},
            {"Save then Close", {Graph, Saved, Close}, false, false},
            {"a failed then a good Save", {Graph, SaveFailed, Saved, Close}, false, false},
            {"Print then Close", {Graph, Printed, Close}, false, false},
            {"a cancelled Print keeps the question", {Graph, PrintCancelled, Close}, true, true},
            {"a failed Print keeps the question", {Graph, PrintFailed, Close}, true, true},
            {"Calculate keeps the question", {Graph, Calculate, Close}, true, true},
            {"a Calculate after Save draws a graph not yet saved",
             {Graph, Saved, Calculate, Close},
             true,
             true},
            {"a Clear after Save leaves the saved graph",
             {Graph, Saved, Clear, Close},
             false,
             false},
            {"Clear keeps the question", {Graph, Clear, Close}, true, true},
            {"Graph twice is one window, still printed",
             {Graph, Printed, Graph, Close},
             false,
             false},
            {"a new graph after Yes asks again", {Graph, Close, Yes, Graph, Close}, true, true},
        };
        // Every scenario begins afresh, so no window or saved state carries over.
        for (const Order& order : orders) {
            init();
            for (Step step : order.steps)
                perform(step);
            QVERIFY2((graph() != nullptr) == order.graphOpen, order.name);
            // Only a visible Caution window counts as asking; one that is gone or hidden does not.
            QVERIFY2((caution() && caution()->isVisible()) == order.asking, order.name);
            if (order.asking) {
                // The question keeps its \r\n line break in the label text.
                QCOMPARE(caution()->StaticText1->text(),
                         QString("Close window and\r\nlose ROC graph?"));
                QVERIFY(caution()->isModal());
            }
        }
    }

    void windowAsDesigned() {
        perform(Step::Graph);
        GraphWnd* g = graph();
        QCOMPARE(g->windowTitle(), QString("ROC Graph"));
        QCOMPARE(g->centralWidget()->size(), QSize(500, 420));
        // The frame must offer neither a close nor a maximise button.
        QVERIFY(!(g->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(g->windowFlags() & Qt::WindowMaximizeButtonHint));
        // The canvas fills the top 500 x 370 of the 500 x 420 area, leaving the band from y 385
        // for four 70 x 30 buttons.
        QCOMPARE(g->roccanvas->geometry(), QRect(0, 0, 500, 370));
        const struct {
            QPushButton* button;
            QRect rect;
            const char* caption;
        } buttons[] = {{g->CloseBtn, {10, 385, 70, 30}, "Close"},
                       {g->CopyBtn, {146, 385, 70, 30}, "Copy"},
                       {g->SaveBtn, {282, 385, 70, 30}, "Save"},
                       {g->PrintBtn, {420, 385, 70, 30}, "Print"}};
        for (const auto& b : buttons) {
            QCOMPARE(b.button->geometry(), b.rect);
            QCOMPARE(b.button->text(), QString(b.caption));
        }
        perform(Step::Close);
        CautionWnd* c = caution();
        QCOMPARE(c->size(), QSize(250, 125));
        QCOMPARE(c->windowTitle(), QString("Untitled"));
        QCOMPARE(c->YesBtn->geometry(), QRect(10, 96, 69, 20));
        QCOMPARE(c->NoBtn->geometry(), QRect(171, 96, 69, 20));
        QCOMPARE(c->Canvas1->geometry(), QRect(27, 20, 38, 38));
        // Canvas1 must carry a picture.
        QVERIFY(!c->Canvas1->backdrop().isNull());
    }

    // The graph always shows the last analysis that finished: a Calculate draws an open graph
    // again and counts it as unsaved again, Graph brings it forward as it is, and Copy, Save and
    // Print give what it shows. A Clear or a Calculate that stops leaves it as it is.
    void showsTheLastFinishedAnalysis() {
        // Recomputes the picture from the application's current analysis, with tpr.png and an
        // empty second picture, so a match shows the window was drawn from that analysis.
        const auto pictureOfTheState = [] {
            return graph::graphPicture(graph::graphData(*App(), App()->picture("tpr.png"), {}));
        };
        perform(Step::Graph);
        const QImage first = graph()->roccanvas->backdrop();
        QCOMPARE(first.size(), QSize(500, 370));
        QCOMPARE(first, pictureOfTheState());
        perform(Step::Saved);
        QVERIFY(graph()->kept());

        // A Calculate with the graph open redraws it at once, with no Graph click needed.
        calculate(qStrings(secondExample().normal), qStrings(secondExample().abnormal));
        const QImage second = pictureOfTheState();
        QVERIFY(second != first);
        QCOMPARE(graph()->roccanvas->backdrop(), second);
        // The redrawn graph is no longer kept, and the state is marked dirty.
        QVERIFY(!graph()->kept());
        QCOMPARE(App()->dirty, std::string("yes"));
        perform(Step::Graph); // brought forward as it is
        QCOMPARE(graph()->roccanvas->backdrop(), second);

        // What leaves the window is what it shows: the picture, its SVG and a saved drawing
        // carry the new area.
        const QString area = "AUC = " + main->AUCfld->toPlainText();
        perform(Step::Copy);
        QCOMPARE(clipboard().picture, second);
        QVERIFY2(clipboard().svg.contains(area.toUtf8()), qPrintable(area));
        const QString svg = folder.filePath("second.svg");
        // Choosing svg makes Save write a drawing, which is then searched as text for the area.
        saveDialog().next = platform::SaveChoice{svg, "svg"};
        QTest::mouseClick(graph()->SaveBtn, Qt::LeftButton);
        QFile saved(svg);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains(area.toUtf8()));
        // Saving as SVG also counts as keeping the graph.
        QVERIFY(graph()->kept());

        // Nothing finished since: the graph stays on the last analysis, and stays saved.
        perform(Step::Clear);
        QCOMPARE(graph()->roccanvas->backdrop(), second);
        QTest::keyClicks(main->Normal[1], "1");
        perform(Step::Calculate); // stops: one group has no cases
        QCOMPARE(graph()->roccanvas->backdrop(), second);
        QVERIFY(graph()->kept());
    }

    // Import, then Calculate: the open graph shows the imported table's analysis.
    void anImportedTableIsDrawnOnceCalculated() {
        perform(Step::Graph);
        const QImage before = graph()->roccanvas->backdrop();
        const QString scores = folder.filePath("scores.csv");
        QFile file(scores);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Eight cases, four with status 0 and four with status 1, scored from 1 to 3; after import
        // the title field reads the file's name without its suffix.
        file.write("status,score\n0,1\n0,2\n1,2\n0,1\n1,3\n1,3\n0,3\n1,2\n");
        file.close();
        fileDialog().openPath = scores;
        // The dialog runner answers the import dialog with acceptImportWhenRead.
        dialogRunner().user = acceptImportWhenRead;
        App()->menu().item("FileImportScores")->trigger();
        QCOMPARE(main->titlefld->text(), QString("scores"));
        // Importing alone finishes no analysis, so the backdrop stays unchanged until Calculate.
        QCOMPARE(graph()->roccanvas->backdrop(), before); // nothing finished yet
        perform(Step::Calculate);
        QCOMPARE(graph()->roccanvas->backdrop(),
                 graph::graphPicture(graph::graphData(*App(), App()->picture("tpr.png"), {})));
        QVERIFY(graph()->roccanvas->backdrop() != before);
        QCOMPARE(App()->dirty, std::string("yes"));
    }

    void copyPutsTheWholePictureOnTheClipboard() {
        perform(Step::Graph);
        perform(Step::Copy);
        QCOMPARE(clipboard().picture, graph()->roccanvas->backdrop());
        QCOMPARE(clipboard().picture.size(), QSize(500, 370));
        // A quiet note beside the button, nothing to dismiss.
        QCOMPARE(messages().texts, QStringList());
        QCOMPARE(QToolTip::text(), QString("Copied to clipboard"));
        QVERIFY(QToolTip::isVisible());
        // Ctrl+C copies the same picture with the same note.
        clipboard() = {};
        QToolTip::hideText();
        // The shortcut reaches the window only once it is active.
        QVERIFY(QTest::qWaitForWindowActive(graph()));
        QTest::keyClick(graph(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard().puts, 1);
        QCOMPARE(clipboard().picture, graph()->roccanvas->backdrop());
        QCOMPARE(messages().texts, QStringList());
        QCOMPARE(QToolTip::text(), QString("Copied to clipboard"));
    }

    void saveWritesThePictureOrSaysWhyNot() {
        perform(Step::Graph);
        perform(Step::Saved);
        QImageReader reader(folder.filePath("graph.png"));
        QCOMPARE(reader.format(), QByteArray("png"));
        // The file is read back and must match the backdrop pixel for pixel after conversion to
        // RGB32.
        QCOMPARE(reader.read().convertToFormat(QImage::Format_RGB32),
                 graph()->roccanvas->backdrop());
        QVERIFY(messages().texts.isEmpty());

        App()->dirty = "yes";
        // No file can be made under /proc, so the write fails, and the one message names the path
        // in quotes.
        saveDialog().next = platform::SaveChoice{"/proc/no-such-folder/graph.png", "png"};
        QTest::mouseClick(graph()->SaveBtn, Qt::LeftButton);
        QCOMPARE(messages().texts.size(), 1);
        QVERIFY(messages().texts[0].startsWith(
            "The graph could not be saved as \"/proc/no-such-folder/graph.png\""));
        QVERIFY(graph()); // nothing else is lost
        QVERIFY(!graph()->roccanvas->backdrop().isNull());
    }

    void printTakesTheTitleAndDrawsOnePage() {
        QTest::keyClicks(main->titlefld, "Sample A");
        perform(Step::Graph);
        perform(Step::Printed);
        QCOMPARE(graph()->windowTitle(), QString("Sample A"));
        QCOMPARE(int(printer().pages.size()), 1);
        const QImage& page = printer().pages.front();
        // The frame at the graph's coordinates and the table's rules, in points.
        QCOMPARE(page.pixel(100, 150), qRgb(0, 0, 0));
        QCOMPARE(page.pixel(300, 446), qRgb(0, 0, 0));
        QCOMPARE(page.pixel(51, 600), qRgb(0, 0, 0));
        QCOMPARE(page.pixel(300, 460), qRgb(225, 225, 225));

        main->titlefld->clear();
        // The step sets cancel itself. With the title cleared, a cancelled print leaves both the
        // window title and the page count as they were.
        printer().cancel = true; // a cancelled print changes nothing
        perform(Step::PrintCancelled);
        QCOMPARE(graph()->windowTitle(), QString("Sample A"));
        QCOMPARE(int(printer().pages.size()), 1);

        perform(Step::Printed);
        // A print that goes through takes the title as it is now, which here is empty.
        QCOMPARE(graph()->windowTitle(), QString());
    }

    void printsToARealPdfPage() {
        QTest::keyClicks(main->titlefld, "First worked example");
        perform(Step::Graph);
        const QString pdf = folder.filePath("graph.pdf");
        // The app's printer is set aside and put back after one click, so later tests print to it
        // again.
        auto saved = std::move(App()->services.printer);
        App()->services.printer = std::make_unique<platform::PdfFilePrinter>(pdf);
        QTest::mouseClick(graph()->PrintBtn, Qt::LeftButton);
        App()->services.printer = std::move(saved);

        QProcess info;
        info.start("pdfinfo", {pdf});
        QVERIFY(info.waitForFinished());
        // pdfinfo pads its labels, so the line is matched with its exact spacing.
        QVERIFY(info.readAllStandardOutput().contains("Pages:           1"));
        // Captions and logos are drawings on the page, not pictures the PDF would keep as
        // 72 ppi JPEG: the page holds no pixel picture at all.
        QProcess images;
        images.start("pdfimages", {"-list", pdf});
        QVERIFY(images.waitForFinished());
        const QList<QByteArray> rows = images.readAllStandardOutput().trimmed().split('\n');
        // pdfimages -list prints a heading row and a rule even when there are no images; any
        // picture would add a row.
        QCOMPARE(rows.size(), 2); // the two heading lines only
        // Setting DALVIRA_KEEP_PDF keeps a copy of the page at that path so it can be checked by
        // eye.
        if (!qEnvironmentVariableIsEmpty("DALVIRA_KEEP_PDF"))
            QFile::copy(pdf, qEnvironmentVariable("DALVIRA_KEEP_PDF"));
    }

    // Prints the open graph into a PDF file and returns its words.
    std::vector<Word> printToPdf(const QString& name) {
        const QString pdf = folder.filePath(name);
        // The same swap as in printsToARealPdfPage: the app's printer is restored after the one
        // click.
        auto saved = std::move(App()->services.printer);
        App()->services.printer = std::make_unique<platform::PdfFilePrinter>(pdf);
        QTest::mouseClick(graph()->PrintBtn, Qt::LeftButton);
        App()->services.printer = std::move(saved);
        return pdfWords(pdf);
    }

    void thePageLiesWhereTheLayoutPutsIt() {
        QTest::keyClicks(main->titlefld, "Sample A");
        perform(Step::Graph);
        const auto words = printToPdf("layout.pdf");
        const struct {
            const char* word;
            // x and baseline are layout coordinates, placed on the paper at kMargin. A word passes
            // when its left edge is within 1.5 points of kMargin + x and its box spans kMargin +
            // baseline; for example, "AUC" must start between 364.5 and 367.5.
            int x, baseline;
        } expected[] = {{"AUC", 330, 275},      {"Title:", 52, 440},   {"Cut", 54, 468},
                        {"Nonnormal", 54, 540}, {"Printed", 325, 715}, {"z", 54, 650}};
        for (const auto& e : expected) {
            const Word* w = find(words, e.word);
            QVERIFY2(w, e.word);
            QVERIFY2(std::abs(w->xMin - (kMargin + e.x)) < 1.5, e.word);
            QVERIFY2(w->yMin < kMargin + e.baseline && kMargin + e.baseline < w->yMax, e.word);
        }
    }

    // Print gives the graph on show: after a Clear the last analysis, after a new Calculate the
    // new one.
    void printsTheGraphOnShow() {
        perform(Step::Graph);
        const QString auc = main->AUCfld->text(), z = main->zFld->text(), p = main->pFld->text();
        QVERIFY(!auc.isEmpty() && !z.isEmpty() && !p.isEmpty());
        // A p below the floor is printed as "p < .0001".
        const QString pWord = p.startsWith('<') ? p.mid(1) : p;
        // pdftotext splits "p < .0001" into separate words, so p is sought without its "<". The
        // lambda is true when a page carries this analysis's area, z and p and the fifth normal
        // count of the first example, and not the 1234 of the other table.
        const auto own = [&](const std::vector<Word>& words) {
            return find(words, auc) && find(words, z) && find(words, pWord) &&
                   find(words, "1234") == nullptr &&
                   find(words, qText(firstExample().normal[4])); // a count of the drawn table
        };
        perform(Step::Clear);
        QVERIFY(own(printToPdf("after-clear.pdf")));
        QStringList other = qStrings(secondExample().normal);
        // 1234 marks the second table, so finding it shows that the newly calculated table was
        // printed.
        other[0] = "1234";
        calculate(other, qStrings(secondExample().abnormal));
        const std::vector<Word> words = printToPdf("after-calculate.pdf");
        QVERIFY(!own(words));
        QVERIFY(find(words, "1234") && find(words, main->AUCfld->toPlainText()));
    }

    void fourDigitCountsStayInsideTheTable() {
        for (int nc = 2; nc <= 10; ++nc) {
            init();
            // Every count is 9999 in both groups, the widest four-digit value, for 2 to 10
            // categories.
            const QStringList counts(nc, "9999");
            calculate(counts, counts);
            perform(Step::Graph);
            const auto words = printToPdf(QString("wide%1.pdf").arg(nc));
            std::vector<Word> cells;
            for (const Word& w : words)
                if (w.text == "9999") cells.push_back(w);
            // Each of the two rows prints nc cells, so 2 * nc words read 9999.
            QCOMPARE(int(cells.size()), 2 * nc);
            for (std::size_t i = 0; i < cells.size(); ++i) {
                // Each cell must lie between kMargin + 51 and kMargin + 499 points.
                QVERIFY2(cells[i].xMax < kMargin + 499, qPrintable(QString::number(nc)));
                QVERIFY2(cells[i].xMin > kMargin + 51, qPrintable(QString::number(nc)));
                // The check takes the words row by row in order, so index i % nc == 0 starts a row
                // and is not compared with the last cell of the row above.
                if (i % nc != 0) // no cell runs into the next one on its row
                    QVERIFY(cells[i].xMin > cells[i - 1].xMax);
            }
        }
    }

    void aFullDiskKeepsTheOldFileAndTheQuestion() {
        perform(Step::Graph);
        const QString target = folder.filePath("kept.png");
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("last week's graph");
        }
        saveDialog().next = platform::SaveChoice{target, "png"};
        {
            // The 1000-byte limit lasts only for the Save click, and the picture's write fails
            // under it.
            FileSizeLimit full(1000);
            QTest::mouseClick(graph()->SaveBtn, Qt::LeftButton);
        }
        QCOMPARE(messages().texts.size(), 1);
        QVERIFY(messages().texts[0].startsWith(
            QString("The graph could not be saved as \"%1\": ").arg(target)));
        QFile old(target);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("last week's graph"));
        // Hidden entries are listed too, so a temporary file left beside kept.png would show.
        QCOMPARE(QDir(folder.path()).entryList({"kept*"}, QDir::Files | QDir::Hidden),
                 QStringList{"kept.png"});

        // A PDF that cannot be written is reported the same way.
        auto saved = std::move(App()->services.printer);
        App()->services.printer = std::make_unique<platform::PdfFilePrinter>("/proc/graph.pdf");
        QTest::mouseClick(graph()->PrintBtn, Qt::LeftButton);
        QCOMPARE(messages().texts.size(), 2);
        QVERIFY(messages().texts[1].startsWith(
            "The graph could not be printed to \"/proc/graph.pdf\": "));

        // And a PDF onto the full disk: the earlier PDF stays whole, nothing partial beside it.
        const QString pdf = folder.filePath("kept.pdf");
        // kept.pdf starts as a copy of kept.png's text, so its bytes after the failed print show
        // it was left whole.
        QVERIFY(QFile::copy(target, pdf));
        App()->services.printer = std::make_unique<platform::PdfFilePrinter>(pdf);
        {
            FileSizeLimit full(1000);
            QTest::mouseClick(graph()->PrintBtn, Qt::LeftButton);
        }
        App()->services.printer = std::move(saved);
        QCOMPARE(messages().texts.size(), 3);
        QVERIFY(messages().texts[2].startsWith(
            QString("The graph could not be printed to \"%1\": ").arg(pdf)));
        QFile oldPdf(pdf);
        QVERIFY(oldPdf.open(QIODevice::ReadOnly));
        QCOMPARE(oldPdf.readAll(), QByteArray("last week's graph"));
        QCOMPARE(QDir(folder.path()).entryList({"kept*"}, QDir::Files | QDir::Hidden),
                 (QStringList{"kept.pdf", "kept.png"}));
        // None of the outputs succeeded, so the graph is still not kept and Close asks.
        QVERIFY(!graph()->kept());

        perform(Step::Close);
        QVERIFY(caution() && caution()->isVisible());
    }

    void windowManagerCloseAsksLikeTheButton() {
        perform(Step::Graph);
        // close(), as the window manager calls it, is refused while the graph is unsaved: the
        // window stays and Caution shows.
        graph()->close();
        QVERIFY(graph());
        QVERIFY(caution() && caution()->isVisible());
        perform(Step::Yes);
        QVERIFY(!graph());

        // With nothing to ask it closes at once, and the next unsaved graph asks again.
        perform(Step::Graph);
        perform(Step::Saved);
        // After a Save, close() succeeds at once, and flushing the deferred deletes removes the
        // window.
        QVERIFY(graph()->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!graph());
        perform(Step::Graph);
        // A new graph is unsaved again, so close() is refused.
        QVERIFY(!graph()->close());
        QVERIFY(caution() && caution()->isVisible());
    }

    // Resets the shared application once all tests have run.
    void cleanupTestCase() { resetApplication(); }
};

DALVIRA_TEST_MAIN(GraphWndTest)
#include "graph_wnd_test.moc"
