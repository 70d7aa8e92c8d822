#include "drawing_surface.h"

#include "artwork.h"

#include <QApplication>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace dalvira::platform {

namespace {
bool isPixelExact(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    return device && device->devType() == QInternal::Image && device->devicePixelRatioF() == 1 &&
           painter.worldTransform().isIdentity();
}
} // namespace

PainterSurface::PainterSurface(QPainter& painter)
    : painter_(painter), pixelExact_(isPixelExact(painter)) {
    // Lines and pixels land exactly on the layout's pixels; text stays smooth.
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    painter_.setPen(QPen(Qt::black, pixelExact_ ? 0 : 1));
    painter_.setBrush(Qt::NoBrush);
    applyFont();
}

void PainterSurface::setColour(int red, int green, int blue) {
    painter_.setPen(QPen(QColor(red, green, blue), pixelExact_ ? 0 : 1));
}

void PainterSurface::setFontName(const QString& name) {
    fontName_ = name;
    applyFont();
}

void PainterSurface::setFontSize(int size) {
    fontSize_ = size;
    applyFont();
}

void PainterSurface::applyFont() {
    QFont font = fontName_.compare("system", Qt::CaseInsensitive) == 0 ? QApplication::font()
                                                                       : fontForFamily(fontName_);
    font.setPixelSize(fontSize_ > 0 ? fontSize_ : 1);
    painter_.setFont(font);
}

void PainterSurface::drawLine(int x1, int y1, int x2, int y2) {
    if (penWidth_ == 1 && penHeight_ == 1) {
        painter_.drawLine(x1, y1, x2, y2);
        return;
    }
    if (penWidth_ <= 0 || penHeight_ <= 0) return;
    const QColor colour = painter_.pen().color();
    // A level or upright line covers exactly the rectangle its pen sweeps, so one fill draws
    // the same pixels as stamping the pen at every step, and a printed page gets one shape
    // instead of hundreds.
    if (x1 == x2 || y1 == y2) {
        painter_.fillRect(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + penWidth_,
                          std::abs(y2 - y1) + penHeight_, colour);
        return;
    }
    // Bresenham's walk, stamping the pen rectangle at every step.
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    for (int x = x1, y = y1;;) {
        painter_.fillRect(x, y, penWidth_, penHeight_, colour);
        if (x == x2 && y == y2) break;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void PainterSurface::drawText(const QString& text, int x, int y) {
    painter_.drawText(QPoint(x, y), text);
}

void PainterSurface::drawPicture(const QImage& picture, int x, int y) {
    if (picture.isNull()) return;
    // One of the program's own pictures is drawn as the drawing it was made from where its
    // pixels would show: on a printed page (PDF stores pictures as lossy JPEG at their own
    // 72 ppi), in a vector drawing, and on a surface denser than the picture.
    const QString artworkName = picture.text(artwork::kTextKey);
    const QPaintEngine::Type engine = painter_.paintEngine()->type();
    const bool finer = engine == QPaintEngine::Pdf || engine == QPaintEngine::SVG ||
                       painter_.device()->devicePixelRatioF() > picture.devicePixelRatio();
    if (!artworkName.isEmpty() && finer && artwork::paint(painter_, artworkName, QPointF(x, y)))
        return;
    painter_.drawImage(QRect(QPoint(x, y), picture.size() / picture.devicePixelRatio()), picture);
}

void PainterSurface::fillRect(int left, int top, int width, int height) {
    painter_.fillRect(left, top, width, height, painter_.pen().color());
}

void PainterSurface::setPixel(int x, int y) {
    painter_.fillRect(x, y, 1, 1, painter_.pen().color());
}

QImage newPicture(int width, int height, qreal scale) {
    QImage picture(qRound(width * scale), qRound(height * scale), QImage::Format_RGB32);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::white);
    return picture;
}

QFont fontForFamily(const QString& family) {
    QFont font(family);
    const QString lower = family.toLower();
    if (lower.startsWith("courier"))
        font.setStyleHint(QFont::TypeWriter);
    else if (lower.startsWith("helv"))
        font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace dalvira::platform
