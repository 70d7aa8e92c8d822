#include "app.h"

#include <QTimer>

int main(int argc, char** argv) {
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    dalvira::app application(argc, argv);
    // The first window opens once the event loop runs.
    QTimer::singleShot(0, &application, [&application] { application.openDefaultWindow(); });
    return application.exec();
}
