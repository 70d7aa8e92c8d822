#include "test_app.h"

#include "core/analysis_state.h"
#include "ui/common/app_context.h"

#include <QApplication>

namespace dalvira::test {

namespace {
platform::Services recordingServices() {
    platform::Services services = platform::qtServices(DALVIRA_PICTURE_FOLDER);
    services.messageBox = std::make_unique<RecordingMessageBox>();
    services.beep = std::make_unique<RecordingBeep>();
    return services;
}
} // namespace

TestApp::TestApp(int& argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<app>(argc, argv, recordingServices());
}

RecordingMessageBox& messages() {
    return dynamic_cast<RecordingMessageBox&>(*App()->services.messageBox);
}

RecordingBeep& beeps() {
    return dynamic_cast<RecordingBeep&>(*App()->services.beep);
}

void resetApplication() {
    for (auto kind : {WindowKind::Graph, WindowKind::Caution, WindowKind::Description,
                      WindowKind::Control, WindowKind::About})
        delete App()->existing(kind);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    core::resetAnalysis(*App());
    App()->dirty.clear();
    App()->quitting = false;
    messages().texts.clear();
    messages().onShow = nullptr;
    beeps().count = 0;
}

} // namespace dalvira::test
