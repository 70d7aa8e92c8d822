// One whole session as a user would run it, start to quit, on the real windows: the splash,
// the first worked example, Graph, Copy, Save, Print, the Description and its printout, every
// window closed, Quit. Also run under valgrind by scripts/valgrind.sh.
#include "support/test_app.h"
#include "support/worked_examples.h"

#include "platform/canvas.h"
#include "ui/common/app_context.h"
#include "ui/common/menu.h"
#include "ui/graph/caution_wnd.h"
#include "ui/graph/graph_wnd.h"
#include "ui/info/about_wnd.h"
#include "ui/info/description_wnd.h"
#include "ui/main/control_wnd.h"
#include "ui/main/controls.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace dalvira;
using namespace dalvira::test;

class FullSessionTest : public QObject {
    Q_OBJECT

private slots:
    void fromSplashToQuit() {
        // The temporary folder receives graph.png, graph.pdf and doc.pdf, and everything in it is
        // removed when the test returns.
        QTemporaryDir folder;
        resetApplication();
        application().openDefaultWindow();
        auto* about = AboutWnd::shared();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        QTest::keyClick(about, Qt::Key_Space);

        auto* main = ControlWnd::shared();
        const WorkedExample& example = firstExample();
        for (std::size_t i = 0; i < example.normal.size(); ++i) {
            // The count fields are numbered from 1, so category i of the example goes to Normal[i
            // + 1] and Nnormal[i + 1]: the first normal count lands in Normal[1].
            QTest::keyClicks(main->Normal[int(i) + 1], qText(example.normal[i]));
            QTest::keyClicks(main->Nnormal[int(i) + 1], qText(example.abnormal[i]));
        }
        QTest::keyClicks(main->titlefld, "First worked example");
        QTest::mouseClick(main->CalcBtn, Qt::LeftButton);
        QCOMPARE(main->AUCfld->text(), qText(example.area));

        QTest::mouseClick(main->GraphBtn, Qt::LeftButton);
        auto* graph = GraphWnd::shared();
        QTest::mouseClick(graph->CopyBtn, Qt::LeftButton);
        QCOMPARE(clipboard().picture.size(), QSize(500, 370));
        // The test save dialog hands back this choice on the next Save, so no real file dialog
        // opens and the PNG goes into the temporary folder.
        saveDialog().next = platform::SaveChoice{folder.filePath("graph.png"), "png"};
        QTest::mouseClick(graph->SaveBtn, Qt::LeftButton);
        QVERIFY(QFile::exists(folder.filePath("graph.png")));
        // Swapping in a PdfFilePrinter sends Print into a file, and the file's existence shows
        // that the print ran; doc.pdf below is caught the same way.
        App()->services.printer =
            std::make_unique<platform::PdfFilePrinter>(folder.filePath("graph.pdf"));
        QTest::mouseClick(graph->PrintBtn, Qt::LeftButton);
        QVERIFY(QFile::exists(folder.filePath("graph.pdf")));

        QTest::mousePress(main->Qbtn, Qt::LeftButton);
        auto* description = DescriptionWnd::shared();
        App()->services.printer =
            std::make_unique<platform::PdfFilePrinter>(folder.filePath("doc.pdf"));
        description->FilePrint_Action();
        QVERIFY(QFile::exists(folder.filePath("doc.pdf")));

        description->close();
        QTest::mouseClick(graph->CloseBtn, Qt::LeftButton); // printed: closes at once
        // Closing schedules the window's deletion, and flushing the DeferredDelete events makes it
        // happen now, so existing() no longer finds a Graph window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!App()->existing(WindowKind::Graph));

        // Both timers fire only once exec() runs the event loop. FileQuit must end the loop with
        // 0; if it has not ended after ten seconds, the loop exits with 3, so the comparison fails
        // instead of the test hanging.
        QTimer::singleShot(0, qApp, [] { App()->menu().item("FileQuit")->trigger(); });
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(3); });
        QCOMPARE(QApplication::exec(), 0);
    }
};

DALVIRA_TEST_MAIN(FullSessionTest)
#include "full_session_test.moc"
