#include "canvas.h"

#include <QPainter>

namespace dalvira::platform {

Canvas::Canvas(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void Canvas::setBackdrop(const QImage& picture) {
    backdrop_ = picture;
    update();
}

void Canvas::paintEvent(QPaintEvent*) {
    if (backdrop_.isNull()) return;
    QPainter painter(this);
    // Drawn at its own size in layout pixels, whatever the screen's scale.
    painter.drawImage(QRect(QPoint(0, 0), backdrop_.size() / backdrop_.devicePixelRatio()),
                      backdrop_);
}

} // namespace dalvira::platform
