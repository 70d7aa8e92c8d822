/*
 * Draws ROC plots with QPainter: a report plot of one analysis (grouped cut-score points, an
 * optional binormal fit, an optional raw-score curve) and a comparison plot of two curves told
 * apart by dash and marker shape. Every drawing function paints into a rectangle it is given, so a
 * widget's paintEvent and a platform::Figure draw through the same code. Each maps a false and
 * true positive rate in the unit square to pixels with an `at` lambda that flips y, so a rate of 1
 * lands at the square's top. The Figure factories copy their data into the drawing lambda, and the
 * widgets keep their data and call update() whenever it is set.
 */
#include "report_plot.h"

#include "core/report/report_format.h"
#include "platform/drawing_surface.h"
#include "ui/common/widget_parts.h"

#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>

namespace dalvira {
namespace {

// Room around the unit square, in pixels: numbers and a title to the left and below.
constexpr int kLeftRoom = 46, kBottomRoom = 40, kTopRoom = 10, kRightRoom = 14;
// Pixel sizes of the tick numbers and the axis titles, sized to fit the fixed pixel room above.
constexpr int kNumberSize = 11, kTitleSize = 13;

// A fixed pixel size, not the widget's font, keeps the text in scale with kLeftRoom and
// kBottomRoom.
QFont plotFont(int pixels) {
    QFont font = platform::fontForFamily("Helvetica");
    font.setPixelSize(pixels);
    return font;
}

// Draws a black frame, ticks and labels at every fifth on both axes, then the two titles; the
// upright title is drawn in a frame moved 44 pixels left of the square's lower left and turned
// -90°, so its text rect runs up the square's height; save and restore undo that turn.
void drawAxes(QPainter& painter, const QRectF& square) {
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(square);
    painter.setFont(plotFont(kNumberSize));
    // step 2 gives value 0.4: the tick sits 40% along the bottom edge and 40% up the left edge,
    // both labelled ".4".
    for (int step = 0; step <= 5; ++step) {
        const double value = step / 5.0;
        const QString label = rocTickLabel(step);
        const double x = square.left() + value * square.width();
        const double y = square.bottom() - value * square.height();
        painter.drawLine(QPointF(x, square.bottom()), QPointF(x, square.bottom() + 4));
        painter.drawLine(QPointF(square.left() - 4, y), QPointF(square.left(), y));
        painter.drawText(QRectF(x - 20, square.bottom() + 5, 40, 14), Qt::AlignCenter, label);
        painter.drawText(QRectF(square.left() - 32, y - 7, 26, 14),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    }
    painter.setFont(plotFont(kTitleSize));
    painter.drawText(QRectF(square.left(), square.bottom() + 20, square.width(), 18),
                     Qt::AlignCenter, kAcrossTitle);
    painter.save();
    painter.translate(square.left() - 44, square.bottom());
    painter.rotate(-90);
    painter.drawText(QRectF(0, 0, square.height(), 18), Qt::AlignCenter, kUpTitle);
    painter.restore();
}

// The key, in the square's lower right, where a ROC curve above chance leaves room: the
// grouped points, the fitted curve and the raw scores' curve, those that are drawn.
void drawReportKey(QPainter& painter, const QRectF& square, bool fitted, bool ungrouped) {
    struct Entry {
        QRgb colour;
        bool points;
        const char* name;
    };
    std::vector<Entry> entries{{kEmpiricalColour, true, "Cut scores (grouped)"}};
    if (fitted) entries.push_back({kBinormalColour, false, "Binormal fit"});
    if (ungrouped) entries.push_back({kUngroupedColour, false, "Raw scores"});
    painter.setFont(plotFont(kNumberSize));
    const QFontMetrics metrics = painter.fontMetrics();
    const int line = metrics.height();
    constexpr int kSample = 22, kPad = 4;
    int textWidth = 0;
    for (const Entry& entry : entries)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(entry.name));
    const QSizeF size(kSample + textWidth + 3 * kPad,
                      static_cast<double>(entries.size()) * line + 2 * kPad);
    const QRectF box(square.right() - size.width() - kPad, square.bottom() - size.height() - kPad,
                     size.width(), size.height());
    painter.setPen(QPen(QColor(kDiagonalColour), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(box);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const Entry& entry = entries[k];
        // Row k is centred half a line below its top: the first at top + kPad + 0.5 line, the next
        // a full line further.
        const double y = box.top() + kPad + (static_cast<double>(k) + 0.5) * line;
        const QPointF from(box.left() + kPad, y), to(box.left() + kPad + kSample, y);
        // The grouped points show as a thin line with a dot, as on the plot; the curves as a line
        // of width 2.
        painter.setPen(QPen(QColor(entry.colour), entry.points ? 1 : 2));
        painter.drawLine(from, to);
        if (entry.points) {
            painter.setBrush(QColor(entry.colour));
            painter.drawEllipse((from + to) / 2, 3, 3);
        }
        painter.setPen(Qt::black);
        painter.drawText(QRectF(to.x() + kPad, y - line / 2.0, textWidth + 1, line),
                         Qt::AlignLeft | Qt::AlignVCenter, entry.name);
    }
}

} // namespace

// Ticks 1 to 4 read ".2" to ".8"; anything at or below 0 reads "0" and anything at or above 5
// reads "1".
QString rocTickLabel(int tick) {
    return tick <= 0 ? "0" : tick >= 5 ? "1" : QString(".%1").arg(tick * 2);
}

// The caption names the green raw-score curve only when that curve is drawn.
QString reportPlotCaption(bool ungrouped) {
    return ungrouped ? "Points: the cut scores. Blue: the binormal fit. Green: the raw scores, "
                       "before they were grouped."
                     : "Points: the cut scores. Blue: the binormal fit.";
}

// The square's side is the smaller of the width and height left after the rooms, never below 1; a
// 300 × 260 area leaves 240 across and 210 down, so the side is 210, anchored at the top left
// rather than centred.
QRectF reportPlotSquare(const QRect& area) {
    const int side = std::max(
        1, std::min(area.width() - kLeftRoom - kRightRoom, area.height() - kTopRoom - kBottomRoom));
    return QRectF(area.left() + kLeftRoom, area.top() + kTopRoom, side, side);
}

// Draws in layers: white ground, axes, chance diagonal, fit, raw curve, then the points, with the
// key last so it covers whatever lies under it; save and restore keep the render hints and pens
// from leaking into the caller's painter.
void drawReportPlot(QPainter& painter, const QRect& area, const core::AnalysisReport& report,
                    const CurvePoints& ungrouped) {
    painter.save();
    painter.fillRect(area, Qt::white);
    const QRectF square = reportPlotSquare(area);
    const auto at = [&](double fpr, double tpr) {
        return QPointF(square.left() + fpr * square.width(),
                       square.bottom() - tpr * square.height());
    };
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    drawAxes(painter, square);
    painter.setPen(QPen(QColor(kDiagonalColour), 1));
    painter.drawLine(at(0, 0), at(1, 1));

    if (const auto& fit = report.binormal.fit) {
        QPainterPath curve(at(0, 0));
        constexpr int kSteps = 200;
        for (int i = 1; i <= kSteps; ++i) {
            // Denser near the ends, where the curve bends most.
            const double u = static_cast<double>(i) / kSteps;
            // The smoothstep u²(3 − 2u) moves slowly near both ends: u = 0.05 gives 0.00725, u =
            // 0.5 gives 0.5; the last step forces a rate of 1 so the curve ends exactly at the top
            // right corner.
            const double fpr = u * u * (3 - 2 * u);
            curve.lineTo(at(fpr, i == kSteps ? 1.0 : fit->tprAt(fpr)));
        }
        painter.setPen(QPen(QColor(kBinormalColour), 2));
        painter.drawPath(curve);
    }

    if (!ungrouped.empty()) {
        QPolygonF curve;
        // The raw-score points are joined in the order given, with no thinning.
        for (const auto& [fpr, tpr] : ungrouped)
            curve << at(fpr, tpr);
        painter.setPen(QPen(QColor(kUngroupedColour), 1.5));
        painter.drawPolyline(curve);
    }

    // Operating points from the strictest cut score to the most lenient, from (0, 0).
    if (!report.cutScores.empty()) {
        QPolygonF points{at(0, 0)};
        for (auto row = report.cutScores.rbegin(); row != report.cutScores.rend(); ++row)
            points << at(1 - row->specificity, row->sensitivity);
        painter.setPen(QPen(QColor(kEmpiricalColour), 1));
        painter.drawPolyline(points);
        painter.setBrush(QColor(kEmpiricalColour));
        for (const QPointF& p : points)
            painter.drawEllipse(p, 3, 3);
        // The key is drawn only when there are cut scores; a fit or raw curve alone gets no key.
        drawReportKey(painter, square, report.binormal.fit.has_value(), !ungrouped.empty());
    }
    painter.restore();
}

platform::Figure reportPlotFigure(const core::AnalysisReport& report, int side,
                                  const CurvePoints& ungrouped) {
    // The report and raw points are captured by value, so the figure still draws the same picture
    // after the caller's copies change.
    return {{side, side}, [report, side, ungrouped](QPainter& painter) {
                drawReportPlot(painter, QRect(0, 0, side, side), report, ungrouped);
            }};
}

ReportPlot::ReportPlot(QWidget* parent) : QWidget(parent) {
    setObjectName("DetailsPlot");
    setMinimumSize(220, 220);
    // Height-for-width lets the layout give the square plot a height to match its width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ReportPlot::setReport(const core::AnalysisReport& report) {
    report_ = report;
    update();
}

void ReportPlot::setUngrouped(CurvePoints points) {
    ungrouped_ = std::move(points);
    update();
}

void ReportPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The area is a side × side square centred across the widget at its top, and reportPlotSquare
    // then sets the room for labels inside it.
    drawReportPlot(painter, QRect((width() - side()) / 2, 0, side(), side()), report_, ungrouped_);
}

namespace {

// Curves with more points than this are drawn as lines alone: markers would only blur them.
constexpr std::size_t kMostMarkedPoints = 30;

// Both curves share one colour; the second is dashed so the two can be told apart without colour.
// Qt counts dash lengths in pen widths, so {5, 3} at width 2 gives 10-pixel dashes and 6-pixel
// gaps; flat caps keep the dashes at that length.
QPen curvePen(std::size_t index) {
    QPen pen(QColor(kEmpiricalColour), 2);
    pen.setCapStyle(Qt::FlatCap);
    // Dashes long enough to read as dashes at any size the plot is drawn.
    if (index == 1) pen.setDashPattern({5, 3});
    return pen;
}

// The first curve is marked with filled circles, every other with open white squares 7 pixels
// wide.
void drawMarker(QPainter& painter, std::size_t index, const QPointF& at) {
    painter.setPen(QPen(QColor(kEmpiricalColour), 1.5));
    if (index == 0) {
        painter.setBrush(QColor(kEmpiricalColour));
        painter.drawEllipse(at, 3.5, 3.5);
    } else {
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(at.x() - 3.5, at.y() - 3.5, 7, 7));
    }
}

// Points closer than half a pixel to the last one kept add nothing but drawing time.
QPolygonF onScreen(const std::vector<core::RocPoint>& points,
                   const std::function<QPointF(double, double)>& at) {
    // The first and last points are always kept, so the line reaches its end even when the points
    // before it are dropped; e.g. pixel x 10.0, 10.3, 10.6 at one height keeps 10.0, drops 10.3
    // (0.3 off), keeps 10.6.
    QPolygonF line;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QPointF p = at(points[i].fpr, points[i].tpr);
        const bool last = i + 1 == points.size();
        if (!line.isEmpty() && !last && std::abs(p.x() - line.back().x()) < 0.5 &&
            std::abs(p.y() - line.back().y()) < 0.5)
            continue;
        line << p;
    }
    return line;
}

} // namespace

// Unlike drawAxes, the frame, diagonal and ticks are grey and the text height comes from the
// caller's font, so the spacing scales with that font.
void drawRocAxes(QPainter& painter, const QRectF& square, int textHeight, const QString& across,
                 const QString& up) {
    painter.setPen(QPen(QColor(kDiagonalColour), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(square);
    painter.drawLine(square.bottomLeft(), square.topRight());
    const QFontMetrics metrics = painter.fontMetrics();
    for (int tick = 0; tick <= 5; ++tick) {
        const QString label = rocTickLabel(tick);
        const double x = square.left() + tick * square.width() / 5;
        const double y = square.bottom() - tick * square.height() / 5;
        painter.setPen(QPen(QColor(kDiagonalColour), 1));
        painter.drawLine(QPointF(x, square.bottom()), QPointF(x, square.bottom() + 4));
        painter.drawLine(QPointF(square.left() - 4, y), QPointF(square.left(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(x - 20, square.bottom() + 5, 40, textHeight), Qt::AlignCenter,
                         label);
        painter.drawText(QRectF(square.left() - 48, y - textHeight / 2.0, 42, textHeight),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    }
    painter.drawText(
        QRectF(square.left(), square.bottom() + 5 + textHeight, square.width(), textHeight + 4),
        Qt::AlignCenter, across);
    painter.save();
    // The title's left edge sits past the widest tick label ".8", a 10-pixel gap and one text
    // height; the rect at -height/2 centres the rotated text on the square's middle.
    painter.translate(square.left() - 10 - metrics.horizontalAdvance(".8") - textHeight,
                      square.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-square.height() / 2, 0, square.height(), textHeight + 2),
                     Qt::AlignCenter, up);
    painter.restore();
}

namespace {

// The key, in the square's lower right where ROC curves leave the most room.
void drawKey(QPainter& painter, const QRectF& square, const PlotCurves& curves, int textHeight) {
    const QFontMetrics metrics = painter.fontMetrics();
    constexpr double kSample = 36, kPad = 6;
    // The widest a name may be: the square's width less the sample line and four pads; a 300-pixel
    // square leaves 300 − 36 − 24 = 240.
    const double most = square.width() - kSample - 4 * kPad;
    double textWidth = 0;
    QStringList names;
    for (const PlotCurve& curve : curves) {
        // The area stays whole; a long name gives way to it.
        const QString area =
            curve.area ? QString(", area %1").arg(text(core::readable(*curve.area))) : QString();
        names << metrics.elidedText(curve.name, Qt::ElideMiddle,
                                    static_cast<int>(most) - metrics.horizontalAdvance(area)) +
                     area;
        textWidth = std::max<double>(textWidth, metrics.horizontalAdvance(names.back()));
    }
    // The box is made two rows high, whatever the number of names.
    const QSizeF size(kSample + textWidth + 3 * kPad, 2 * (textHeight + kPad) + kPad);
    const QRectF box(square.right() - size.width() - kPad, square.bottom() - size.height() - kPad,
                     size.width(), size.height());
    painter.setPen(QPen(QColor(kDiagonalColour), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(box);
    for (std::size_t k = 0; k < curves.size(); ++k) {
        // Row k starts kPad plus k rows of textHeight + kPad below the box's top, centred in its
        // text height.
        const double y = box.top() + kPad + k * (textHeight + kPad) + textHeight / 2.0;
        const QPointF from(box.left() + kPad, y), to(box.left() + kPad + kSample, y);
        painter.setPen(curvePen(k));
        painter.drawLine(from, to);
        // A sample gets a marker only when its curve does, so the key matches the plot.
        if (curves[k].points.size() <= kMostMarkedPoints) drawMarker(painter, k, (from + to) / 2);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(to.x() + kPad, y - textHeight / 2.0, textWidth + 1, textHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, names[static_cast<int>(k)]);
    }
}

} // namespace

// Room is set from the font: with a 16-pixel line and a 12-pixel ".8", left = 60 and below = 46; a
// 500 × 400 area gives side min(428, 342) = 342, never below 40, and the 414-pixel-wide picture
// starts (500 − 414) / 2 = 43 pixels in.
void drawComparisonPlot(QPainter& painter, const QRect& area, const PlotCurves& curves,
                        const QFont& font) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(font);
    const int textHeight = painter.fontMetrics().height();
    // Room on the left for the tick labels and the rotated title, below for both again; the
    // whole picture in the middle of the area, on white.
    const int left = painter.fontMetrics().horizontalAdvance(".8") + 2 * textHeight + 16;
    const int below = 2 * textHeight + 14;
    constexpr int kMargin = 12;
    const int side =
        std::max(40, std::min(area.width() - left - kMargin, area.height() - below - kMargin));
    const QRect picture(area.left() + (area.width() - (left + side + kMargin)) / 2,
                        area.top() + (area.height() - (kMargin + side + below)) / 2,
                        left + side + kMargin, kMargin + side + below);
    painter.fillRect(picture, Qt::white);
    const QRectF square(picture.left() + left, picture.top() + kMargin, side, side);
    const auto at = [&](double fpr, double tpr) {
        return QPointF(square.left() + fpr * square.width(),
                       square.bottom() - tpr * square.height());
    };
    drawRocAxes(painter, square, textHeight);
    for (std::size_t k = 0; k < curves.size(); ++k) {
        // An empty curve gets no line, no markers and, through k, still keeps its pen and marker
        // style for the other curve.
        if (curves[k].points.empty()) continue;
        // Markers go on the thinned points only, so points dropped for lying within half a pixel
        // get none.
        const QPolygonF line = onScreen(curves[k].points, at);
        painter.setPen(curvePen(k));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line);
        if (curves[k].points.size() <= kMostMarkedPoints)
            for (const QPointF& p : line)
                drawMarker(painter, k, p);
    }
    // Indexes the first two curves, so curves needs at least two entries; the key is drawn if
    // either has points.
    if (!curves[0].points.empty() || !curves[1].points.empty())
        drawKey(painter, square, curves, textHeight);
    painter.restore();
}

ComparisonPlot::ComparisonPlot(QWidget* parent) : QWidget(parent) {
    setObjectName("ComparePlot");
    setMinimumSize(260, 260);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ComparisonPlot::setCurves(PlotCurves curves) {
    curves_ = std::move(curves);
    update();
}

platform::Figure comparisonPlotFigure(const PlotCurves& curves, QSize size, const QFont& font) {
    // The curves, size and font are copied into the lambda so the figure draws apart from the
    // widget.
    return {size, [curves, size, font](QPainter& painter) {
                drawComparisonPlot(painter, QRect(QPoint(0, 0), size), curves, font);
            }};
}

QFont ComparisonPlot::plotFont() const {
    QFont text = font();
    // QFontInfo gives the pixel size the font resolves to on screen; fixing it as a pixel size
    // makes a saved figure's text as tall, in pixels, as on screen.
    text.setPixelSize(QFontInfo(text).pixelSize());
    return text;
}

platform::Figure ComparisonPlot::figure() const {
    // The figure has the widget's current size and font, so it matches what is shown.
    return comparisonPlotFigure(curves_, size(), plotFont());
}

void ComparisonPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawComparisonPlot(painter, rect(), curves_, plotFont());
}

} // namespace dalvira
