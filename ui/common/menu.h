#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QMainWindow;
class QMenuBar;

namespace dalvira {

// A window that takes menu commands. Handlers are installed by item name when the window is
// built; a handler returns true when it dealt with the command. The enabling step runs
// whenever one of the window's menus is about to show.
class MenuClient {
public:
    virtual ~MenuClient() = default;
    virtual void Event_EnableMenuItems() {}
    // A change to the whole window (a table cleared or replaced) that Edit > Undo and Ctrl+Z
    // take back before any field's own undo, named as the menu item says it ("Clear" gives
    // "Undo Clear"); empty when there is none.
    virtual QString windowUndoName() const { return {}; }
    virtual void windowUndo() {}
    // Runs the handler installed for `item`; false when there is none or it declined.
    bool handleMenuCommand(const QString& item);
    bool hasMenuHandler(const QString& item) const { return handlers_.count(item) > 0; }

protected:
    void addMenuHandler(const QString& item, std::function<bool()> handler);

private:
    std::map<QString, std::function<bool()>> handlers_;
};

// The application's one menu bar: five menus whose items exist once and are shared by every
// window's bar, so enabling an item anywhere enables it everywhere. A command goes to the
// frontmost window's handler. Commands no window takes are the same everywhere: the Window
// items bring their window forward, and the Edit items edit the focused text field (Undo first
// takes back a change to the whole window, when the window has one pending).
class Menu : public QObject {
    Q_OBJECT

public:
    explicit Menu(QObject* parent = nullptr);

    // The item of that name, or null.
    QAction* item(const QString& name) const;

    // Gives `window` its own view of the bar, whose menus run `client`'s enabling step.
    QMenuBar* installOn(QMainWindow* window, MenuClient* client);

    // Sends the command of `item` to the frontmost window, as choosing it does.
    void dispatch(const QString& item);

    // An item every window treats alike: `enabled` decides its state whenever a menu shows or
    // refreshSharedItems() runs, and `action` runs whichever window is in front.
    void addSharedItem(const QString& item, std::function<bool()> enabled,
                       std::function<void()> action);
    void refreshSharedItems();
    // Sets the Window and Edit items for the frontmost window and its focused field.
    void refreshItems();

    struct TopMenu {
        QString name;
        QString text;
        std::vector<QAction*> items;
    };
    const std::vector<TopMenu>& topMenus() const { return topMenus_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* frontWindow() const;
    void refreshEditItems();
    // Takes back `window`'s own pending change, if it has one; true when it did.
    bool runWindowUndo(QWidget* window);
    std::vector<TopMenu> topMenus_;
    QPointer<QWidget> lastMenuWindow_;
    struct SharedItem {
        std::function<bool()> enabled;
        std::function<void()> action;
    };
    std::map<QString, SharedItem> sharedItems_;
};

// Items the windows enable, disable and look up by name.
QAction* AboutROC();
QAction* AboutMenuItem();
QAction* DescriptionMenuItem();
QAction* ControlMenuItem();
QAction* FilePrint();

} // namespace dalvira
