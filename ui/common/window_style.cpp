#include "window_style.h"

#include "platform/drawing_surface.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace dalvira {

QFont systemFont(int pixelSize, bool bold) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont fontNamed(const QString& family, int pixelSize) {
    QFont font = platform::fontForFamily(family);
    font.setPixelSize(pixelSize);
    return font;
}

QFont courierFont(int pixelSize) {
    return fontNamed("Courier", pixelSize);
}

void setWhiteBackground(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

void shrinkFontToFit(QWidget* label, const QString& text) {
    label->setFont(shrunkToFit(label->font(), text, label->width()));
}

QFont shrunkToFit(QFont font, const QString& text, int width) {
    const int available = width - 1;
    while (font.pixelSize() > 7 && QFontMetrics(font).horizontalAdvance(text) > available)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

void fitToScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen) return;
    // The frame is known only once the window is on screen; until then, room for a title bar
    // and borders as desktops usually draw them.
    const QRect room = screen->availableGeometry().marginsRemoved(QMargins(8, 40, 8, 8));
    window->ensurePolished();
    const QSize wanted = window->size().expandedTo(window->minimumSizeHint());
    window->resize(wanted.boundedTo(room.size()).expandedTo(window->minimumSize()));
    // Where the window manager places a window is its own affair; a place set beforehand is
    // kept on the screen.
    if (!window->testAttribute(Qt::WA_Moved)) return;
    const auto within = [](int at, int low, int high) { return std::max(low, std::min(at, high)); };
    window->move(within(window->x(), room.left(), room.right() + 1 - window->width()),
                 within(window->y(), room.top(), room.bottom() + 1 - window->height()));
}

void noteQuietly(QWidget* anchor, const QString& text) {
    // Just above the control, so that it covers nothing the user is looking at.
    const QPoint at = anchor->mapToGlobal(QPoint(0, -anchor->height()));
    QToolTip::showText(at, text, anchor, {}, kQuietNoteMs);
}

} // namespace dalvira
