#include "app.h"
#include "report_command.h"

#include <QTimer>

int main(int argc, char** argv) {
    if (const auto status = dalvira::reportFromArguments(argc, argv)) return *status;
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    dalvira::app application(argc, argv);
    // dalvira [TABLE]: Qt has taken its own options out of the arguments by now.
    if (const QStringList args = application.arguments(); args.size() > 1)
        application.openTableAfterSplash(args.at(1));
    // The first window opens once the event loop runs.
    QTimer::singleShot(0, &application, [&application] { application.openDefaultWindow(); });
    return application.exec();
}
