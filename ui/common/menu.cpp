#include "menu.h"

#include "app_context.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace dalvira {
namespace {

enum class ItemClass { Plain, Quit, ApplicationMenu };

struct ItemSpec {
    const char* name;
    const char* text;
    const char* shortcut;
    ItemClass itemClass = ItemClass::Plain;
};

struct TopMenuSpec {
    const char* name;
    const char* text;
    std::vector<ItemSpec> items;
};

// Menus left to right, items top to bottom. Empty texts are placeholders that keep their place.
const TopMenuSpec kMenus[] = {
    {"UntitledMenu3", "", {}},
    {"UntitledMenu2",
     "File",
     {
         {"FileOpenTable", "Open Table\u2026", "Ctrl+O"},
         {"FileSaveTable", "Save Table\u2026", "Ctrl+S"},
         {"FileImportScores", "Import Scores\u2026", "Ctrl+I"},
         {"UntitledMenu9", "-", ""},
         {"FilePrint", "Print", ""},
         {"FileQuit", "Quit", "Ctrl+Q", ItemClass::Quit},
         {"UntitledMenu8", "", ""},
     }},
    {"UntitledMenu0",
     "Edit",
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
     "Window",
     {
         {"ControlMenuItem", "Control", ""},
         {"DescriptionMenuItem", "Description", ""},
         {"AboutMenuItem", "About Dalvira\u2026", ""},
         {"UntitledMenu6", "", ""},
         {"AboutROC", "About Dalvira", "", ItemClass::ApplicationMenu},
         {"UntitledMenu5", "", "", ItemClass::ApplicationMenu},
         {"DetailsMenuItem", "Details", "Ctrl+D"},
     }},
    {"UntitledMenu4", "", {}},
};

QAction* buildItem(const ItemSpec& entry, QObject* parent) {
    auto* action = new QAction(QString::fromUtf8(entry.text), parent);
    action->setObjectName(entry.name);
    if (action->text() == "-") {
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
    for (const TopMenuSpec& entry : kMenus) {
        TopMenu top{entry.name, entry.text, {}};
        for (const ItemSpec& itemSpec : entry.items) {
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
            client->Event_EnableMenuItems();
            refreshSharedItems();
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

void Menu::dispatch(const QString& item) {
    if (const auto it = sharedItems_.find(item); it != sharedItems_.end()) {
        it->second.action();
        return;
    }
    // The active window is the front one; without a window manager nothing may be active,
    // and then the window whose menu was opened last is taken.
    QWidget* front = QApplication::activeWindow();
    auto* client = dynamic_cast<MenuClient*>(front);
    if (!client) client = dynamic_cast<MenuClient*>(lastMenuWindow_.data());
    if (client) client->handleMenuCommand(item);
    // An unhandled command ends here: the application object installs no handlers.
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
