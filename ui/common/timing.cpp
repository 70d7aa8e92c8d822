#include "timing.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace dalvira::timing {
namespace {

Q_LOGGING_CATEGORY(timingLog, "dalvira.timing", QtInfoMsg)

// Waits for the widget's next paint event; the note follows once that painting is done and
// flushed, on the next turn of the event loop.
class NextPaint : public QObject {
public:
    NextPaint(QWidget* widget, const char* moment) : QObject(widget), moment_(moment) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                note(moment_);
                deleteLater();
            });
        }
        return false;
    }

private:
    const char* moment_;
};

} // namespace

void note(const char* moment) {
    if (!timingLog().isDebugEnabled()) return;
    using namespace std::chrono;
    const auto now = duration_cast<microseconds>(system_clock::now().time_since_epoch());
    qCDebug(timingLog, "%s %lld", moment, static_cast<long long>(now.count()));
}

void noteNextPaint(QWidget* widget, const char* moment) {
    if (timingLog().isDebugEnabled()) new NextPaint(widget, moment);
}

} // namespace dalvira::timing
