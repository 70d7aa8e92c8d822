#pragma once

#include "core/analysis_state.h"
#include "platform/services.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

namespace dalvira {

class Menu;

enum class WindowKind { Control, Graph, Caution, About, Description, Details, Compare };
inline constexpr std::size_t kWindowKinds = 7;

// Tells windows and menus that the analysis state was just replaced: a Calculate, successful
// or not, or a Clear.
class AnalysisEvents : public QObject {
    Q_OBJECT

signals:
    void changed();
};

// The application object as the windows see it: the analysis state as plain public members,
// the desktop services, the cached pictures, the one menu bar and the shared window instances.
// The application class derives from this and from QApplication.
class AppContext : public core::AnalysisState {
public:
    using WindowFactory = std::function<QWidget*()>;

    platform::Services services;
    // Set once the application has been asked to quit; windows closing then start nothing.
    bool quitting = false;

    // The one shared instance of a window class; creating it builds the window and shows it.
    // Null only for a kind no factory serves.
    QWidget* shared(WindowKind kind);
    // The instance when one exists, without creating it.
    QWidget* existing(WindowKind kind) const;
    void setWindowFactory(WindowKind kind, WindowFactory factory);

    // A picture by file name, loaded once and kept; missing files are looked for each time.
    QImage picture(const QString& fileName);
    // Forgets the kept pictures, as when the picture files are served from somewhere new.
    void forgetPictures() { pictures_ = {}; }

    Menu& menu() { return *menu_; }
    AnalysisEvents& analysisEvents() { return analysisEvents_; }

    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

protected:
    AppContext();
    virtual ~AppContext();
    void setMenu(Menu* menu) { menu_ = menu; }

private:
    std::array<QPointer<QWidget>, kWindowKinds> windows_;
    std::array<WindowFactory, kWindowKinds> factories_;
    platform::PictureCache pictures_;
    Menu* menu_ = nullptr;
    AnalysisEvents analysisEvents_;
};

// The one application object.
AppContext* App();

// Window helper: make a window visible, in front and active.
void showInFront(QWidget* window);

} // namespace dalvira
