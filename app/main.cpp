#include "app.h"
#include "report_command.h"

#include <QTimer>

int main(int argc, char** argv) {
    if (const auto status = dalvira::reportFromArguments(argc, argv)) return *status;
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    dalvira::app application(argc, argv);
    // The first window opens once the event loop runs.
    QTimer::singleShot(0, &application, [&application] { application.openDefaultWindow(); });
    return application.exec();
}
