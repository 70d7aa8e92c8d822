#pragma once

#include "ui/common/app_context.h"

#include <QApplication>
#include <QIcon>

namespace dalvira {

// The one application object: the toolkit's application, carrying the analysis state, the
// desktop services, the menu bar and the shared windows.
class Application : public QApplication, public AppContext {
public:
    // Builds the object with the Qt services, its version data and the menu bar, and
    // registers how each window class is created.
    Application(int& argc, char** argv);
    // For tests: the same application over the given services.
    Application(int& argc, char** argv, platform::Services services);
    ~Application() override;

    // Opens the first window, the About window as a splash.
    void openDefaultWindow();
    // The table file to open in the main window once it comes up after the splash.
    void openTableAfterSplash(const QString& path) { pendingTable_ = path; }
    void openReaderStudy(const QString& path) override;

protected:
    bool event(QEvent* event) override;

private:
    QIcon smallIcon() const;
    void setUp(platform::Services services);

    QString pendingTable_;
};

} // namespace dalvira
