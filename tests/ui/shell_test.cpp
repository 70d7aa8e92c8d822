/*
 * Drives the application shell through Qt Test: the opening splash and each way it gives way to
 * the main window, the menu bar that every window shares, the enabling of menu items, window
 * titles and icons, picture loading through a replaceable picture-file service, Edit commands sent
 * to the focused field, and quitting. init() calls resetApplication() before every test, so no
 * window or menu state carries over from one test to the next. Menu items are found by object name
 * through App()->menu(), and their enabled state is recomputed when a menu's aboutToShow signal
 * fires, which openMenu imitates. Qt Test runs the slots in the order they are declared, which is
 * why the quitting test, which ends the event loop, comes last.
 */
#include "support/test_app.h"
#include "support/worked_examples.h"

#include "platform/canvas.h"
#include "ui/common/app_context.h"
#include "ui/common/deferred_icons_style.h"
#include "ui/common/menu.h"
#include "ui/graph/caution_wnd.h"
#include "ui/graph/graph_wnd.h"
#include "ui/graph/roc_graph.h"
#include "ui/info/about_wnd.h"
#include "ui/info/description_wnd.h"
#include "ui/main/control_wnd.h"
#include "ui/main/controls.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

using namespace dalvira;
using namespace dalvira::test;

namespace {

// Searches the menu bar's children for a menu with this object name and returns null when none has
// it, so callers must check the result before using it.
QMenu* menuOf(QMainWindow* window, const QString& name) {
    return window->menuBar()->findChild<QMenu*>(name);
}

// Opens a menu as the user does, so the window's enabling step runs, then closes it.
void openMenu(QMainWindow* window, const QString& name) {
    QMenu* menu = menuOf(window, name);
    // QVERIFY only returns from this void helper when it fails, which skips the emit below. The
    // calling test goes on running unless it checks QTest::currentTestFailed() itself.
    QVERIFY(menu);
    // Emitting the signal runs whatever is connected to it, which is the window's enabling step,
    // without any popup appearing. The enabled flags that callers read afterwards therefore
    // reflect the window in front at that moment.
    emit menu->aboutToShow();
}

// Texts as the menu shows them: mnemonic marks are underlines, not characters.
QString shown(const QString& text) {
    // Copies the text and removes every ampersand from the copy, so "&File" reads as "File" and
    // tests can compare against the words a user sees.
    return QString(text).remove('&');
}

// Collects the item texts of a menu as they are drawn. Separators come out as "-" so a list
// comparison also checks where separators fall, and an item with no text comes out as an empty
// string.
QStringList itemTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? "-" : shown(a->text()));
    return texts;
}

// Types the first worked example and calculates, so Graph has something to show.
void calculateExample(ControlWnd* main) {
    const WorkedExample& example = firstExample();
    // Fills one category per iteration from the example's normal list. The abnormal list is
    // indexed by the same i, so it must have at least as many entries as the normal list.
    for (std::size_t i = 0; i < example.normal.size(); ++i) {
        // The count fields are numbered from 1, so entry i of the example goes into field i + 1.
        // For example, the first count goes into Normal[1].
        QTest::keyClicks(main->Normal[int(i) + 1], qText(example.normal[i]));
        QTest::keyClicks(main->Nnormal[int(i) + 1], qText(example.abnormal[i]));
    }
    // Clicks Calculate once every count has been typed. Graph needs a calculated table to open, so
    // the tests call this helper before asking for Graph.
    QTest::mouseClick(main->CalcBtn, Qt::LeftButton);
}

// Names the three ways quitExitsWithZero ends the program. The data table carries each value as an
// int, and the test casts it back to this enum.
enum class QuitBy { CtrlQInMain, CtrlQOnSplash, ClosingMain };

// A picture-file service that counts how often it is asked for a picture. It returns a 2×2 image
// only while present is set, and an empty image otherwise. A test can install it to see whether
// the application asks again after a failed lookup.
class CountingPictures final : public platform::PictureFiles {
public:
    int loads = 0;
    bool present = false;
    // Ignores the requested name, so every call is counted, whichever picture is asked for.
    QImage load(const QString&) override {
        ++loads;
        return present ? QImage(2, 2, QImage::Format_RGB32) : QImage();
    }
};

} // namespace

class ShellTest : public QObject {
    Q_OBJECT

    ControlWnd* launchToMain() { return launchToMainWindow(); }

private slots:
    // Qt Test calls init() before each test function, and for each data row, so every test starts
    // from a freshly reset application.
    void init() { resetApplication(); }

    void startsWithTheSplashAlone() {
        // Before any window opens, the dirty marker is an empty string.
        QCOMPARE(App()->dirty, std::string());

        application().openDefaultWindow();
        AboutWnd* about = AboutWnd::shared();
        QVERIFY(about->isVisible());
        QVERIFY(!App()->existing(WindowKind::Control));
        // The splash must start one single-shot timer that ends it on its own if the user does
        // nothing.
        QVERIFY(about->Timer1->isActive() && about->Timer1->isSingleShot());
        QCOMPARE(about->Timer1->interval(), 4000); // the program's own wait
        // Both splash canvases must already hold their pictures when the splash first shows.
        QVERIFY(!about->Canvas1->backdrop().isNull());
        QVERIFY(!about->Canvas4->backdrop().isNull());
    }

    // Two rows run the dismissal test once with a key press and once with a mouse click.
    void splashDismissedByKeyOrMouse_data() {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("key") << true;
        QTest::newRow("mouse") << false;
    }
    void splashDismissedByKeyOrMouse() {
        QFETCH(bool, byKey);
        application().openDefaultWindow();
        AboutWnd* about = AboutWnd::shared();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        // The window must be exposed before input is sent. Otherwise the key press or click could
        // arrive before the splash can receive it.
        if (byKey)
            QTest::keyClick(about, Qt::Key_Space);
        else
            QTest::mouseClick(about->centralWidget(), Qt::LeftButton, {}, QPoint(400, 200));
        // One key press or one click must hide the splash, create the main window and make it
        // active.
        QVERIFY(about->isHidden());
        QVERIFY(App()->existing(WindowKind::Control));
        QVERIFY(QTest::qWaitForWindowActive(ControlWnd::shared()));
        // Dismissing the splash must stop its timer, so the timer cannot fire later and act a
        // second time.
        QVERIFY(!about->Timer1->isActive());
    }

    void earlyDismissalLeavesTheUsersWindowInFront() {
        // Long enough to dismiss the splash first even in a sanitizer build, short enough to
        // wait out.
        constexpr int splashMs = 1000;
        // Shortens the splash timer so the test can wait past the point where it would have fired.
        AboutWnd::setSplashMilliseconds(splashMs);
        application().openDefaultWindow();
        AboutWnd* about = AboutWnd::shared();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        QTest::keyClick(about, Qt::Key_Space);
        ControlWnd* main = ControlWnd::shared();
        QVERIFY(QTest::qWaitForWindowActive(main));
        // Pressing the question button in the main window opens the Description window, which
        // becomes the window in front.
        QTest::mousePress(main->Qbtn, Qt::LeftButton);
        QWidget* description = App()->existing(WindowKind::Description);
        QVERIFY(description);
        QVERIFY(QTest::qWaitForWindowActive(description));
        // Waits 1,500 ms, which is past the moment the 1,000 ms splash timer would have run out if
        // dismissing had not stopped it.
        QTest::qWait(splashMs + 500); // past the splash's own time
        // Description is still the active window. A late splash timer that brought the main window
        // forward would make this comparison fail.
        QCOMPARE(QApplication::activeWindow(), description);
        QVERIFY(about->isHidden());
    }

    void modifierAloneDismissesWhenLetGo() {
        application().openDefaultWindow();
        AboutWnd* about = AboutWnd::shared();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        // Pressing Shift on its own must not end the splash.
        QTest::keyPress(about, Qt::Key_Shift);
        QVERIFY(about->isVisible());
        // Releasing the same key ends the splash. The quitting test relies on this order: a
        // Control press that is still held down must leave the splash up, so Q can reach it.
        QTest::keyRelease(about, Qt::Key_Shift);
        QVERIFY(about->isHidden());
        QVERIFY(App()->existing(WindowKind::Control));
    }

    void splashDismissedByItsTimer() {
        // A 100 ms splash lets QTRY_VERIFY, which polls for up to five seconds by default, wait
        // for the timer to end the splash.
        AboutWnd::setSplashMilliseconds(100);
        application().openDefaultWindow();
        AboutWnd* about = AboutWnd::shared();
        // Right after the splash opens, the timer has not yet fired, so no main window exists yet.
        QVERIFY(!App()->existing(WindowKind::Control));
        QTRY_VERIFY(App()->existing(WindowKind::Control));
        QVERIFY(about->isHidden());
        QVERIFY(App()->existing(WindowKind::About)); // hidden, not closed
    }

    void closingTheSplashGoesOnToTheMainWindow() {
        application().openDefaultWindow();
        // Closing the splash window goes on to the main window, the same as dismissing it.
        AboutWnd::shared()->close();
        QTRY_VERIFY(App()->existing(WindowKind::Control));
    }

    // Users read the project's major.minor version, the same on every window, page and document.
    void everyShownVersionIsTheProjects() {
        // The version shown to users is the first two dot-separated parts of the full project
        // version. For example, a project version of "2.3.1" shows as "2.3".
        const QString version = QCoreApplication::applicationVersion();
        QCOMPARE(version, QStringLiteral(DALVIRA_PROJECT_VERSION).section('.', 0, 1));
        ControlWnd* main = launchToMain();
        QVERIFY(main->copyright->text().startsWith("Dalvira " + version + "  \u00b7  "));
        AboutWnd* about = AboutWnd::shared();
        // The splash shows exactly the same line as the main window.
        QCOMPARE(about->StaticText5->text(), main->copyright->text());
        // The notice printed on graphs names the same version.
        QCOMPARE(QString(graph::kOwnerNotice), "Printed with Dalvira " + version);
        const QString document = DescriptionWnd::documentText();
        QVERIFY(document.contains("version " + version + " [computer program]"));
        // The description document must not contain any '@' character.
        QVERIFY(!document.contains('@'));
    }

    void menuBarAsDesigned() {
        // Lists the top-level titles and object names, then the items of each menu, the item
        // shortcuts, and the role of the Quit item.
        ControlWnd* main = launchToMain();
        QStringList titles;
        QStringList names;
        for (QAction* a : main->menuBar()->actions()) {
            titles << shown(a->text());
            names << a->objectName();
        }
        // There are five top-level menus. The first and the last have empty titles.
        QCOMPARE(titles, (QStringList{"", "File", "Edit", "Window", ""}));
        // These object names are the keys that menuOf and menu().item() look up.
        QCOMPARE(names, (QStringList{"UntitledMenu3", "UntitledMenu2", "UntitledMenu0",
                                     "WindowMenu", "UntitledMenu4"}));
        // The File menu has nine entries: five table commands, a separator, Print, Quit, and a
        // last item with no text.
        QCOMPARE(
            itemTexts(menuOf(main, "UntitledMenu2")),
            (QStringList{QString::fromUtf8("Open Table\u2026"), "Save Table",
                         QString::fromUtf8("Save Table As\u2026"),
                         QString::fromUtf8("Import Scores\u2026"),
                         QString::fromUtf8("Open Reader Study\u2026"), "-", "Print", "Quit", ""}));
        QCOMPARE(itemTexts(menuOf(main, "UntitledMenu0")),
                 (QStringList{"Undo", "-", "Cut", "Copy", "Paste", "", ""}));
        QCOMPARE(
            itemTexts(menuOf(main, "WindowMenu")),
            (QStringList{"Control", "Description", QString::fromUtf8("About Dalvira\u2026"), "",
                         "About Dalvira", "", QString::fromUtf8("Compare\u2026"), "Details"}));
        // Each pair is an item name and its expected shortcut text. An empty string builds an
        // empty QKeySequence, so Print and the About item must have no shortcut at all.
        const struct {
            const char* item;
            const char* shortcut;
        } shortcuts[] = {{"FileQuit", "Ctrl+Q"}, {"EditUndo", "Ctrl+Z"},  {"EditCut", "Ctrl+X"},
                         {"EditCopy", "Ctrl+C"}, {"EditPaste", "Ctrl+V"}, {"FilePrint", ""},
                         {"AboutROC", ""}};
        for (const auto& s : shortcuts)
            QCOMPARE(App()->menu().item(s.item)->shortcut(), QKeySequence(s.shortcut));
        // The quit role lets Qt move this item to the platform's application menu on systems that
        // have one.
        QCOMPARE(App()->menu().item("FileQuit")->menuRole(), QAction::QuitRole);
        QVERIFY(App()->menu().item("UntitledMenu1")->isSeparator());
        QVERIFY(App()->menu().item("UntitledMenu1")->text().isEmpty()); // no heading drawn

        // Every window shows the same items: one action, many bars.
        QCOMPARE(menuOf(AboutWnd::shared(), "WindowMenu")->actions(),
                 menuOf(main, "WindowMenu")->actions());
    }

    void mainWindowEnablesItsItems() {
        ControlWnd* main = launchToMain();
        // Enables the item first, so the check after openMenu shows that the enabling step turned
        // it off, rather than that it was off already.
        ControlMenuItem()->setEnabled(true);
        openMenu(main, "WindowMenu");
        // With the main window in front, its own Window item is disabled, while Description and
        // both About items stay enabled.
        QVERIFY(!ControlMenuItem()->isEnabled());
        QVERIFY(DescriptionMenuItem()->isEnabled());
        QVERIFY(AboutMenuItem()->isEnabled());
        QVERIFY(AboutROC()->isEnabled());
        // Print is disabled in the main window and Quit is enabled.
        QVERIFY(!FilePrint()->isEnabled());
        QVERIFY(App()->menu().item("FileQuit")->isEnabled());
        // The top-level menus always open.
        for (QAction* top : main->menuBar()->actions())
            QVERIFY(top->isEnabled());
    }

    void commandsGoToTheFrontWindow() {
        ControlWnd* main = launchToMain();
        AboutWnd* about = AboutWnd::shared();
        QVERIFY(about->isHidden());
        // dispatch sends the command to the window in front. Here that is the main window, which
        // answers by showing About.
        App()->menu().dispatch("AboutROC");
        QVERIFY(about->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(about));
        // The About window handles only its own About item.
        App()->menu().dispatch("AboutROC");
        QVERIFY(about->isVisible());
        // A key press in About hides it and gives the main window back.
        about->Event_KeyDown();
        QVERIFY(about->isHidden());
        QVERIFY(QTest::qWaitForWindowActive(main));
        // Enables the item by hand before triggering it, because no menu has opened since About
        // was hidden and so no enabling step has run.
        AboutMenuItem()->setEnabled(true);
        AboutMenuItem()->trigger();
        QVERIFY(about->isVisible());
    }

    void splashPutAwayGivesBackItsWindowUntilShownAgain() {
        application().openDefaultWindow();
        AboutWnd* about = AboutWnd::shared();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        // Keeps a picture of the splash as first shown, to compare with the window when it is
        // shown again.
        const QImage asShown = about->grab().toImage();
        QTest::keyClick(about, Qt::Key_Space);
        QVERIFY(QTest::qWaitForWindowActive(ControlWnd::shared()));
        // Polled, because the native window is released only after events are processed. Once it
        // is gone, the widget keeps neither its native window nor its picture buffer.
        QTRY_VERIFY(!about->windowHandle()); // no window-system window or picture buffer kept

        App()->menu().dispatch("AboutMenuItem");
        // The menu brings back the same shared object, not a new one.
        QCOMPARE(AboutWnd::shared(), about);
        QVERIFY(QTest::qWaitForWindowExposed(about));
        // The window shown again must match the first picture pixel for pixel.
        QCOMPARE(about->grab().toImage(), asShown);
        QVERIFY(!about->Timer1->isActive()); // shown again from the menu, it stays
        // Gives any deferred release 50 ms to run before checking that the window is still there.
        QTest::qWait(50);
        QVERIFY(about->windowHandle()); // and keeps its window while on screen
    }

    void menuBarOverflowArrowAsTheToolkitDrawsIt() {
        // The application's style must be a DeferredIconsStyle. If it is not, the cast returns
        // null and the QVERIFY ends the test.
        auto* style = dynamic_cast<DeferredIconsStyle*>(QApplication::style());
        QVERIFY(style);
        for (const auto which : {QStyle::SP_ToolBarHorizontalExtensionButton,
                                 QStyle::SP_ToolBarVerticalExtensionButton}) {
            const QIcon deferred = style->standardIcon(which);
            const QIcon direct = style->baseStyle()->standardIcon(which);
            QVERIFY(!deferred.isNull());
            // At 16 and 32 pixels, the icon returned through the deferred style must render
            // exactly as the base style draws it.
            for (const int size : {16, 32})
                QCOMPARE(deferred.pixmap(size).toImage(), direct.pixmap(size).toImage());
        }
    }

    void windowsCarryTheSmallIconSizes() {
        ControlWnd* main = launchToMain();
        // The main window icon carries five sizes, from 16 to 64 pixels.
        const QList<QSize> sizes = main->windowIcon().availableSizes();
        QCOMPARE(sizes, (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}));
        // The splash carries the same list of sizes.
        QCOMPARE(AboutWnd::shared()->windowIcon().availableSizes(), sizes);
    }

    void aboutReopenedAfterItsCloseBoxIsANewWindow() {
        launchToMain();
        // A QPointer becomes null once the object it tracks is deleted. That lets the test wait
        // until closing has destroyed the window.
        QPointer<AboutWnd> first = AboutWnd::shared();
        first->close();
        QTRY_VERIFY(first.isNull());
        App()->menu().dispatch("AboutMenuItem");
        // After closing, the menu builds a new About window whose timer is running. A window that
        // was only hidden is shown again with its timer stopped instead.
        AboutWnd* second = AboutWnd::shared();
        QVERIFY(second->isVisible());
        QVERIFY(second->Timer1->isActive());
    }

    void activatingTheMainWindowBuildsNoAboutWindow() {
        ControlWnd* main = launchToMain();
        QPointer<AboutWnd> about = AboutWnd::shared();
        about->close();
        QTRY_VERIFY(about.isNull());
        // Sends the activation event straight to the main window, without going through the window
        // system.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(main, &activate);
        // Activating the main window must not create an About window as a side effect.
        QVERIFY(!App()->existing(WindowKind::About));
    }

    void missingPicturesAreLookedForAgain() {
        auto counting = std::make_unique<CountingPictures>();
        CountingPictures* files = counting.get();
        // Takes the installed picture service out of the application, so it can be put back once
        // this test is done.
        std::unique_ptr<platform::PictureFiles> saved = std::move(App()->services.pictureFiles);
        App()->services.pictureFiles = std::move(counting);

        QVERIFY(App()->picture("Nowhere.png").isNull());
        QVERIFY(App()->picture("Nowhere.png").isNull());
        // Each failed lookup goes back to the service. Two lookups of a missing picture mean two
        // loads.
        QCOMPARE(files->loads, 2);
        files->present = true;
        QVERIFY(!App()->picture("Nowhere.png").isNull());
        QVERIFY(!App()->picture("Nowhere.png").isNull());
        // Once the picture can be found, the first success is the third load. The next lookup is
        // served from what the application kept, so the count stays at three.
        QCOMPARE(files->loads, 3); // kept once found

        App()->services.pictureFiles = std::move(saved);
    }

    void missingOrCorruptPictureFilesShowNothingUntilMended() {
        QTemporaryDir folder;
        // Writes a file under a real picture name whose content is not a readable image.
        QFile corrupt(folder.filePath("ROCtitle.png"));
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        corrupt.write("\x89PNG\r\n\x1a\n this is not a picture");
        corrupt.close();
        std::unique_ptr<platform::PictureFiles> saved = std::move(App()->services.pictureFiles);
        // Builds Qt-based services that search only the temporary folder. That folder holds the
        // unreadable title picture and no ROC2 picture.
        App()->services.pictureFiles = platform::qtServices({folder.path()}).pictureFiles;
        // Drops the pictures already cached, so the next lookups go to the new service.
        App()->forgetPictures();

        ControlWnd* main = launchToMain(); // ROCtitle corrupt, ROC2 missing
        QVERIFY(main->ROCtitle2->backdrop().isNull());
        QVERIFY(AboutWnd::shared()->Canvas4->backdrop().isNull());
        // Painting with empty backdrops must still work.
        main->grab(); // painting without pictures is fine

        QVERIFY(QFile::remove(folder.filePath("ROCtitle.png")));
        // Puts a readable copy of the title picture in place of the unreadable one.
        QVERIFY(QFile::copy(QString(DALVIRA_PICTURE_FOLDER) + "/ROCtitle.png",
                            folder.filePath("ROCtitle.png")));
        AboutWnd::shared()->close();
        // Runs the pending deferred deletions, so the closed About window is gone before the menu
        // asks for an About window again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        App()->menu().dispatch("AboutMenuItem");
        // The new About window loads its pictures afresh and now finds the mended file.
        QVERIFY(!AboutWnd::shared()->Canvas1->backdrop().isNull()); // looked for again

        App()->services.pictureFiles = std::move(saved);
        // Clears the cache after putting the saved service back, so later tests do not see
        // pictures cached from the temporary folder.
        App()->forgetPictures();
    }

    // Installed, the pictures are not beside the executable but in the data folder: looking in
    // the first folder must not make Qt complain on standard error at every start.
    void picturesFoundInALaterFolderWithoutAWordFromQt() {
        // The list is static because the handler must be a lambda without captures, so it can
        // convert to the QtMessageHandler function pointer.
        static QStringList said;
        said.clear();
        // Collects every Qt message while the two loads run. The previous handler is restored
        // before any check, so a failed check is reported normally.
        const QtMessageHandler earlier = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { said << text; });
        QTemporaryDir empty;
        const auto files =
            platform::qtServices({empty.path(), DALVIRA_PICTURE_FOLDER}).pictureFiles;
        const QImage found = files->load("ROCtitle.png");
        const QImage missing = files->load("Nowhere.png");
        qInstallMessageHandler(earlier);
        QVERIFY(!found.isNull());
        QVERIFY(missing.isNull());
        // Neither the search through the empty folder nor the missing picture may produce any Qt
        // message.
        QCOMPARE(said, QStringList());
    }

    void everyWindowHasItsOwnTitle() {
        ControlWnd* main = launchToMain();
        calculateExample(main);
        // Ctrl+G opens Graph, which needs the calculated example.
        QTest::keyClick(main, Qt::Key_G, Qt::ControlModifier);
        App()->menu().dispatch("DescriptionMenuItem");
        // Creates the Caution window and brings it to the front, so it also has a native window
        // whose title can be read.
        showInFront(App()->shared(WindowKind::Caution));
        App()->menu().dispatch("AboutMenuItem");
        // The title the window system shows, not only the widget's own.
        const struct {
            WindowKind kind;
            const char* title;
        } windows[] = {{WindowKind::Control, "Dalvira"},
                       {WindowKind::Graph, "ROC Graph"},
                       {WindowKind::Description, "Description"},
                       {WindowKind::Caution, "Untitled"},
                       {WindowKind::About, " "}};
        // For each window kind, compares the title held by its QWindow. That is the title the
        // window system receives. About's title is a single space.
        for (const auto& w : windows) {
            QWidget* window = App()->existing(w.kind);
            QVERIFY(window && window->windowHandle());
            QCOMPARE(window->windowHandle()->title(), QString(w.title));
        }
        // Closes the Caution window this test opened.
        static_cast<QWidget*>(App()->existing(WindowKind::Caution))->close();
    }

    // From each window in front, each Window item: enabled exactly when it brings another
    // window forward, and then it does.
    void windowItemsWorkFromEveryWindow() {
        // Every window that can be in front is paired with every Window item, which gives 16
        // cases. Each case starts again from a freshly launched main window.
        const WindowKind fronts[] = {WindowKind::Control, WindowKind::Graph,
                                     WindowKind::Description, WindowKind::About};
        const struct {
            const char* item;
            WindowKind opens;
        } items[] = {{"ControlMenuItem", WindowKind::Control},
                     {"DescriptionMenuItem", WindowKind::Description},
                     {"AboutMenuItem", WindowKind::About},
                     {"AboutROC", WindowKind::About}};
        for (WindowKind front : fronts) {
            for (const auto& item : items) {
                ControlWnd* main = launchToMain();
                calculateExample(main);
                // Graph opens through its button handler. Every other window is brought forward
                // through the application's shared instance.
                if (front == WindowKind::Graph)
                    main->GraphBtn_Action();
                else if (front != WindowKind::Control)
                    showInFront(App()->shared(front));
                auto* window = static_cast<QMainWindow*>(App()->existing(front));
                QVERIFY(QTest::qWaitForWindowActive(window));
                openMenu(window, "WindowMenu");
                QAction* action = App()->menu().item(item.item);
                // Names the item and the window in every failure message, so a failing case can be
                // told apart from the other 15.
                const QByteArray where =
                    QByteArray(item.item) + " from " + window->objectName().toLatin1();
                // An item is enabled exactly when it would bring forward another window. Both
                // About items open About, so both are disabled while About is in front.
                QVERIFY2(action->isEnabled() == (front != item.opens), where);
                if (!action->isEnabled()) continue;
                action->trigger();
                QWidget* opened = App()->existing(item.opens);
                QVERIFY2(opened && opened->isVisible(), where);
                QVERIFY2(QTest::qWaitForWindowActive(opened), where);
            }
        }
    }

    void editItemsActInTheFocusedField() {
        ControlWnd* main = launchToMain();
        QLineEdit* title = main->titlefld;
        title->setFocus();
        QApplication::clipboard()->clear();
        // Opens the Edit menu before each read, so the enabling step recomputes the item state for
        // the field that has focus and for the clipboard.
        const auto enabled = [main](const char* item) {
            openMenu(main, "UntitledMenu0");
            return App()->menu().item(item)->isEnabled();
        };
        // With an empty field and an empty clipboard, all four Edit items are disabled.
        QVERIFY(!enabled("EditUndo") && !enabled("EditCut") && !enabled("EditCopy") &&
                !enabled("EditPaste"));

        QTest::keyClicks(title, "Study A");
        QVERIFY(enabled("EditUndo"));
        // Typing enables Undo, but Copy stays disabled until some text is selected.
        QVERIFY(!enabled("EditCopy")); // nothing selected
        title->selectAll();
        QVERIFY(enabled("EditCut") && enabled("EditCopy"));
        // Cut empties the field and puts "Study A" on the clipboard.
        App()->menu().item("EditCut")->trigger();
        QCOMPARE(title->text(), QString());
        QCOMPARE(QApplication::clipboard()->text(), QString("Study A"));
        QVERIFY(enabled("EditPaste"));
        // Two pastes each insert at the cursor, which gives "Study AStudy A".
        App()->menu().item("EditPaste")->trigger();
        App()->menu().item("EditPaste")->trigger();
        QCOMPARE(title->text(), QString("Study AStudy A"));
        // One Undo takes back only the second paste.
        App()->menu().item("EditUndo")->trigger();
        QCOMPARE(title->text(), QString("Study A"));

        // A read-only field copies but takes nothing; the field's own keys work whatever the
        // menu's state.
        title->setReadOnly(true);
        // In a read-only field with a selection, Copy is enabled while Cut and Paste are not.
        title->selectAll();
        QVERIFY(enabled("EditCopy") && !enabled("EditCut") && !enabled("EditPaste"));
        title->setReadOnly(false);
        QApplication::clipboard()->setText("B");
        // Disabling the Paste item does not stop Ctrl+V, which the field handles itself.
        App()->menu().item("EditPaste")->setEnabled(false);
        title->selectAll();
        QTest::keyClick(title, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(title->text(), QString("B"));
    }

    // Edit > Paste into a count field keeps the count rule: whole or not at all.
    void editPasteInACountFieldTakesWholeCountsOnly() {
        ControlWnd* main = launchToMain();
        // Count field 3 of the normal group receives the typed and pasted text.
        CountField* field = main->Normal[3];
        field->setFocus();
        QTest::keyClicks(field, "12");
        // Reads how many beeps have been counted so far, so a refused paste can be recognised as
        // exactly one more.
        const int beeps = dalvira::test::beeps().count;
        QApplication::clipboard()->setText("345");
        openMenu(main, "UntitledMenu0");
        QVERIFY(App()->menu().item("EditPaste")->isEnabled());
        // Pasting "345" after "12" is refused as a whole: the field keeps "12" and one beep is
        // counted.
        App()->menu().item("EditPaste")->trigger();
        QCOMPARE(field->text(), QString("12"));
        QCOMPARE(dalvira::test::beeps().count, beeps + 1);
        // A pasted count surrounded by spaces and a line break is taken as just its digits. With
        // the whole field selected, it replaces the field's text with "7".
        QApplication::clipboard()->setText(" 7\r\n");
        field->selectAll();
        openMenu(main, "UntitledMenu0");
        App()->menu().item("EditPaste")->trigger();
        QCOMPARE(field->text(), QString("7"));
    }

    void altOpensMenusAndNeverTypes() {
        ControlWnd* main = launchToMain();
        QTest::keyClicks(main->titlefld, "Study A");
        // Alt+F must open the File menu, not type an "f" into the title field.
        QTest::keyClick(main->titlefld, Qt::Key_F, Qt::AltModifier);
        QMenu* file = menuOf(main, "UntitledMenu2");
        QTRY_VERIFY(file->isVisible());
        // Escape is pressed twice, and the test waits until the File menu is no longer visible.
        QTest::keyClick(file, Qt::Key_Escape);
        QTest::keyClick(file, Qt::Key_Escape);
        QTRY_VERIFY(!file->isVisible());
        main->titlefld->setFocus();
        QTest::keyClick(main->titlefld, Qt::Key_X, Qt::AltModifier); // names no menu
        // Alt+X matches no menu, and the field text stays "Study A" with no "x" added.
        QCOMPARE(main->titlefld->text(), QString("Study A"));
    }

    void buttonsOutsideTheTabCycleHaveKeys() {
        ControlWnd* main = launchToMain();
        // The tooltips name the keys of the buttons that Tab does not reach.
        QVERIFY(main->GraphBtn->toolTip().contains("Ctrl+G"));
        QVERIFY(main->ClearBtn->toolTip().contains("Ctrl+L"));
        QVERIFY(main->Qbtn->toolTip().contains("F1"));

        // F1 pressed in a count field opens Description and makes it active.
        QTest::keyClick(main->Normal[1], Qt::Key_F1);
        QVERIFY(App()->existing(WindowKind::Description));
        QVERIFY(QTest::qWaitForWindowActive(App()->existing(WindowKind::Description)));

        showInFront(main);
        QVERIFY(QTest::qWaitForWindowActive(main));
        calculateExample(main);
        // Ctrl+G, with the calculated example in place, opens Graph.
        QTest::keyClick(main->titlefld, Qt::Key_G, Qt::ControlModifier);
        QVERIFY(App()->existing(WindowKind::Graph));
        // Closes Graph without its closing question, which gives the main window back.
        static_cast<GraphWnd*>(App()->existing(WindowKind::Graph))->closeWithoutAsking();
        QVERIFY(QTest::qWaitForWindowActive(main));
        // Ctrl+L clears the table and puts the focus in the first normal count field.
        QTest::keyClick(main->titlefld, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(main->Normal[1]->text(), QString());
        QVERIFY(main->Normal[1]->hasFocus());
    }

    // Quitting ends the event loop, so this runs last.
    void quitExitsWithZero_data() {
        // Each row quits in a different way. The enum travels through the data table as an int.
        QTest::addColumn<int>("way");
        QTest::newRow("Ctrl+Q in the main window") << int(QuitBy::CtrlQInMain);
        QTest::newRow("Ctrl+Q on the splash") << int(QuitBy::CtrlQOnSplash);
        QTest::newRow("main window closed") << int(QuitBy::ClosingMain);
    }
    void quitExitsWithZero() {
        QFETCH(int, way);
        const auto by = QuitBy(way);
        QWidget* window = nullptr;
        if (by == QuitBy::CtrlQOnSplash) {
            application().openDefaultWindow();
            window = AboutWnd::shared();
            QVERIFY(QTest::qWaitForWindowActive(window));
        } else {
            window = launchToMain();
            // Marks the table as changed while this test drives the quit, whichever way the quit
            // happens.
            App()->dirty = "yes"; // nothing is asked, whatever the graph holds
        }
        bool mainWindowOpened = false;
        // A zero-delay timer runs the keystrokes only once exec() below has started the event
        // loop. Using the window as the context object drops the call if that window has already
        // been destroyed.
        QTimer::singleShot(0, window, [window, by, &mainWindowOpened] {
            switch (by) {
            case QuitBy::CtrlQInMain:
                QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
                break;
            case QuitBy::CtrlQOnSplash:
                // As fingers do it: Control goes down first, then Q, then both come up.
                // Under a real window manager a splash put away by the Control key leaves the
                // Q to no window at all; so the chord must quit from the splash itself.
                QTest::keyPress(window, Qt::Key_Control);
                QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
                QTest::keyRelease(window, Qt::Key_Control);
                // Records whether the chord created a main window. A Control press that ended the
                // splash would have done so, and the check after exec() requires that it did not.
                mainWindowOpened = App()->existing(WindowKind::Control) != nullptr;
                break;
            case QuitBy::ClosingMain:
                // Closing the main window is a way of quitting.
                window->close();
                break;
            }
        });
        // If nothing quits within three seconds, the loop is forced to end with code 3, so the
        // comparison below fails instead of the test hanging.
        QTimer::singleShot(3000, qApp, [] { QCoreApplication::exit(3); }); // a hang fails
        // Every way of quitting must end the event loop with exit code 0.
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!mainWindowOpened);
    }

    // Resets the application once more after the last test.
    void cleanupTestCase() { resetApplication(); }
};

DALVIRA_TEST_MAIN(ShellTest)
#include "shell_test.moc"
