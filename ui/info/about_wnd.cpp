#include "about_wnd.h"

#include "platform/canvas.h"
#include "ui/common/app_context.h"
#include "ui/common/pictures.h"
#include "ui/common/timing.h"
#include "ui/common/version.h"
#include "ui/common/window_style.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>

namespace dalvira {

namespace {
int splashMilliseconds = AboutWnd::kSplashMilliseconds;
}

AboutWnd* AboutWnd::shared() {
    return static_cast<AboutWnd*>(App()->shared(WindowKind::About));
}

AboutWnd::AboutWnd(QWidget* parent) : QMainWindow(parent) {
    setObjectName("AboutWnd");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(" "); // no title text
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setFocusPolicy(Qt::StrongFocus); // keys reach the window itself

    auto* content = new QWidget(this);
    content->setObjectName("content");
    setWhiteBackground(content);
    setCentralWidget(content);

    StaticText5 = new QLabel(QString::fromUtf8(version::kCredit), content);
    StaticText5->setObjectName("StaticText5");
    StaticText5->setGeometry(10, 255, 480, 19);
    StaticText5->setAlignment(Qt::AlignCenter);
    StaticText5->setFont(systemFont(9));
    shrinkFontToFit(StaticText5, StaticText5->text());
    setTextColour(StaticText5, QColor(0, 0, 147));

    Canvas1 = new platform::Canvas(content);
    Canvas1->setObjectName("Canvas1");
    Canvas1->setGeometry(10, 33, 480, 68);
    Canvas1->setBackdrop(pictures::ROCtitle());
    Canvas1->setDisplayPicture([] { return pictures::twice("ROCtitle.png"); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(true);
    Timer1->setInterval(splashMilliseconds);
    connect(Timer1, &QTimer::timeout, this, &AboutWnd::Timer1_Action);

    Canvas4 = new platform::Canvas(content);
    Canvas4->setObjectName("Canvas4");
    Canvas4->setGeometry(186, 100, 135, 133);
    Canvas4->setBackdrop(pictures::ROC2());
    Canvas4->setDisplayPicture([] { return pictures::twice("ROC2.png"); });

    App()->menu().installOn(this, this);
    AddMenuHandlers();
    setMinimumSize(64, 64);
    resize(500, 275 + menuBar()->sizeHint().height());
    Timer1->start();
}

void AboutWnd::setSplashMilliseconds(int milliseconds) {
    splashMilliseconds = milliseconds;
}

void AboutWnd::AddMenuHandlers() {
    addMenuHandler("AboutMenuItem", [this] { return AboutMenuItem_Action(); });
}

void AboutWnd::dismiss() {
    timing::note("splash dismissed");
    Timer1->stop();
    if (QWidget* about = App()->existing(WindowKind::About)) about->hide();
    showInFront(App()->shared(WindowKind::Control));
}

void AboutWnd::Timer1_Action() {
    dismiss();
}

bool AboutWnd::Event_KeyDown() {
    dismiss();
    return false;
}

bool AboutWnd::Event_MouseDown() {
    dismiss();
    return false;
}

bool AboutWnd::AboutMenuItem_Action() {
    showInFront(App()->shared(WindowKind::About));
    return false;
}

namespace {
bool isModifier(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_Super_L ||
           key == Qt::Key_Super_R;
}
} // namespace

void AboutWnd::keyPressEvent(QKeyEvent* event) {
    // A modifier alone dismisses when it is let go, not when it goes down: Control pressed
    // for Control+Q must leave the splash in place for the chord, so that Quit quits from
    // here as it does from every other window.
    if (isModifier(event->key())) {
        if (!event->isAutoRepeat()) modifierAlone_ = true;
        QMainWindow::keyPressEvent(event);
        return;
    }
    modifierAlone_ = false;
    Event_KeyDown();
    QMainWindow::keyPressEvent(event);
}

bool AboutWnd::event(QEvent* event) {
    // A chord that turns out to be a shortcut never reaches keyPressEvent; its modifier,
    // let go afterwards, was not pressed alone.
    if (event->type() == QEvent::ShortcutOverride &&
        !isModifier(static_cast<QKeyEvent*>(event)->key()))
        modifierAlone_ = false;
    return QMainWindow::event(event);
}

void AboutWnd::keyReleaseEvent(QKeyEvent* event) {
    if (isModifier(event->key()) && modifierAlone_ && !event->isAutoRepeat()) {
        modifierAlone_ = false;
        Event_KeyDown();
    }
    QMainWindow::keyReleaseEvent(event);
}

void AboutWnd::mousePressEvent(QMouseEvent* event) {
    Event_MouseDown();
    QMainWindow::mousePressEvent(event);
}

void AboutWnd::hideEvent(QHideEvent* event) {
    // However the program put it away (dismissed, or hidden by the main window's activation),
    // the window is no longer the splash, and its timer would only pull the main window forward.
    // Minimising is the user's doing and leaves the timer to bring the main window up.
    if (!event->spontaneous()) {
        Timer1->stop();
        // Put away, the window keeps only its widgets: its window-system window and the
        // picture buffer behind it are given back until it is shown again. Not from inside
        // the event that hid it, which may still be delivering to that window.
        QTimer::singleShot(0, this, [this] {
            if (!isVisible()) destroy();
        });
    }
    QMainWindow::hideEvent(event);
}

void AboutWnd::closeEvent(QCloseEvent* event) {
    // Closed during the splash, before the main window exists: go on to the main window
    // rather than leave a running program with nothing on screen. (Once the main window has
    // existed, its closing quits.)
    if (!App()->existing(WindowKind::Control) && !App()->quitting)
        QTimer::singleShot(0, qApp, [] {
            if (!App()->quitting) showInFront(App()->shared(WindowKind::Control));
        });
    event->accept();
}

} // namespace dalvira
