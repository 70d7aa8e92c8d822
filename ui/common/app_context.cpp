/*
 * Tracks the one application object for App() and builds each shared window on first request from
 * the factory registered for its kind.
 */
#include "app_context.h"

namespace dalvira {
namespace {
AppContext* theApp = nullptr;
}

AppContext::AppContext() {
    theApp = this;
}

AppContext::~AppContext() {
    // Clears only if no later AppContext took its place.
    if (theApp == this) theApp = nullptr;
}

AppContext* App() {
    return theApp;
}

QWidget* AppContext::shared(WindowKind kind) {
    const auto i = static_cast<std::size_t>(kind);
    // A deleted window reads as null through its QPointer, so the next call builds a fresh one.
    if (!windows_[i] && factories_[i]) windows_[i] = factories_[i]();
    return windows_[i];
}

QWidget* AppContext::existing(WindowKind kind) const {
    return windows_[static_cast<std::size_t>(kind)];
}

void AppContext::setWindowFactory(WindowKind kind, WindowFactory factory) {
    factories_[static_cast<std::size_t>(kind)] = std::move(factory);
}

QImage AppContext::picture(const QString& fileName) {
    return pictures_.get(services.pictureFiles.get(), fileName);
}

void showInFront(QWidget* window) {
    if (!window) return;
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace dalvira
