/*
 * Draws the program's seven fixed pictures with QPainter, looked up by file name in a table that
 * pairs each name with its layout size and drawing function. `paint` draws one onto a painter the
 * caller already holds, shifted to a given corner and clipped to the picture's size, so a printed
 * page or vector file gets real lines and text. `render` draws the same function into a white
 * image at an integer scale and tags it with its file name under `kTextKey`.
 * `PainterSurface::drawPicture` reads that tag to redraw the picture here on finer surfaces. Every
 * drawing function first paints its own area white and works in layout units from (0, 0).
 */
#include "artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace dalvira::platform::artwork {
namespace {

// The ink colour is used for frames and text; the curve colour is used for the ROC curve and
// accents, and again at alpha 40 for the fill under the curve.
const QColor kInk(0, 0, 110);
const QColor kCurve(200, 60, 40);

// The size is set in pixels, so text is measured in layout units whatever the resolution of the
// device.
QFont sans(int pixels, bool bold = false) {
    QFont font("DejaVu Sans");
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A small ROC plot: frame, chance diagonal and a bowed curve through a few operating points.
} // namespace

// The painter's state is saved and restored, so the caller's pen, brush and hints come back
// unchanged after the emblem is drawn.
void paintEmblem(QPainter& p, const QRectF& box, qreal line) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, line));
    p.setBrush(QColor(238, 242, 255));
    p.drawRoundedRect(box, box.width() * 0.08, box.width() * 0.08);
    // The plot is inset 16% on the left, 12% at the top, 10% on the right and 16% at the bottom;
    // for the title's 42-unit box at (6, 3) that gives x 12.72..43.8 and y 8.04..38.28.
    const QRectF plot = box.adjusted(box.width() * 0.16, box.height() * 0.12, -box.width() * 0.1,
                                     -box.height() * 0.16);
    // This maps a false and a true positive rate in 0..1 to the plot, with y flipped so rate 1 is
    // at the top: at(0.5, 0.5) is the plot's centre.
    const auto at = [&](qreal fpr, qreal tpr) {
        return QPointF(plot.left() + fpr * plot.width(), plot.bottom() - tpr * plot.height());
    };
    p.setPen(QPen(QColor(150, 150, 170), line * 0.6, Qt::DashLine));
    p.drawLine(at(0, 0), at(1, 1));
    p.setPen(QPen(kInk, line * 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawLine(at(0, 0), at(0, 1));
    p.drawLine(at(0, 0), at(1, 0));
    const QPointF points[] = {at(0, 0),       at(0.05, 0.45), at(0.15, 0.7),
                              at(0.35, 0.88), at(0.65, 0.97), at(1, 1)};
    QPainterPath curve(points[0]);
    for (const QPointF& point : points)
        curve.lineTo(point);
    // The curve is closed through the bottom-right corner back to the origin, so the translucent
    // fill covers the area under the curve and the dashed diagonal shows through it.
    QPainterPath area = curve;
    area.lineTo(at(1, 0));
    area.closeSubpath();
    p.fillPath(area, QColor(200, 60, 40, 40));
    p.setPen(QPen(kCurve, line * 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(curve);
    p.setBrush(kCurve);
    // Each operating point gets a filled dot whose radius is 1.3 line widths.
    for (const QPointF& point : points)
        p.drawEllipse(point, line * 1.3, line * 1.3);
    p.restore();
}

namespace {

void titleArtwork(QPainter& p) {
    // The coordinates below assume the 482 x 64 size that `kPieces` gives this picture, and they
    // must be changed together with it.
    p.fillRect(QRectF(0, 0, 482, 64), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintEmblem(p, QRectF(6, 3, 42, 42), 1.6);
    QFont name = sans(34, true);
    name.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(name);
    p.setPen(kInk);
    p.drawText(QRectF(58, 0, 190, 46), Qt::AlignLeft | Qt::AlignVCenter, "Dalvira");
    p.setPen(QPen(kCurve, 2));
    // This rule sits under the name, just above the band that starts at y 50.
    p.drawLine(QPointF(60, 42), QPointF(206, 42));
    p.setFont(sans(15));
    p.setPen(QColor(60, 60, 80));
    p.drawText(QRectF(214, 4, 262, 22), Qt::AlignRight | Qt::AlignVCenter,
               "ROC Analysis of Rated Data");
    p.setFont(sans(11));
    p.setPen(QColor(110, 110, 130));
    p.drawText(QRectF(214, 24, 262, 18), Qt::AlignRight | Qt::AlignVCenter,
               "area \u00b7 standard error \u00b7 z \u00b7 p \u00b7 curve");
    // The lowest band: a quiet rule, where the main window lays its credit line.
    QLinearGradient band(0, 48, 482, 48);
    // The band fades from pale blue at the left to white at the right, over the last 14 units.
    band.setColorAt(0, QColor(232, 236, 250));
    band.setColorAt(1, Qt::white);
    p.fillRect(QRectF(0, 50, 482, 14), band);
}

void emblem(QPainter& p) {
    p.fillRect(QRectF(0, 0, 135, 133), Qt::white);
    paintEmblem(p, QRectF(4, 3, 127, 127), 3);
}

void verticalCaption(QPainter& p) {
    p.fillRect(QRectF(0, 0, 20, 200), Qt::white);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Translating and then rotating by -90 maps the 200 x 20 text box onto the 20 x 200 picture,
    // so the caption reads from bottom to top.
    p.translate(0, 200);
    p.rotate(-90);
    p.setFont(sans(14));
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 0, 200, 20), Qt::AlignCenter, "True Positive Rate");
}

void horizontalCaption(QPainter& p) {
    p.fillRect(QRectF(0, 0, 185, 20), Qt::white);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(sans(14));
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 0, 185, 20), Qt::AlignCenter, "False Positive Rate");
}

void rocLogo(QPainter& p) {
    p.fillRect(QRectF(0, 0, 112, 42), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintEmblem(p, QRectF(1, 1, 40, 40), 1.4);
    p.setFont(sans(26, true));
    p.setPen(kInk);
    p.drawText(QRectF(46, 0, 66, 42), Qt::AlignLeft | Qt::AlignVCenter, "ROC");
}

void analysisLogo(QPainter& p) {
    p.fillRect(QRectF(0, 0, 110, 26), Qt::white);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(sans(20));
    p.setPen(kInk);
    p.drawText(QRectF(0, 0, 110, 26), Qt::AlignLeft | Qt::AlignVCenter, "Analysis");
}

void stopSign(QPainter& p) {
    p.fillRect(QRectF(0, 0, 38, 38), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QPolygonF octagon;
    // The vertices sit at 22.5° + 45°·i on radius 18 around (19, 19); the half-step offset makes
    // the flat sides face up, down, left and right.
    for (int i = 0; i < 8; ++i) {
        const double angle = (22.5 + 45 * i) * std::numbers::pi / 180;
        octagon << QPointF(19 + 18 * std::cos(angle), 19 + 18 * std::sin(angle));
    }
    // The octagon is drawn twice: first filled red with a white outline 1.5 wide, then a thin dark
    // red outline on top.
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor(196, 24, 24));
    p.drawPolygon(octagon);
    p.setPen(QPen(QColor(120, 0, 0), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(octagon);
    QFont font = sans(10, true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 38, 38), Qt::AlignCenter, "STOP");
}

// `paint` draws from (0, 0) in layout units and is expected to stay inside `size`.
struct Piece {
    const char* fileName;
    QSize size;
    void (*paint)(QPainter&);
};

// Each size must match its function's own white fill: `paint` clips to it and `render` sizes its
// image by it.
const Piece kPieces[] = {
    {"ROCtitle.png", {482, 64}, titleArtwork}, {"ROC2.png", {135, 133}, emblem},
    {"tpr.png", {20, 200}, verticalCaption},   {"fpr.png", {185, 20}, horizontalCaption},
    {"ROC.png", {112, 42}, rocLogo},           {"Analysis.png", {110, 26}, analysisLogo},
    {"Stop.png", {38, 38}, stopSign},
};

// This is a linear, case-sensitive exact match; it returns null for any other name.
const Piece* find(const QString& fileName) {
    for (const Piece& piece : kPieces)
        if (fileName == QLatin1String(piece.fileName)) return &piece;
    return nullptr;
}

} // namespace

QStringList fileNames() {
    QStringList names;
    for (const Piece& piece : kPieces)
        names << piece.fileName;
    return names;
}

bool paint(QPainter& painter, const QString& fileName, const QPointF& topLeft) {
    const Piece* piece = find(fileName);
    if (!piece) return false;
    // The translation and clip end at `restore`; IntersectClip keeps any clip the caller had
    // already set.
    painter.save();
    painter.translate(topLeft);
    painter.setClipRect(QRect(QPoint(0, 0), piece->size), Qt::IntersectClip);
    piece->paint(painter);
    painter.restore();
    return true;
}

// An unknown name gives a null image. The device pixel ratio equals `scale`, so the layout-unit
// drawing fills the image: ROC.png at scale 2 becomes 224 x 84 pixels.
QImage render(const QString& fileName, int scale) {
    const Piece* piece = find(fileName);
    if (!piece) return {};
    QImage image(piece->size * scale, QImage::Format_ARGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    {
        // The painter must end before the image is converted below, because it is still drawing on
        // it.
        QPainter painter(&image);
        piece->paint(painter);
    }
    // After the white fill, conversion to RGB32 drops the alpha channel.
    image = image.convertToFormat(QImage::Format_RGB32);
    image.setText(kTextKey, fileName);
    return image;
}

} // namespace dalvira::platform::artwork
