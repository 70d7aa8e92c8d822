#include "menu.h"

#include "app_context.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace dalvira {
namespace {

enum class ItemClass { Plain, Quit, ApplicationMenu };

struct MenuItemRow {
    const char* name;
    const char* text;
    const char* shortcut;
    ItemClass itemClass = ItemClass::Plain;
};

struct MenuRow {
    const char* name;
    const char* text;
    std::vector<MenuItemRow> items;
};

// Menus left to right, items top to bottom. Empty texts are placeholders that keep their place.
// The ampersands give File, Edit and Window their Alt mnemonics; they are not shown.
const MenuRow kMenus[] = {
    {"UntitledMenu3", "", {}},
    {"UntitledMenu2",
     "&File",
     {
         {"FileOpenTable", "Open Table\u2026", "Ctrl+O"},
         {"FileSaveTable", "Save Table", "Ctrl+S"},
         {"FileSaveTableAs", "Save Table As\u2026", "Ctrl+Shift+S"},
         {"FileImportScores", "Import Scores\u2026", "Ctrl+I"},
         {"FileOpenReaderStudy", "Open Reader Study\u2026", ""},
         {"UntitledMenu9", "-", ""},
         {"FilePrint", "Print", ""},
         {"FileQuit", "Quit", "Ctrl+Q", ItemClass::Quit},
         {"UntitledMenu8", "", ""},
     }},
    {"UntitledMenu0",
     "&Edit",
     {
         {"EditUndo", "Undo", "Ctrl+Z"},
         {"UntitledMenu1", "-", ""},
         {"EditCut", "Cut", "Ctrl+X"},
         {"EditCopy", "Copy", "Ctrl+C"},
         {"EditPaste", "Paste", "Ctrl+V"},
         {"EditClear", "", ""},
         {"UntitledMenu7", "", ""},
     }},
    {"WindowMenu",
     "&Window",
     {
         {"ControlMenuItem", "Control", ""},
         {"DescriptionMenuItem", "Description", ""},
         {"AboutMenuItem", "About Dalvira\u2026", ""},
         {"UntitledMenu6", "", ""},
         {"AboutROC", "About Dalvira", "", ItemClass::ApplicationMenu},
         {"UntitledMenu5", "", "", ItemClass::ApplicationMenu},
         {"WindowCompare", "Compare\u2026", "Ctrl+K"},
         {"DetailsMenuItem", "Details", "Ctrl+D"},
     }},
    {"UntitledMenu4", "", {}},
};

QAction* buildItem(const MenuItemRow& entry, QObject* parent) {
    auto* action = new QAction(QString::fromUtf8(entry.text), parent);
    action->setObjectName(entry.name);
    if (action->text() == "-") {
        // A separator with text is drawn as a section heading by some styles.
        action->setText({});
        action->setSeparator(true);
        return action;
    }
    action->setShortcut(QKeySequence(entry.shortcut));
    switch (entry.itemClass) {
    case ItemClass::Quit:
        action->setMenuRole(QAction::QuitRole);
        // Quit works from every window, dialogs without a bar included.
        action->setShortcutContext(Qt::ApplicationShortcut);
        break;
    case ItemClass::ApplicationMenu:
        action->setMenuRole(entry.name == QString("AboutROC") ? QAction::AboutRole
                                                              : QAction::ApplicationSpecificRole);
        break;
    case ItemClass::Plain:
        action->setMenuRole(QAction::NoRole);
        break;
    }
    // Only the quit item enables itself; the windows' enabling steps set the others.
    action->setEnabled(entry.itemClass == ItemClass::Quit);
    return action;
}

// The Window items and the window each one brings forward.
const struct {
    const char* item;
    WindowKind window;
} kWindowItems[] = {
    {"ControlMenuItem", WindowKind::Control},
    {"DescriptionMenuItem", WindowKind::Description},
    {"AboutMenuItem", WindowKind::About},
    {"AboutROC", WindowKind::About},
};

// The Edit items, each named as the editing slot it runs in a text field.
const struct {
    const char* item;
    const char* slot;
} kEditItems[] = {
    {"EditUndo", "undo"},
    {"EditCut", "cut"},
    {"EditCopy", "copy"},
    {"EditPaste", "paste"},
};

bool isTextField(const QObject* object) {
    return qobject_cast<const QLineEdit*>(object) || qobject_cast<const QTextEdit*>(object) ||
           qobject_cast<const QPlainTextEdit*>(object);
}

// Which editing commands apply to `field` as it stands.
struct EditState {
    bool undo = false, cut = false, copy = false, paste = false;
};

EditState editState(QWidget* field) {
    if (!field || !field->isEnabled() || !isTextField(field)) return {};
    bool readOnly = false, selection = false, undo = false, copyable = true;
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        readOnly = line->isReadOnly();
        selection = line->hasSelectedText();
        undo = line->isUndoAvailable();
        copyable = line->echoMode() == QLineEdit::Normal;
    } else if (auto* text = qobject_cast<QTextEdit*>(field)) {
        readOnly = text->isReadOnly();
        selection = text->textCursor().hasSelection();
        undo = text->document()->isUndoAvailable();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        readOnly = plain->isReadOnly();
        selection = plain->textCursor().hasSelection();
        undo = plain->document()->isUndoAvailable();
    }
    const bool clipboardText = !QApplication::clipboard()->text().isEmpty();
    return {undo && !readOnly, selection && copyable && !readOnly, selection && copyable,
            clipboardText && !readOnly};
}

bool applies(const EditState& state, const QString& item) {
    if (item == "EditUndo") return state.undo;
    if (item == "EditCut") return state.cut;
    if (item == "EditCopy") return state.copy;
    if (item == "EditPaste") return state.paste;
    return false;
}

} // namespace

bool MenuClient::handleMenuCommand(const QString& item) {
    const auto it = handlers_.find(item);
    return it != handlers_.end() && it->second();
}

void MenuClient::addMenuHandler(const QString& item, std::function<bool()> handler) {
    handlers_[item] = std::move(handler);
}

Menu::Menu(QObject* parent) : QObject(parent) {
    setObjectName("Menu");
    for (const MenuRow& entry : kMenus) {
        TopMenu top{entry.name, entry.text, {}};
        for (const MenuItemRow& itemSpec : entry.items) {
            QAction* action = buildItem(itemSpec, this);
            const QString name = action->objectName();
            if (itemSpec.itemClass == ItemClass::Quit)
                connect(action, &QAction::triggered, qApp, &QCoreApplication::quit,
                        Qt::QueuedConnection);
            else if (!action->isSeparator())
                connect(action, &QAction::triggered, this, [this, name] { dispatch(name); });
            top.items.push_back(action);
        }
        topMenus_.push_back(std::move(top));
    }
    // The Edit shortcuts act in whichever window has the focus, so their state follows it.
    connect(qApp, &QApplication::focusChanged, this, [this] { refreshEditItems(); });
    qApp->installEventFilter(this);
}

QAction* Menu::item(const QString& name) const {
    for (const TopMenu& top : topMenus_)
        for (QAction* action : top.items)
            if (action->objectName() == name) return action;
    return nullptr;
}

QMenuBar* Menu::installOn(QMainWindow* window, MenuClient* client) {
    auto* bar = new QMenuBar(window);
    bar->setObjectName("MenuBar");
    bar->setNativeMenuBar(false);
    for (const TopMenu& top : topMenus_) {
        auto* menu = new QMenu(top.text, bar);
        menu->setObjectName(top.name);
        menu->menuAction()->setObjectName(top.name);
        for (QAction* action : top.items)
            menu->addAction(action);
        QPointer<QMainWindow> owner(window);
        connect(menu, &QMenu::aboutToShow, this, [this, owner, client] {
            if (!owner) return;
            lastMenuWindow_ = owner;
            // File > Print prints the window in front: off unless that window turns it on.
            item("FilePrint")->setEnabled(false);
            client->Event_EnableMenuItems();
            refreshItems();
        });
        bar->addMenu(menu);
    }
    window->setMenuBar(bar);
    return bar;
}

void Menu::addSharedItem(const QString& item, std::function<bool()> enabled,
                         std::function<void()> action) {
    sharedItems_[item] = {std::move(enabled), std::move(action)};
    refreshSharedItems();
}

void Menu::refreshSharedItems() {
    for (const auto& [name, shared] : sharedItems_)
        if (QAction* action = item(name)) action->setEnabled(shared.enabled());
}

QWidget* Menu::frontWindow() const {
    // The active window is the front one; without a window manager nothing may be active,
    // and then the window whose menu was opened last is taken.
    QWidget* front = QApplication::activeWindow();
    if (!dynamic_cast<MenuClient*>(front)) front = lastMenuWindow_.data();
    return front;
}

void Menu::dispatch(const QString& item) {
    if (const auto it = sharedItems_.find(item); it != sharedItems_.end()) {
        it->second.action();
        return;
    }
    QWidget* front = frontWindow();
    if (auto* client = dynamic_cast<MenuClient*>(front); client && client->hasMenuHandler(item)) {
        client->handleMenuCommand(item);
        return;
    }
    // What no window handles does the same from every window.
    for (const auto& entry : kWindowItems)
        if (item == entry.item) {
            if (front && front == App()->existing(entry.window)) return;
            showInFront(App()->shared(entry.window));
            return;
        }
    if (item == "EditUndo" && runWindowUndo(front)) return;
    for (const auto& entry : kEditItems)
        if (item == entry.item && front) {
            QWidget* field = front->focusWidget();
            if (applies(editState(field), item)) QMetaObject::invokeMethod(field, entry.slot);
            return;
        }
}

void Menu::refreshItems() {
    refreshSharedItems();
    QWidget* front = frontWindow();
    if (!front) return;
    // A Window item does something everywhere but in the window it brings forward.
    for (const auto& entry : kWindowItems)
        item(entry.item)->setEnabled(front != App()->existing(entry.window));
    refreshEditItems();
}

void Menu::refreshEditItems() {
    QWidget* front = frontWindow();
    auto* client = dynamic_cast<MenuClient*>(front);
    if (!client) return;
    const EditState state = editState(front->focusWidget());
    for (const auto& entry : kEditItems)
        item(entry.item)
            ->setEnabled(client->hasMenuHandler(entry.item) || applies(state, entry.item));
    const QString windowUndo = client->windowUndoName();
    QAction* undo = item("EditUndo");
    undo->setText(windowUndo.isEmpty() ? tr("Undo") : tr("Undo %1").arg(windowUndo));
    if (!windowUndo.isEmpty()) undo->setEnabled(true);
}

bool Menu::runWindowUndo(QWidget* window) {
    auto* client = dynamic_cast<MenuClient*>(window);
    if (!client || client->windowUndoName().isEmpty()) return false;
    client->windowUndo();
    refreshEditItems();
    return true;
}

bool Menu::eventFilter(QObject* watched, QEvent* event) {
#ifndef Q_OS_MACOS
    // Alt with a letter is for menus; where it names none, it must not type the letter into
    // the field. (Ctrl+Alt is AltGr on some systems and types characters; macOS's Option key
    // types characters too.)
    if (event->type() == QEvent::KeyPress && isTextField(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::AltModifier) && !(key->modifiers() & Qt::ControlModifier) &&
            !key->text().isEmpty())
            return true;
    }
#endif
    // A focused field takes Ctrl+Z for itself before the menu's shortcut sees it; while its
    // window has a change of its own to take back, that comes first, as Edit > Undo says.
    if (event->type() == QEvent::KeyPress && isTextField(watched) &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo) &&
        runWindowUndo(static_cast<QWidget*>(watched)->window()))
        return true;
    return QObject::eventFilter(watched, event);
}

QAction* AboutROC() {
    return App()->menu().item("AboutROC");
}
QAction* AboutMenuItem() {
    return App()->menu().item("AboutMenuItem");
}
QAction* DescriptionMenuItem() {
    return App()->menu().item("DescriptionMenuItem");
}
QAction* ControlMenuItem() {
    return App()->menu().item("ControlMenuItem");
}
QAction* FilePrint() {
    return App()->menu().item("FilePrint");
}

} // namespace dalvira
