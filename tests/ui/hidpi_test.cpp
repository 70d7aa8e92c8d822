// Run with QT_SCALE_FACTOR=2: the windows keep their layout, and the graph picture that is
// copied, saved and printed stays 500 x 370 while the screen shows a finer one.
#include "support/test_app.h"
#include "support/worked_examples.h"

#include "platform/canvas.h"
#include "ui/common/app_context.h"
#include "ui/graph/graph_wnd.h"
#include "ui/info/about_wnd.h"
#include "ui/main/control_wnd.h"
#include "ui/main/controls.h"

#include <QPushButton>

using namespace dalvira;
using namespace dalvira::test;

class HiDpiTest : public QObject {
    Q_OBJECT

private slots:
    void layoutKeptAndGraphPictureUnscaled() {
        ControlWnd* main = launchToMainWindow();
        QCOMPARE(main->devicePixelRatioF(), 2.0);
        QCOMPARE(main->centralWidget()->size(), QSize(620, 410));
        QCOMPARE(main->GraphBtn->geometry(), QRect(492, 360, 100, 30));

        const WorkedExample& example = secondExample();
        for (std::size_t i = 0; i < example.normal.size(); ++i) {
            QTest::keyClicks(main->Normal[int(i) + 1], qText(example.normal[i]));
            QTest::keyClicks(main->Nnormal[int(i) + 1], qText(example.abnormal[i]));
        }
        QTest::mouseClick(main->CalcBtn, Qt::LeftButton);
        QTest::mouseClick(main->GraphBtn, Qt::LeftButton);
        auto* graph = GraphWnd::shared();
        QCOMPARE(graph->roccanvas->backdrop().size(), QSize(500, 370));
        QCOMPARE(graph->roccanvas->backdrop().devicePixelRatio(), 1.0);
        QTest::mouseClick(graph->CopyBtn, Qt::LeftButton);
        QCOMPARE(clipboard().picture.size(), QSize(500, 370));
        // What the canvas shows on this screen: twice the pixels, the same 500 x 370 layout.
        const QImage shown = graph->roccanvas->grab().toImage();
        QCOMPARE(shown.size(), QSize(1000, 740));
        resetApplication();
    }

    // The pictures come in a 2x form, and the canvases show it pixel for pixel on this screen.
    void picturesShownAtTwiceTheirPixels() {
        ControlWnd* main = launchToMainWindow();
        QImage twice(QString(DALVIRA_PICTURE_FOLDER) + "/ROCtitle@2x.png");
        twice.setDevicePixelRatio(1);
        QCOMPARE(twice.size(), QSize(964, 128));
        QImage shown = main->ROCtitle2->grab().toImage().convertToFormat(QImage::Format_RGB32);
        shown.setDevicePixelRatio(1);
        QCOMPARE(shown.size(), QSize(964, 128));
        // The credit line covers the lowest 16 rows.
        QCOMPARE(shown.copy(0, 0, 964, 96),
                 twice.convertToFormat(QImage::Format_RGB32).copy(0, 0, 964, 96));
        resetApplication();
    }
};

DALVIRA_TEST_MAIN(HiDpiTest)
#include "hidpi_test.moc"
