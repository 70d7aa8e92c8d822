#pragma once

#include "app/application.h"
#include "recording_platform.h"

#include <QStringList>
#include <QTest>
#include <QWidget>

class QDialog;

#include <string>
#include <vector>

namespace dalvira::test {

// The real application object over recording doubles, on the offscreen platform unless the
// run asks for another, with the shipped pictures.
class TestApp {
public:
    TestApp(int& argc, char** argv);
    Application& application() { return *app_; }

private:
    std::unique_ptr<Application> app_;
};

RecordingMessageBox& messages();
RecordingBeep& beeps();
RecordingClipboard& clipboard();
ScriptedSaveDialog& saveDialog();
ScriptedPrinter& printer();
ScriptedFileDialog& fileDialog();
ScriptedQuestion& unsavedQuestion();
ScriptedDialogRunner& dialogRunner();

// The user of the Import Scores dialog who waits until the file has been read, then accepts.
bool acceptImportWhenRead(QDialog& dialog);

// Forty cases of one marker (status 0 or 1, scores to two decimals, the abnormal ones higher),
// written to `path` and imported through File > Import Scores and its dialog; false when the
// file cannot be written. The main window then shows their grouped table, not yet calculated.
bool importMarkerScores(const QString& path);

// Deletes every window without the quit that closing the main window asks for, and puts the
// analysis state back to start-up values, so each test starts from launch.
void resetApplication();

} // namespace dalvira::test

namespace dalvira {
class ControlWnd;
}

namespace dalvira::test {

// From launch as a user sees it: the splash, dismissed by a click, then the main window,
// active. Starts from resetApplication().
ControlWnd* launchToMainWindow();

// Texts from plain strings, as the worked examples hold their counts and answers.
inline QString qText(const std::string& text) {
    return QString::fromStdString(text);
}
inline QStringList qStrings(const std::vector<std::string>& texts) {
    QStringList list;
    for (const std::string& text : texts)
        list << QString::fromStdString(text);
    return list;
}

template <class T = QWidget> T* child(QWidget* window, const QString& name) {
    T* found = window->findChild<T*>(name);
    if (!found) qFatal("no control named %s", qPrintable(name));
    return found;
}

} // namespace dalvira::test

#define DALVIRA_TEST_MAIN(TestClass)                                                               \
    int main(int argc, char** argv) {                                                              \
        dalvira::test::TestApp testApp(argc, argv);                                                \
        TestClass tc;                                                                              \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

namespace dalvira::test {
inline Application& application() {
    return static_cast<Application&>(*App());
}
} // namespace dalvira::test
