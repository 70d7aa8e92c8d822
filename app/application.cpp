#include "application.h"

#include "command_line.h"

#include "ui/common/deferred_icons_style.h"
#include "ui/common/menu.h"
#include "ui/common/timing.h"
#include "ui/common/version.h"
#include "ui/common/window_style.h"
#include "ui/graph/caution_wnd.h"
#include "ui/graph/graph_wnd.h"
#include "ui/info/about_wnd.h"
#include "ui/info/compare_wnd.h"
#include "ui/info/description_wnd.h"
#include "ui/info/details_wnd.h"
#include "ui/info/figure_wnd.h"
#include "ui/info/reader_study_wnd.h"
#include "ui/main/control_wnd.h"

#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace dalvira {
namespace {

template <class Window> AppContext::WindowFactory createAndShow() {
    return [] {
        auto* window = new Window;
        fitToScreen(window);
        window->show();
        return static_cast<QWidget*>(window);
    };
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // Beside the executable when run from a build, the data folder when installed.
    const QString here = applicationDirPath();
    setUp(platform::qtServices({here, QDir(here).filePath(DALVIRA_DATA_FROM_BINDIR)}));
}

Application::Application(int& argc, char** argv, platform::Services services)
    : QApplication(argc, argv) {
    setUp(std::move(services));
}

void Application::setUp(platform::Services services) {
    this->services = std::move(services);
    setStyle(new DeferredIconsStyle(style()));
    setApplicationName("Dalvira");
    // No display name: Qt would append it to every window title, and each window's title is
    // exactly its own. The desktop knows the program by its desktop file name.
    setApplicationVersion(version::kText);
    setOrganizationName("Dalvira");
    setDesktopFileName("org.dalvira.dalvira");
    // Quitting is explicit: closing the main window or choosing Quit.
    setQuitOnLastWindowClosed(false);
    setMenu(new Menu(this));
    setWindowIcon(smallIcon());

    setWindowFactory(WindowKind::Control, [this] {
        auto* window = new ControlWnd;
        fitToScreen(window);
        timing::noteNextPaint(window, "main window painted");
        window->show();
        timing::note("main window shown");
        // A table named on the command line opens once the window is up, so that any
        // message about it stands over the window it concerns.
        if (!pendingTable_.isEmpty())
            QTimer::singleShot(0, window, [window, path = std::exchange(pendingTable_, {})] {
                window->openTable(path);
            });
        return static_cast<QWidget*>(window);
    });
    setWindowFactory(WindowKind::About, createAndShow<AboutWnd>());
    setWindowFactory(WindowKind::Graph, createAndShow<GraphWnd>());
    setWindowFactory(WindowKind::Caution, createAndShow<CautionWnd>());
    setWindowFactory(WindowKind::Description, createAndShow<DescriptionWnd>());
    setWindowFactory(WindowKind::Details, createAndShow<DetailsWnd>());
    setWindowFactory(WindowKind::Figure, createAndShow<FigureWnd>());
    // Details answers the same in every window, and only while there is an analysis to show:
    // a table's, or that of scores too many for a table.
    menu().addSharedItem(
        "DetailsMenuItem", [this] { return nc > 0 || scoresWithoutTable(); },
        [this] { showInFront(shared(WindowKind::Details)); });
    // Compare is always open to use: a score file can be chosen in the window itself.
    setWindowFactory(WindowKind::Compare, createAndShow<CompareWnd>());
    menu().addSharedItem(
        "WindowCompare", [] { return true; }, [this] { showInFront(shared(WindowKind::Compare)); });
    // A reader study needs no analysis on screen: it brings its own file.
    setWindowFactory(WindowKind::ReaderStudy, createAndShow<ReaderStudyWnd>());
    menu().addSharedItem(
        "FileOpenReaderStudy", [] { return true; },
        [this] {
            auto* window = static_cast<ReaderStudyWnd*>(shared(WindowKind::ReaderStudy));
            showInFront(window);
            window->OpenBtn_Action();
        });
    for (auto event : {&AnalysisEvents::changed, &AnalysisEvents::scoresChanged})
        QObject::connect(&analysisEvents(), event, this, [this] { menu().refreshSharedItems(); });
}

Application::~Application() {
    quitting = true;
    // Windows have no parent; close and delete those still open so nothing outlives the app.
    closeAllWindows();
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : topLevelWidgets())
        if (!window->parentWidget()) windows.append(window);
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
}

QIcon Application::smallIcon() const {
    // The sizes a title bar, task bar or window switcher draws. Every window hands its icon to
    // the window system whole, so the large sizes stay with the desktop file's themed icon,
    // which is what launchers and docks show.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64})
        if (QImage image = services.pictureFiles->load(QString("dalvira-%1.png").arg(size));
            !image.isNull())
            icon.addPixmap(QPixmap::fromImage(std::move(image)));
    return icon;
}

void Application::openDefaultWindow() {
    shared(WindowKind::About);
    // While the splash waits for its click, get the main window's fonts ready so that the
    // window appears at once when the splash is dismissed.
    QTimer::singleShot(0, this, [] { ControlWnd::prepareFonts(); });
}

void Application::openReaderStudy(const QString& path) {
    auto* window = static_cast<ReaderStudyWnd*>(shared(WindowKind::ReaderStudy));
    showInFront(window);
    window->openFile(path);
}

bool Application::event(QEvent* event) {
    if (event->type() == QEvent::Quit && !quitting) {
        // Quit asks about a changed table first; cancelling it keeps everything open.
        auto* control = ControlWnd::existing();
        if (control && !control->mayReplaceTable()) {
            event->ignore();
            return true;
        }
        quitting = true;
    }
    return QApplication::event(event);
}

} // namespace dalvira
