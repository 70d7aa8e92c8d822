#include "canvas.h"

#include <QPainter>

#include <utility>

namespace dalvira::platform {

Canvas::Canvas(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void Canvas::setBackdrop(const QImage& picture) {
    backdrop_ = picture;
    display_ = {};
    loadDisplay_ = {};
    update();
}

void Canvas::setDisplayPicture(const QImage& picture) {
    display_ = picture;
    loadDisplay_ = {};
    update();
}

void Canvas::setDisplayPicture(std::function<QImage()> load) {
    display_ = {};
    loadDisplay_ = std::move(load);
    update();
}

void Canvas::paintEvent(QPaintEvent*) {
    // The finer rendering only where the screen is finer than the layout.
    const bool dense = devicePixelRatioF() > 1;
    if (dense && loadDisplay_) display_ = std::exchange(loadDisplay_, {})();
    const bool fine = dense && !display_.isNull();
    const QImage& shown = fine ? display_ : backdrop_;
    if (shown.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn at its own size in layout pixels, whatever the screen's scale.
    painter.drawImage(QRectF(QPointF(0, 0), shown.deviceIndependentSize()), shown);
}

} // namespace dalvira::platform
