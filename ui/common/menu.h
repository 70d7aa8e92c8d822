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
    // Runs the handler installed for `item`; false when there is none or it declined.
    bool handleMenuCommand(const QString& item);

protected:
    void addMenuHandler(const QString& item, std::function<bool()> handler);

private:
    std::map<QString, std::function<bool()>> handlers_;
};

// The application's one menu bar: five menus whose items exist once and are shared by every
// window's bar, so enabling an item anywhere enables it everywhere. A command goes to the
// frontmost window's handler.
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

    struct TopMenu {
        QString name;
        QString text;
        std::vector<QAction*> items;
    };
    const std::vector<TopMenu>& topMenus() const { return topMenus_; }

private:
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
