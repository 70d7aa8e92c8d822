#include "window_style.h"

#include "platform/drawing_surface.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>
#include <QWidget>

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

} // namespace dalvira
