#include "app.h"

#include "ui/common/menu.h"
#include "ui/common/version.h"
#include "ui/graph/caution_wnd.h"
#include "ui/graph/graph_wnd.h"
#include "ui/info/about_wnd.h"
#include "ui/info/description_wnd.h"
#include "ui/main/control_wnd.h"

#include <QDir>
#include <QIcon>
#include <QPixmap>
#include <QPointer>

namespace dalvira {
namespace {

template <class Window> AppContext::WindowFactory createAndShow() {
    return [] {
        auto* window = new Window;
        window->show();
        return static_cast<QWidget*>(window);
    };
}

} // namespace

app::app(int& argc, char** argv) : QApplication(argc, argv) {
    // Beside the executable when run from a build, the data folder when installed.
    const QString here = applicationDirPath();
    setUp(platform::qtServices({here, QDir(here).filePath("../share/dalvira")}));
}

app::app(int& argc, char** argv, platform::Services services) : QApplication(argc, argv) {
    setUp(std::move(services));
}

void app::setUp(platform::Services services) {
    this->services = std::move(services);
    setApplicationName("Dalvira");
    setApplicationDisplayName("Dalvira");
    setApplicationVersion(version::kText);
    setOrganizationName("Dalvira");
    setDesktopFileName("org.dalvira.dalvira");
    // Quitting is explicit: closing the main window or choosing Quit.
    setQuitOnLastWindowClosed(false);
    setMenu(new Menu(this));
    // The installed icon theme's sizes, or the emblem picture when run from a build.
    QIcon fallback;
    if (const QImage emblem = picture("ROC2.png"); !emblem.isNull())
        fallback = QIcon(QPixmap::fromImage(emblem));
    setWindowIcon(QIcon::fromTheme("org.dalvira.dalvira", fallback));

    setWindowFactory(WindowKind::Control, createAndShow<ControlWnd>());
    setWindowFactory(WindowKind::About, createAndShow<AboutWnd>());
    setWindowFactory(WindowKind::Graph, createAndShow<GraphWnd>());
    setWindowFactory(WindowKind::Caution, createAndShow<CautionWnd>());
    setWindowFactory(WindowKind::Description, createAndShow<DescriptionWnd>());
}

app::~app() {
    quitting = true;
    // Windows have no parent; close and delete those still open so nothing outlives the app.
    closeAllWindows();
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : topLevelWidgets())
        if (!window->parentWidget()) windows.append(window);
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
}

void app::openDefaultWindow() {
    shared(WindowKind::About);
}

bool app::event(QEvent* event) {
    if (event->type() == QEvent::Quit) quitting = true;
    return QApplication::event(event);
}

} // namespace dalvira
