#include "support/test_app.h"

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
#include <QTemporaryDir>

using namespace dalvira;
using namespace dalvira::test;

namespace {

const QStringList kExample1Normal = {"6", "45", "172", "441", "650", "551", "236", "49", "8"};
const QStringList kExample1Abnormal = {"0", "3", "20", "51", "94", "106", "71", "16", "2"};

enum class Step {
    Graph,
    Close,
    Yes,
    No,
    CautionCloseBox,
    Copy,
    SaveCancelled,
    Saved,
    PrintCancelled,
    Printed,
    Calculate,
    Clear
};

struct Order {
    const char* name;
    std::vector<Step> steps;
    bool graphOpen;
    bool asking; // the confirmation is on screen
    const char* dirty;
};

} // namespace

class GraphWndTest : public QObject {
    Q_OBJECT

    ControlWnd* main = nullptr;
    QTemporaryDir folder;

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
            saveDialog().next.reset();
            QTest::mouseClick(graph()->SaveBtn, Qt::LeftButton);
            break;
        case Step::Saved:
            saveDialog().next = platform::SaveChoice{folder.filePath("graph.png"), "png"};
            QTest::mouseClick(graph()->SaveBtn, Qt::LeftButton);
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
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void init() {
        main = launchToMainWindow();
        QVERIFY(main->isActiveWindow());
        calculate(kExample1Normal, kExample1Abnormal);
    }

    void closeYesNoCopySaveAndPrintOrders() {
        using enum Step;
        const Order orders[] = {
            {"Close at once asks", {Graph, Close}, true, true, "yes"},
            {"No leaves everything", {Graph, Close, No}, true, false, "yes"},
            {"Yes closes both", {Graph, Close, Yes}, false, false, "no"},
            {"after No Close asks again", {Graph, Close, No, Close}, true, true, "yes"},
            {"the close box answers nothing", {Graph, Close, CautionCloseBox}, true, false, "yes"},
            {"after the close box Close asks again",
             {Graph, Close, CautionCloseBox, Close},
             true,
             true,
             "yes"},
            {"Copy keeps the question", {Graph, Copy, Close}, true, true, "yes"},
            {"a cancelled Save still counts", {Graph, SaveCancelled, Close}, false, false, "no"},
            {"Save then Close", {Graph, Saved, Close}, false, false, "no"},
            {"Print then Close", {Graph, Printed, Close}, false, false, "no"},
            {"a cancelled Print keeps the question",
             {Graph, PrintCancelled, Close},
             true,
             true,
             "yes"},
            {"Calculate then Close", {Graph, Calculate, Close}, false, false, "no"},
            {"Clear then Close", {Graph, Clear, Close}, false, false, "no"},
            {"Graph twice is one window", {Graph, Printed, Graph}, true, false, "yes"},
        };
        for (const Order& order : orders) {
            init();
            for (Step step : order.steps)
                perform(step);
            QVERIFY2((graph() != nullptr) == order.graphOpen, order.name);
            QVERIFY2((caution() && caution()->isVisible()) == order.asking, order.name);
            QVERIFY2(App()->dirty == order.dirty, order.name);
            if (order.asking) {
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
        QVERIFY(!(g->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(g->windowFlags() & Qt::WindowMaximizeButtonHint));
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
        QVERIFY(!c->Canvas1->backdrop().isNull());
    }

    void showsTheAnalysisItWasCreatedFrom() {
        perform(Step::Graph);
        const QImage first = graph()->roccanvas->backdrop();
        QCOMPARE(first.size(), QSize(500, 370));
        QCOMPARE(first,
                 graph::graphPicture(graph::graphData(*App(), App()->picture("tpr.png"), {})));

        calculate({"33", "6", "6", "11", "2"}, {"3", "2", "2", "11", "33"});
        perform(Step::Graph); // brought forward, not redrawn
        QCOMPARE(graph()->roccanvas->backdrop(), first);
        QCOMPARE(App()->dirty, std::string("yes"));

        graph()->closeWithoutAsking();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        perform(Step::Graph);
        QVERIFY(graph()->roccanvas->backdrop() != first);
    }

    void copyPutsTheWholePictureOnTheClipboard() {
        perform(Step::Graph);
        perform(Step::Copy);
        QCOMPARE(clipboard().picture, graph()->roccanvas->backdrop());
        QCOMPARE(clipboard().picture.size(), QSize(500, 370));
        QCOMPARE(messages().texts, QStringList{"Copied to clipboard"});
        // Edit > Copy in front of the graph is not the Copy button.
        App()->menu().item("EditCopy")->setEnabled(true);
        App()->menu().dispatch("EditCopy");
        QCOMPARE(clipboard().puts, 1);
    }

    void saveWritesThePictureOrSaysWhyNot() {
        perform(Step::Graph);
        perform(Step::Saved);
        QImageReader reader(folder.filePath("graph.png"));
        QCOMPARE(reader.format(), QByteArray("png"));
        QCOMPARE(reader.read().convertToFormat(QImage::Format_RGB32),
                 graph()->roccanvas->backdrop());
        QVERIFY(messages().texts.isEmpty());

        App()->dirty = "yes";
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
        printer().cancel = true; // a cancelled print changes nothing
        perform(Step::PrintCancelled);
        QCOMPARE(graph()->windowTitle(), QString("Sample A"));
        QCOMPARE(int(printer().pages.size()), 1);

        perform(Step::Printed);
        QCOMPARE(graph()->windowTitle(), QString());
    }

    void printsToARealPdfPage() {
        QTest::keyClicks(main->titlefld, "First worked example");
        perform(Step::Graph);
        const QString pdf = folder.filePath("graph.pdf");
        auto saved = std::move(App()->services.printer);
        App()->services.printer = std::make_unique<platform::PdfFilePrinter>(pdf);
        QTest::mouseClick(graph()->PrintBtn, Qt::LeftButton);
        App()->services.printer = std::move(saved);

        QProcess info;
        info.start("pdfinfo", {pdf});
        QVERIFY(info.waitForFinished());
        QVERIFY(info.readAllStandardOutput().contains("Pages:           1"));
        if (!qEnvironmentVariableIsEmpty("DALVIRA_KEEP_PDF"))
            QFile::copy(pdf, qEnvironmentVariable("DALVIRA_KEEP_PDF"));
    }

    void windowManagerCloseAsksLikeTheButton() {
        perform(Step::Graph);
        graph()->close();
        QVERIFY(graph());
        QVERIFY(caution() && caution()->isVisible());
        perform(Step::Yes);
        QVERIFY(!graph());

        // With nothing to ask it closes at once, and the next unsaved graph asks again.
        perform(Step::Graph);
        perform(Step::Saved);
        QVERIFY(graph()->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!graph());
        perform(Step::Graph);
        QVERIFY(!graph()->close());
        QVERIFY(caution() && caution()->isVisible());
    }

    void cleanupTestCase() { resetApplication(); }
};

DALVIRA_TEST_MAIN(GraphWndTest)
#include "graph_wnd_test.moc"
