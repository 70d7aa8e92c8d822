#pragma once

class QWidget;

// Moments of start-up written to the log under the category "dalvira.timing", which is off
// unless asked for (QT_LOGGING_RULES="dalvira.timing.debug=true"). bench/answer.sh reads them to
// time steps from inside the process, free of the delays of whatever drives it. Each line reads
// "dalvira.timing: <moment> <microseconds since 1970>", the clock `date +%s%6N` reads.
namespace dalvira::timing {

void note(const char* moment);

// Notes `moment` once, when the widget's next painting has reached the screen.
void noteNextPaint(QWidget* widget, const char* moment);

} // namespace dalvira::timing
