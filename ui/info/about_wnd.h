#pragma once

#include "ui/common/menu.h"

#include <QMainWindow>

class QLabel;
class QTimer;

namespace dalvira {

namespace platform {
class Canvas;
}

// The title artwork, an emblem and a credit line: the splash at launch, reopened from the
// menu later. Any key, mouse press or its one-shot timer puts it away for the main window.
// The timer only stands in for a user who does nothing: once the window is put away another
// way it stops, so it cannot later pull the main window over a window opened meanwhile.
class AboutWnd : public QMainWindow, public MenuClient {
    Q_OBJECT

public:
    static constexpr int kSplashMilliseconds = 4000;
    // The wait of splashes made from now on. The program keeps kSplashMilliseconds; a test
    // that waits the timer out shortens it rather than sit through the user's four seconds.
    static void setSplashMilliseconds(int milliseconds);

    static AboutWnd* shared();

    explicit AboutWnd(QWidget* parent = nullptr);

    QLabel* StaticText5 = nullptr;
    platform::Canvas* Canvas1 = nullptr;
    QTimer* Timer1 = nullptr;
    platform::Canvas* Canvas4 = nullptr;

    void Timer1_Action();
    bool Event_KeyDown();
    bool Event_MouseDown();
    bool AboutMenuItem_Action();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void dismiss();
    bool modifierAlone_ = false; // a Shift, Control, Alt or Meta key is down with nothing else
    void AddMenuHandlers();
};

} // namespace dalvira
