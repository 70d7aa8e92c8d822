#include "canvas.h"

#include <QPainter>

namespace dalvira::platform {

Canvas::Canvas(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void Canvas::setBackdrop(const QImage& picture) {
    backdrop_ = picture;
    display_ = {};
    update();
}

void Canvas::setDisplayPicture(const QImage& picture) {
    display_ = picture;
    update();
}

void Canvas::paintEvent(QPaintEvent*) {
    const QImage& shown = display_.isNull() ? backdrop_ : display_;
    if (shown.isNull()) return;
    QPainter painter(this);
    // Drawn at its own size in layout pixels, whatever the screen's scale.
    painter.drawImage(QRectF(QPointF(0, 0), shown.deviceIndependentSize()), shown);
}

} // namespace dalvira::platform
