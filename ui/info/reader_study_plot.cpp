#include "reader_study_plot.h"

#include "platform/drawing_surface.h"
#include "report_plot.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace dalvira {
namespace {

enum class Marker { Disc, Square, Triangle, Diamond, Circle, Cross };

// How each test is drawn, in order; tests past the last take the styles again. The colours
// stay apart for readers who see colour weakly, and the dashes and markers for those who do not
// see it at all (and on paper).
struct TestStyle {
    QRgb colour;
    QList<qreal> dashes; // in widths of a pooled curve's pen; empty for a solid line
    Marker marker;
};
const TestStyle kStyles[] = {
    {0xff000000, {}, Marker::Disc},         {0xff0072b2, {5, 3}, Marker::Square},
    {0xffd55e00, {1, 2}, Marker::Triangle}, {0xff009e73, {6, 2, 1, 2}, Marker::Diamond},
    {0xffcc79a7, {9, 3}, Marker::Circle},   {0xff8a6d00, {3, 3}, Marker::Cross},
};
constexpr int kTextSize = 12;
constexpr double kPooledWidth = 2, kReaderWidth = 0.8, kMarkerRadius = 3.5;
// A pooled curve with more points than this is marked at about kMarkedAlong points along it.
constexpr std::size_t kMostMarkedPoints = 30, kMarkedAlong = 8;

const TestStyle& styleOf(std::size_t test) {
    return kStyles[test % std::size(kStyles)];
}

QPen curvePen(const TestStyle& style, double width, int alpha = 255) {
    QColor colour(style.colour);
    colour.setAlpha(alpha);
    QPen pen(colour, width);
    pen.setCapStyle(Qt::FlatCap);
    // Qt counts dashes in pen widths: a thin reader's line keeps its test's dash lengths.
    if (!style.dashes.isEmpty()) {
        QList<qreal> dashes = style.dashes;
        for (qreal& d : dashes)
            d *= kPooledWidth / width;
        pen.setDashPattern(dashes);
    }
    return pen;
}

void drawMarker(QPainter& painter, const TestStyle& style, const QPointF& at) {
    const QColor colour(style.colour);
    const double r = kMarkerRadius;
    painter.setPen(QPen(colour, 1.5));
    painter.setBrush(colour);
    switch (style.marker) {
    case Marker::Disc:
        painter.drawEllipse(at, r, r);
        break;
    case Marker::Square:
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r));
        break;
    case Marker::Triangle:
        painter.drawPolygon(QPolygonF({at + QPointF(0, -r * 1.2), at + QPointF(r * 1.1, r * 0.8),
                                       at + QPointF(-r * 1.1, r * 0.8)}));
        break;
    case Marker::Diamond:
        painter.setBrush(Qt::white);
        painter.drawPolygon(QPolygonF({at + QPointF(0, -r * 1.3), at + QPointF(r * 1.3, 0),
                                       at + QPointF(0, r * 1.3), at + QPointF(-r * 1.3, 0)}));
        break;
    case Marker::Circle:
        painter.setBrush(Qt::white);
        painter.drawEllipse(at, r, r);
        break;
    case Marker::Cross:
        painter.drawLine(at + QPointF(-r, -r), at + QPointF(r, r));
        painter.drawLine(at + QPointF(-r, r), at + QPointF(r, -r));
        break;
    }
}

// The curve in the square, without points closer than half a pixel to the last one kept.
QPolygonF inSquare(const std::vector<core::RocPoint>& points, const QRectF& square) {
    QPolygonF line;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QPointF p(square.left() + points[i].fpr * square.width(),
                        square.bottom() - points[i].tpr * square.height());
        if (!line.isEmpty() && i + 1 < points.size() && std::abs(p.x() - line.back().x()) < 0.5 &&
            std::abs(p.y() - line.back().y()) < 0.5)
            continue;
        line << p;
    }
    return line;
}

void markCurve(QPainter& painter, const TestStyle& style, const QPolygonF& line,
               std::size_t points) {
    if (points <= kMostMarkedPoints) {
        for (const QPointF& p : line)
            drawMarker(painter, style, p);
        return;
    }
    // Marks spread along the curve, off its ends, which every curve shares.
    for (std::size_t k = 1; k <= kMarkedAlong; ++k)
        drawMarker(painter, style,
                   line[static_cast<int>(k * static_cast<std::size_t>(line.size() - 1) /
                                         (kMarkedAlong + 1))]);
}

// With one reader a test's pooled curve is that reader's own: there is nothing to pool and no
// thin curve to draw beside it.
bool pooled(const StudyPlotCurves& curves) {
    return std::any_of(curves.begin(), curves.end(),
                       [](const StudyPlotTest& test) { return test.readers.size() > 1; });
}

QString keyName(const QString& test, bool pooled) {
    bool number = false;
    test.toDouble(&number);
    return (number ? "Test " + test : test) + (pooled ? ", readers pooled" : "");
}

// The key, in the square's lower right where ROC curves leave the most room: a row for each
// test's pooled curve, and one for the readers' thin curves.
void drawKey(QPainter& painter, const QRectF& square, const StudyPlotCurves& curves,
             int textHeight) {
    const QFontMetrics metrics = painter.fontMetrics();
    constexpr double kSample = 36, kPad = 6;
    const double most = square.width() - kSample - 4 * kPad;
    QStringList names;
    for (const StudyPlotTest& test : curves)
        names << metrics.elidedText(keyName(test.name, pooled(curves)), Qt::ElideMiddle,
                                    static_cast<int>(most));
    if (pooled(curves)) names << "Each reader (thin)";
    double textWidth = 0;
    for (const QString& name : names)
        textWidth = std::max<double>(textWidth, metrics.horizontalAdvance(name));
    const auto rows = static_cast<double>(names.size());
    const QSizeF size(kSample + textWidth + 3 * kPad, rows * (textHeight + kPad) + kPad);
    const QRectF box(square.right() - size.width() - kPad, square.bottom() - size.height() - kPad,
                     size.width(), size.height());
    painter.setPen(QPen(QColor(kDiagonalColour), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(box);
    for (int k = 0; k < names.size(); ++k) {
        const double y = box.top() + kPad + k * (textHeight + kPad) + textHeight / 2.0;
        const QPointF from(box.left() + kPad, y), to(box.left() + kPad + kSample, y);
        if (k < static_cast<int>(curves.size())) {
            const TestStyle& style = styleOf(static_cast<std::size_t>(k));
            painter.setPen(curvePen(style, kPooledWidth));
            painter.drawLine(from, to);
            drawMarker(painter, style, (from + to) / 2);
        } else {
            painter.setPen(curvePen(styleOf(0), kReaderWidth));
            painter.drawLine(from, to);
        }
        painter.setPen(Qt::black);
        painter.drawText(QRectF(to.x() + kPad, y - textHeight / 2.0, textWidth + 1, textHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, names[k]);
    }
}

// Sizes in the plot's own units, so that screen, files and paper show the same picture.
QFont plotFont() {
    QFont font = platform::fontForFamily("Helvetica");
    font.setPixelSize(kTextSize);
    return font;
}

// The picture within `area`: the square as large as fits, with room on the left for the tick
// labels and the rotated title and below for both again, in the middle of the area.
struct Layout {
    QRect picture;
    QRectF square;
};
Layout layoutIn(const QRect& area, const QFontMetrics& metrics) {
    const int textHeight = metrics.height();
    const int left = metrics.horizontalAdvance(".8") + 2 * textHeight + 16;
    const int below = 2 * textHeight + 14;
    constexpr int kMargin = 12;
    const int side =
        std::max(40, std::min(area.width() - left - kMargin, area.height() - below - kMargin));
    const QRect picture(area.left() + (area.width() - (left + side + kMargin)) / 2,
                        area.top() + (area.height() - (kMargin + side + below)) / 2,
                        left + side + kMargin, kMargin + side + below);
    return {picture, QRectF(picture.left() + left, picture.top() + kMargin, side, side)};
}

} // namespace

void drawStudyPlot(QPainter& painter, const QRect& area, const StudyPlotCurves& curves) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(plotFont());
    const int textHeight = painter.fontMetrics().height();
    const auto [picture, square] = layoutIn(area, painter.fontMetrics());
    painter.fillRect(picture, Qt::white);
    drawRocAxes(painter, square, textHeight);
    painter.setBrush(Qt::NoBrush);
    // The readers first, so that the pooled curves lie over them.
    for (std::size_t t = 0; t < curves.size() && pooled(curves); ++t) {
        painter.setPen(curvePen(styleOf(t), kReaderWidth, 150));
        for (const auto& reader : curves[t].readers)
            painter.drawPolyline(inSquare(reader, square));
    }
    for (std::size_t t = 0; t < curves.size(); ++t) {
        const QPolygonF line = inSquare(curves[t].pooled, square);
        painter.setPen(curvePen(styleOf(t), kPooledWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line);
        markCurve(painter, styleOf(t), line, curves[t].pooled.size());
    }
    if (!curves.empty()) drawKey(painter, square, curves, textHeight);
    painter.restore();
}

platform::Figure studyPlotFigure(const StudyPlotCurves& curves, QSize size) {
    // Only the picture, without the room the area leaves around it.
    const QRect picture = layoutIn(QRect(QPoint(0, 0), size), QFontMetrics(plotFont())).picture;
    return {picture.size(), [curves, picture](QPainter& painter) {
                painter.translate(-picture.topLeft());
                drawStudyPlot(painter, picture, curves);
            }};
}

StudyPlot::StudyPlot(QWidget* parent) : QWidget(parent) {
    setObjectName("StudyPlot");
    setMinimumSize(280, 280);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void StudyPlot::setCurves(StudyPlotCurves curves) {
    curves_ = std::move(curves);
    update();
}

void StudyPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawStudyPlot(painter, rect(), curves_);
}

} // namespace dalvira
