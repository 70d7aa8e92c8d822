/*
 * Builds the real application over recording and scripted doubles and gives tests typed access to
 * them. recordingServices starts from the real Qt services and replaces each one that would face a
 * user. The accessors reach those doubles through App()->services by dynamic_cast, so they are
 * usable only once TestApp has built the Application. resetApplication puts windows, analysis
 * state and the doubles back to start-up values between tests. importMarkerScores drives the real
 * import menu item with a scripted dialog user.
 */
#include "test_app.h"

#include "ui/main/import_scores_dlg.h"

#include "core/stats/analysis_state.h"
#include "ui/common/app_context.h"
#include "ui/common/menu.h"
#include "ui/info/about_wnd.h"
#include "ui/main/control_wnd.h"

#include <QApplication>
#include <QFile>

namespace dalvira::test {

namespace {
platform::Services recordingServices() {
    // The source tree keeps the icon sizes in a folder of their own; a build copies them beside
    // the pictures.
    platform::Services services =
        platform::qtServices({DALVIRA_PICTURE_FOLDER, DALVIRA_PICTURE_FOLDER "/icons"});
    // Each service that would wait on a user or reach hardware is replaced, so no test blocks on a
    // real dialog, box or printer.
    services.messageBox = std::make_unique<RecordingMessageBox>();
    services.beep = std::make_unique<RecordingBeep>();
    services.clipboard = std::make_unique<RecordingClipboard>();
    services.saveDialog = std::make_unique<ScriptedSaveDialog>();
    services.printer = std::make_unique<ScriptedPrinter>();
    services.fileDialog = std::make_unique<ScriptedFileDialog>();
    services.unsavedQuestion = std::make_unique<ScriptedQuestion>();
    services.dialogRunner = std::make_unique<ScriptedDialogRunner>();
    return services;
}

// A print job that paints each page into an image. Pages wait in done_ until finish hands them to
// the printer's list, and only when no failure is scripted, so a failed job leaves no pages
// behind.
class ImageJob final : public platform::PrintJob {
public:
    // Keeps a reference to the printer's page list, which must outlive the job; the first page
    // starts at once, so painter() is usable right away.
    ImageJob(std::vector<QImage>& pages, std::optional<platform::PrintFailure> failure)
        : pages_(pages), failure_(std::move(failure)) {
        start();
    }
    QPainter& painter() override { return painter_; }
    bool newPage() override {
        // The painter is ended before the page is stored, so the stored image holds everything
        // drawn on it.
        painter_.end();
        done_.push_back(page_);
        start();
        return true;
    }
    std::optional<platform::PrintFailure> finish() override {
        painter_.end();
        done_.push_back(page_);
        if (failure_) return failure_;
        pages_.insert(pages_.end(), done_.begin(), done_.end());
        return std::nullopt;
    }

private:
    void start() {
        page_ = platform::newPicture(612, 792); // Letter at 72 dots per inch
        painter_.begin(&page_);
    }
    std::vector<QImage>& pages_;
    std::optional<platform::PrintFailure> failure_;
    std::vector<QImage> done_;
    QImage page_;
    QPainter painter_;
};
} // namespace

// Every call counts as a showing of the dialog, a cancelled one included; a cancel returns no job.
std::unique_ptr<platform::PrintJob> ScriptedPrinter::begin(QWidget*, const QString&) {
    ++shown;
    if (cancel) return nullptr;
    return std::make_unique<ImageJob>(pages, failure);
}

RecordingClipboard& clipboard() {
    return dynamic_cast<RecordingClipboard&>(*App()->services.clipboard);
}
ScriptedSaveDialog& saveDialog() {
    return dynamic_cast<ScriptedSaveDialog&>(*App()->services.saveDialog);
}
ScriptedPrinter& printer() {
    return dynamic_cast<ScriptedPrinter&>(*App()->services.printer);
}

TestApp::TestApp(int& argc, char** argv) {
    // Offscreen only when the run names no other platform; it is set before the Application is
    // created, because the platform is chosen then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<Application>(argc, argv, recordingServices());
}

ControlWnd* launchToMainWindow() {
    // Starts clean, then dismisses the splash with the click a user would give before the main
    // window is taken.
    resetApplication();
    static_cast<Application&>(*App()).openDefaultWindow();
    AboutWnd::shared()->Event_MouseDown();
    ControlWnd* main = ControlWnd::shared();
    // Only warns, so the test goes on and fails on its own checks.
    if (!QTest::qWaitForWindowActive(main)) qWarning("the main window never became active");
    return main;
}

ScriptedFileDialog& fileDialog() {
    return dynamic_cast<ScriptedFileDialog&>(*App()->services.fileDialog);
}
ScriptedQuestion& unsavedQuestion() {
    return dynamic_cast<ScriptedQuestion&>(*App()->services.unsavedQuestion);
}
ScriptedDialogRunner& dialogRunner() {
    return dynamic_cast<ScriptedDialogRunner&>(*App()->services.dialogRunner);
}

RecordingMessageBox& messages() {
    return dynamic_cast<RecordingMessageBox&>(*App()->services.messageBox);
}

RecordingBeep& beeps() {
    return dynamic_cast<RecordingBeep&>(*App()->services.beep);
}

void resetApplication() {
    // Deletes each listed window that exists, then runs the deferred deletions they queued, so
    // none outlives the reset.
    for (auto kind : {WindowKind::Figure, WindowKind::ReaderStudy, WindowKind::Compare,
                      WindowKind::Details, WindowKind::Graph, WindowKind::Caution,
                      WindowKind::Description, WindowKind::Control, WindowKind::About})
        delete App()->existing(kind);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    core::resetAnalysis(*App());
    App()->dirty.clear();
    App()->title.clear();
    App()->quitting = false;
    AboutWnd::setSplashMilliseconds(AboutWnd::kSplashMilliseconds);
    messages().texts.clear();
    messages().kinds.clear();
    messages().onShow = nullptr;
    beeps().count = 0;
    // Assigning an empty object puts every field of the double back to its initial value.
    clipboard() = {};
    saveDialog().next.reset();
    saveDialog().shown = 0;
    saveDialog().suggested.clear();
    printer().cancel = false;
    printer().failure.reset();
    printer().shown = 0;
    printer().pages.clear();
    fileDialog() = {};
    unsavedQuestion() = {};
    dialogRunner() = {};
}

bool importMarkerScores(const QString& path) {
    // Forty cases alternating status 0 and 1, each scored 0.05·i plus 0.4 when the status is 1. So
    // case 1 scores 0.45, case 38 scores 1.90 and case 39 scores 2.35.
    QByteArray text = "status,marker\n";
    for (int i = 0; i < 40; ++i)
        text += QByteArray(i % 2 ? "1," : "0,") +
                QByteArray::number(0.05 * i + (i % 2) * 0.4, 'f', 2) + "\n";
    QFile file(path);
    // A failed open or a short write returns false before any dialog is scripted.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) return false;
    file.close();
    // The file dialog answers with this path and the dialog runner with acceptImportWhenRead; the
    // menu item then runs the import as a click would.
    fileDialog().openPath = path;
    dialogRunner().user = acceptImportWhenRead;
    App()->menu().item("FileImportScores")->trigger();
    return true;
}

// Accepts only if the dialog finishes reading within qWaitFor's default timeout and finds at least
// one category; otherwise the dialog is declined.
bool acceptImportWhenRead(QDialog& dialog) {
    auto& import = static_cast<ImportScoresDlg&>(dialog);
    return QTest::qWaitFor([&] { return import.isReady(); }) &&
           import.categories().categories() > 0;
}

} // namespace dalvira::test
