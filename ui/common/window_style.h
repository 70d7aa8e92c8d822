#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace dalvira {

// Layouts are designed in pixels, with font sizes in the same pixels, so the windows keep
// their proportions whatever the screen's dots per inch.
QFont systemFont(int pixelSize, bool bold = false);
QFont courierFont(int pixelSize);
QFont fontNamed(const QString& family, int pixelSize);

void setWhiteBackground(QWidget* widget);
void setTextColour(QWidget* widget, const QColor& colour);

// The layouts were drawn for narrower faces than some desktops have: a label whose text would
// not fit its width gets a smaller size of the same face, down to 7 pixels.
void shrinkFontToFit(QWidget* label, const QString& text);
// The same for a caption that is to go in a control `width` pixels wide.
QFont shrunkToFit(QFont font, const QString& text, int width);

// Before a window is first shown: makes it no larger than the available part of its screen,
// with room left for the frame the window manager adds, and puts it wholly on that part.
// A window that cannot shrink (a fixed size) is only moved.
void fitToScreen(QWidget* window);

// The quiet word every window gives after a command that shows nothing of itself, such as a
// copy: a brief note beside `anchor` that goes by itself, with nothing to dismiss.
void noteQuietly(QWidget* anchor, const QString& text);
inline constexpr int kQuietNoteMs = 2500;

} // namespace dalvira
