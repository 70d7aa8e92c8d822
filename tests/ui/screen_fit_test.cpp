// Every window opens wholly on the available part of a small or strongly scaled screen, with
// every button inside it. The screen comes from the run: DALVIRA_TEST_SCREEN ("1600x1000", in
// device pixels) and QT_SCALE_FACTOR.
#include "support/test_app.h"
#include "support/worked_examples.h"

#include "ui/common/app_context.h"
#include "ui/graph/graph_wnd.h"
#include "ui/main/control_wnd.h"
#include "ui/main/controls.h"
#include "ui/main/import_scores_dlg.h"

#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

using namespace dalvira;
using namespace dalvira::test;

class ScreenFitTest : public QObject {
    Q_OBJECT

    void calculateSecondExample(ControlWnd* main) {
        // Each value of the second worked example is typed into the `Normal` and `Nnormal` fields
        // from index 1 on, then calculated, so the windows opened after are measured with results
        // in them.
        const WorkedExample& example = secondExample();
        for (std::size_t i = 0; i < example.normal.size(); ++i) {
            QTest::keyClicks(main->Normal[int(i) + 1], qText(example.normal[i]));
            QTest::keyClicks(main->Nnormal[int(i) + 1], qText(example.abnormal[i]));
        }
        QTest::mouseClick(main->CalcBtn, Qt::LeftButton);
    }

    // The window's frame on the screen's available part, and each button shown wholly
    // inside the window.
    static QString misplaced(QWidget* window) {
        // Returns an empty string when the window fits, or else the first problem found.
        const QRect available = window->screen()->availableGeometry();
        const QRect frame = window->frameGeometry();
        if (!available.contains(frame))
            return QString("%1's frame %2,%3 %4x%5 leaves the screen %6x%7")
                .arg(window->objectName())
                .arg(frame.x())
                .arg(frame.y())
                .arg(frame.width())
                .arg(frame.height())
                .arg(available.width())
                .arg(available.height());
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            // Buttons not shown in this window, e.g. on a hidden page, are skipped.
            if (!button->isVisibleTo(window)) continue;
            const QRect shown(button->mapTo(window, QPoint(0, 0)), button->size());
            // A button inside the window's rectangle can still be clipped by a parent; comparing
            // its visible region with its own rectangle catches that.
            if (!window->rect().contains(shown) ||
                button->visibleRegion().boundingRect() != button->rect())
                return QString("%1's button %2 is not wholly in sight")
                    .arg(window->objectName(), button->text());
        }
        return {};
    }

private slots:
    void everyWindowOpensWhollyOnTheScreen() {
        qInfo("screen %s at scale %g", qPrintable(qEnvironmentVariable("DALVIRA_TEST_SCREEN")),
              QGuiApplication::primaryScreen()->devicePixelRatio());
        ControlWnd* main = launchToMainWindow();
        calculateSecondExample(main);
        QStringList problems;
        // Problems are gathered rather than checked one by one, so a single run reports every
        // window that does not fit.
        for (WindowKind kind : {WindowKind::About, WindowKind::Control, WindowKind::Description,
                                WindowKind::Details, WindowKind::Graph, WindowKind::Caution,
                                WindowKind::Compare, WindowKind::ReaderStudy}) {
            QWidget* window = App()->shared(kind);
            showInFront(window); // the splash was put away at launch
            QVERIFY2(QTest::qWaitForWindowExposed(window), qPrintable(window->objectName()));
            if (const QString problem = misplaced(window); !problem.isEmpty()) problems << problem;
        }
        // The import dialog, over a file of cases.
        QTemporaryDir folder;
        QFile cases(folder.filePath("cases.csv"));
        QVERIFY(cases.open(QIODevice::WriteOnly));
        // Twelve cases with status 0 and 1 taking turns, so the dialog sees both kinds.
        cases.write(
            "status,score\n0,1\n1,2\n0,3\n1,4\n0,5\n1,6\n0,7\n1,8\n0,9\n1,10\n0,11\n1,12\n");
        cases.close();
        {
            ImportScoresDlg dialog(cases.fileName(), main);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QTRY_VERIFY(dialog.isReady());
            if (const QString problem = misplaced(&dialog); !problem.isEmpty()) problems << problem;
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
        resetApplication();
    }
};

int main(int argc, char** argv) {
    // The offscreen platform takes its screens from a file.
    const QStringList size = qEnvironmentVariable("DALVIRA_TEST_SCREEN", "1600x1000").split('x');
    QTemporaryDir folder;
    const QString config = folder.filePath("screen.json");
    QFile file(config);
    // The screen has ratio 1 and 96 dpi, so any scaling comes only from `QT_SCALE_FACTOR`.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QString(R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": %1,
                              "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                       .arg(size.value(0), size.value(1))
                       .toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(config));
    file.close();
    // The platform has to be set before `TestApp` builds the application; the temporary folder
    // lives until `main` returns, so the file is still there when the platform reads it.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    dalvira::test::TestApp testApp(argc, argv);
    ScreenFitTest tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "screen_fit_test.moc"
