/*
 * Turns an analysis into MarkerFigure data and paints it. tableFigure and scoresFigure build the
 * curve, band, best point and key entries. layOut measures the fonts to place the title, the
 * square plot and the key within a given room, and drawMarkerFigure paints into that layout.
 * markerFigureSize and markerFigureFile run the same layout, so a saved or copied figure matches
 * the screen. MarkerPlot holds one figure and repaints it into its own rectangle.
 */
#include "marker_plot.h"

#include "core/report/report_format.h"
#include "report_plot.h"
#include "ui/common/widget_parts.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace dalvira {
namespace {

QString readable(double value) {
    return text(core::readable(value));
}

// The area with the interval the report leads with: DeLong's on the logit scale, which stays
// within 0 to 1, else the Wald intervals, else none.
QString areaText(const QString& word, double area, const std::optional<core::Interval>& logit,
                 const std::optional<core::Interval>& deLong,
                 const std::optional<core::Interval>& hanleyMcNeil) {
    const QString value = word + " " + readable(area) + ", 95% CI ";
    const auto interval = [](const core::Interval& ci) { return text(core::readable(ci)); };
    if (logit) return value + interval(*logit) + " (DeLong, logit)";
    if (deLong) return value + interval(*deLong) + " (DeLong, Wald)";
    if (hanleyMcNeil) return value + interval(*hanleyMcNeil) + " (Hanley-McNeil, Wald)";
    return value + "not defined (the SE is 0)";
}

// The band entry appears only for a non-empty band, and Chance always comes last; setScoresBand
// relies on Chance to place a later band before it.
std::vector<KeyEntry> bandAndChance(const core::CurveBand& band) {
    std::vector<KeyEntry> key;
    if (!band.empty()) key.push_back({KeyEntry::Mark::Band, "95% band", text(band.method)});
    key.push_back({KeyEntry::Mark::Chance, "Chance", {}});
    return key;
}

QFont titleFont(QFont font) {
    font.setBold(true);
    // The title is bold at 1.25 times the pixel size, rounded and at least 1; for example, 13 px
    // becomes 16 px.
    font.setPixelSize(std::max(1, qRound(font.pixelSize() * 1.25)));
    return font;
}

// Where everything goes in a figure of a given size, from the fonts' measures.
struct Layout {
    QSizeF size;
    // The plot's square, with (0, 0) at its bottom left and (1, 1) at its top right.
    QRectF square;
    QRectF title;
    // The y at which the first key line starts.
    double keyTop = 0;
    double line = 0; // the height of a line of text
    double pad = 0;
    double sample = 0; // the width of a key's mark
    // The key's lines, each with the entry it starts (or -1 for a second line).
    std::vector<std::pair<int, QString>> keyLines;
};

Layout layOut(const MarkerFigure& figure, QSizeF room, const QFontMetricsF& metrics,
              const QFontMetricsF& titleMetrics) {
    Layout l;
    l.line = std::ceil(metrics.height());
    l.pad = std::round(l.line * 0.6);
    l.sample = 2 * l.line;
    // The rotated axis title and the numbers beside the ticks, as drawRocAxes sets them.
    const double left = l.pad + l.line + 12 + metrics.horizontalAdvance(".8");
    const double right = l.pad + metrics.horizontalAdvance("1") / 2;
    const double below = 5 + 2 * l.line + 6;
    // The key's lines for a figure `width` across, and the widest of them.
    const auto keyLines = [&](double width) {
        // Key text starts after pad, mark and pad, and keeps 2 pads spare, so a width of 400 with
        // pad 10 and sample 32 leaves 338.
        const double textRoom = width - 3 * l.pad - l.sample;
        std::vector<std::pair<int, QString>> lines;
        double widest = 0;
        for (std::size_t k = 0; k < figure.key.size(); ++k) {
            const KeyEntry& entry = figure.key[k];
            const QString whole =
                entry.numbers.isEmpty() ? entry.name : entry.name + ": " + entry.numbers;
            // An entry that fits goes on one line; otherwise the numbers go on a second line
            // tagged -1, which gets no mark.
            if (metrics.horizontalAdvance(whole) <= textRoom) {
                lines.push_back({static_cast<int>(k), whole});
            } else {
                lines.push_back({static_cast<int>(k), entry.name + ":"});
                lines.push_back({-1, entry.numbers});
            }
        }
        for (const auto& line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line.second));
        // The width needed, with the same margins added back to the widest line.
        return std::pair(lines, widest + 3 * l.pad + l.sample);
    };
    const auto arrange = [&](double side) {
        // As wide as the plot, or as the key's numbers need where the plot is held small by
        // the height; the plot then stands in the middle.
        double width = left + side + right;
        auto [lines, needed] = keyLines(width);
        // The figure widens only up to the room's width, never narrows, and the lines are split
        // again because more may now fit on one line.
        if (needed > width) {
            width = std::max(width, std::min<double>(room.width(), std::ceil(needed)));
            lines = keyLines(width).first;
        }
        const double textRoom = width - 3 * l.pad - l.sample;
        for (auto& line : lines)
            line.second = metrics.elidedText(line.second, Qt::ElideRight, textRoom);
        const double inner = width - 2 * l.pad;
        double top = l.pad;
        l.title = {};
        if (!figure.title.isEmpty()) {
            // The title's height is measured by wrapping it in the inner width inside a box tall
            // enough never to clip it.
            const double height =
                titleMetrics
                    .boundingRect(QRectF(0, 0, inner, 1e6), Qt::TextWordWrap | Qt::AlignHCenter,
                                  figure.title)
                    .height();
            l.title = QRectF(l.pad, top, inner, std::ceil(height));
            top += l.title.height() + l.pad / 2;
        }
        // When the key has widened the figure, the square is centred; floor keeps the offset on a
        // whole pixel.
        l.square = QRectF(left + std::floor((width - (left + side + right)) / 2), top, side, side);
        l.keyTop = top + side + below;
        l.keyLines = std::move(lines);
        l.size = QSizeF(width, l.keyTop + static_cast<double>(l.keyLines.size()) * l.line + l.pad);
    };
    // The first try fills the room's width, with a side of at least 60.
    double side = std::max(60.0, std::floor(room.width() - left - right));
    // Up to four passes shrink the side by the height overflow; for example, height 700 in a room
    // 600 tall cuts the side by 100. The title and key may wrap again at the new width, which is
    // why the pass repeats. The result can still overflow after the last pass or at the 60
    // minimum.
    for (int pass = 0; pass < 4; ++pass) {
        arrange(side);
        if (l.size.height() <= room.height() + 0.01) break;
        side = std::max(60.0, std::floor(side - (l.size.height() - room.height())));
    }
    return l;
}

// Each mark fills the span from `from` to `to`, except Best, which uses only the middle point.
void drawMark(QPainter& painter, KeyEntry::Mark mark, const QPointF& from, const QPointF& to) {
    const QPointF middle = (from + to) / 2;
    painter.setBrush(Qt::NoBrush);
    switch (mark) {
    case KeyEntry::Mark::Points:
        painter.setPen(QPen(QColor(kEmpiricalColour), 1.5));
        painter.drawLine(from, to);
        painter.setBrush(QColor(kEmpiricalColour));
        painter.drawEllipse(middle, 3, 3);
        break;
    case KeyEntry::Mark::Line:
        painter.setPen(QPen(QColor(kEmpiricalColour), 2));
        painter.drawLine(from, to);
        break;
    case KeyEntry::Mark::Fit:
        painter.setPen(QPen(QColor(kBinormalColour), 2));
        painter.drawLine(from, to);
        break;
    case KeyEntry::Mark::Band:
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(kBandColour));
        // A bar 10 high, centred on the key line.
        painter.drawRect(QRectF(from.x(), from.y() - 5, to.x() - from.x(), 10));
        break;
    case KeyEntry::Mark::Best: {
        painter.setPen(QPen(QColor(kBestColour), 2));
        painter.setBrush(Qt::white);
        const double r = 5;
        painter.drawPolygon(QPolygonF{middle + QPointF(0, -r), middle + QPointF(r, 0),
                                      middle + QPointF(0, r), middle + QPointF(-r, 0)});
        break;
    }
    case KeyEntry::Mark::Chance:
        painter.setPen(QPen(QColor(kDiagonalColour), 1));
        painter.drawLine(from, to);
        break;
    }
}

} // namespace

MarkerFigure tableFigure(const core::AnalysisReport& report) {
    MarkerFigure figure;
    figure.title = text(report.table.title);
    figure.curve = core::empiricalCurve(report);
    figure.pointsMarked = true;
    figure.fit = report.binormal.fit;
    // A table's band exists only where there is a fit; without a fit it stays empty and no band
    // entry is added.
    if (figure.fit) figure.band = core::binormalBand(*figure.fit);
    figure.key.push_back({KeyEntry::Mark::Points, "Empirical (cut scores)",
                          areaText("area", report.area, report.ciDeLongLogit, report.ciDeLong,
                                   report.ciHanleyMcNeil)});
    if (figure.fit)
        figure.key.push_back(
            {KeyEntry::Mark::Fit, "Binormal fit",
             "Az " + readable(figure.fit->az) +
                 (report.ciAz ? ", 95% CI " + text(core::readable(*report.ciAz)) : QString())});
    for (const core::CutScoreRow& row : report.cutScores)
        if (row.cut == report.bestCutYouden) {
            // For example, specificity .8 and sensitivity .9 put the point at (0.2, 0.9).
            figure.best = core::RocPoint{1 - row.specificity, row.sensitivity};
            figure.bestLabel = QString("cut score %1").arg(row.cut);
            figure.key.push_back(
                {KeyEntry::Mark::Best, "Best cut score (Youden's J)", QString::number(row.cut)});
        }
    for (KeyEntry& entry : bandAndChance(figure.band))
        figure.key.push_back(std::move(entry));
    return figure;
}

MarkerFigure scoresFigure(const core::ScoreAnalysis& analysis, const std::string& title,
                          core::CurveBand band) {
    MarkerFigure figure;
    figure.title = text(title);
    // Thinned to a thousandth of an axis: finer than any print shows, however many scores.
    for (const auto& [fpr, tpr] : core::curvePoints(analysis, 0.001))
        figure.curve.push_back({fpr, tpr});
    figure.band = std::move(band);
    figure.key.push_back({KeyEntry::Mark::Line, "Empirical (raw scores)",
                          areaText("area", analysis.area, analysis.ciDeLongLogit, analysis.ciDeLong,
                                   analysis.ciHanleyMcNeil)});
    if (analysis.bestYouden) {
        const core::ThresholdRow row = core::thresholdRow(analysis, *analysis.bestYouden);
        // Up to 12 significant digits with no trailing zeros, so 37.5 prints as "37.5".
        const QString score = QString::number(row.threshold, 'g', 12);
        figure.best = core::RocPoint{1 - row.specificity, row.sensitivity};
        // A case is positive at or above the threshold, or at or below it where lower scores
        // are the abnormal ones.
        figure.bestLabel =
            QString("score %1 %2").arg(analysis.higherIsAbnormal ? "\u2265" : "\u2264", score);
        figure.key.push_back({KeyEntry::Mark::Best, "Best threshold (Youden's J)", score});
    }
    for (KeyEntry& entry : bandAndChance(figure.band))
        figure.key.push_back(std::move(entry));
    return figure;
}

QSize markerFigureSize(const MarkerFigure& figure, QSize room, const QFont& font) {
    // The layout's size, rounded up to whole pixels.
    const Layout l = layOut(figure, room, QFontMetricsF(font), QFontMetricsF(titleFont(font)));
    return {static_cast<int>(std::ceil(l.size.width())),
            static_cast<int>(std::ceil(l.size.height()))};
}

void drawMarkerFigure(QPainter& painter, const QRect& area, const MarkerFigure& figure,
                      const QFont& font) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(font);
    // Measured on the painter's device, so the layout matches the device being drawn on.
    const QFontMetricsF metrics(font, painter.device());
    const QFontMetricsF titleMetrics(titleFont(font), painter.device());
    const Layout l = layOut(figure, area.size(), metrics, titleMetrics);
    // Centred in the area; a layout larger than the area is pinned to its top left instead.
    const QPointF origin(area.left() + std::max(0.0, (area.width() - l.size.width()) / 2),
                         area.top() + std::max(0.0, (area.height() - l.size.height()) / 2));
    painter.translate(origin);
    painter.fillRect(QRectF(QPointF(0, 0), l.size), Qt::white);
    const QRectF& square = l.square;
    // For example, a square at (100, 50) with a side of 300 maps (0.2, 0.9) to (160, 80).
    const auto at = [&](double fpr, double tpr) {
        return QPointF(square.left() + fpr * square.width(),
                       square.bottom() - tpr * square.height());
    };

    const core::CurveBand& band = figure.band;
    // The band is drawn only when low and high match fpr in length: the upper edge left to right,
    // then the lower edge back.
    if (!band.empty() && band.low.size() == band.fpr.size() &&
        band.high.size() == band.fpr.size()) {
        QPolygonF shape;
        for (std::size_t i = 0; i < band.fpr.size(); ++i)
            shape << at(band.fpr[i], band.high[i]);
        for (std::size_t i = band.fpr.size(); i-- > 0;)
            shape << at(band.fpr[i], band.low[i]);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(kBandColour));
        painter.drawPolygon(shape);
    }

    // The axes come after the band, so the band lies beneath the axes and the curves.
    drawRocAxes(painter, square, static_cast<int>(l.line), figure.across, figure.up);

    if (figure.fit) {
        QPainterPath curve(at(0, 0));
        constexpr int kSteps = 200;
        for (int i = 1; i <= kSteps; ++i) {
            const double u = static_cast<double>(i) / kSteps;
            // The smoothstep spacing crowds samples near fpr 0 and 1 (u = 0.1 gives 0.028), and
            // the last step is set to exactly (1, 1).
            const double fpr = u * u * (3 - 2 * u);
            curve.lineTo(at(fpr, i == kSteps ? 1.0 : figure.fit->tprAt(fpr)));
        }
        painter.setPen(QPen(QColor(kBinormalColour), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(curve);
    }

    if (!figure.curve.empty()) {
        QPolygonF line;
        for (const core::RocPoint& p : figure.curve)
            line << at(p.fpr, p.tpr);
        // A thinner line with a dot at each point for a table's cut scores; a plain, heavier line
        // for raw scores.
        painter.setPen(QPen(QColor(kEmpiricalColour), figure.pointsMarked ? 1.5 : 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line);
        if (figure.pointsMarked) {
            painter.setBrush(QColor(kEmpiricalColour));
            for (const QPointF& p : line)
                painter.drawEllipse(p, 3, 3);
        }
    }

    if (figure.best) {
        const QPointF p = at(figure.best->fpr, figure.best->tpr);
        // The two points sit 1 px apart; only their middle places the diamond.
        drawMark(painter, KeyEntry::Mark::Best, p - QPointF(1, 0), p + QPointF(1, 0));
        // Below and to the right of the point, under a curve above chance; kept in the square.
        const double width = metrics.horizontalAdvance(figure.bestLabel) + 2;
        // The label sits 9 px right of and 6 px below the point, pulled back so it ends inside the
        // square.
        const double x = std::min(p.x() + 9, square.right() - width - 2);
        const double y = std::min(p.y() + 6, square.bottom() - l.line - 2);
        painter.setPen(QColor(kBestColour));
        painter.drawText(QRectF(x, y, width, l.line), Qt::AlignLeft | Qt::AlignVCenter,
                         figure.bestLabel);
    }

    if (!l.title.isEmpty()) {
        // The title is drawn in the title font, then the body font is restored for the key.
        painter.setFont(titleFont(font));
        painter.setPen(Qt::black);
        painter.drawText(l.title, Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop, figure.title);
        painter.setFont(font);
    }

    const double textLeft = l.pad + l.sample + l.pad;
    for (std::size_t i = 0; i < l.keyLines.size(); ++i) {
        const auto& [entry, words] = l.keyLines[i];
        const double y = l.keyTop + static_cast<double>(i) * l.line;
        // Only an entry's first line gets its mark; a -1 continuation line is indented text alone.
        if (entry >= 0)
            drawMark(painter, figure.key[static_cast<std::size_t>(entry)].mark,
                     QPointF(l.pad, y + l.line / 2), QPointF(l.pad + l.sample, y + l.line / 2));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(textLeft, y, l.size.width() - textLeft, l.line),
                         Qt::AlignLeft | Qt::AlignVCenter, words);
    }
    // Undoes the translation, the hints, the font, the pen and the brush set above.
    painter.restore();
}

platform::Figure markerFigureFile(const MarkerFigure& figure, QSize room, const QFont& font) {
    const QSize size = markerFigureSize(figure, room, font);
    // The figure, size and font are captured by value, so the drawing can run later at any
    // resolution, even after the plot has changed.
    return {size, [figure, size, font](QPainter& painter) {
                drawMarkerFigure(painter, QRect(QPoint(0, 0), size), figure, font);
            }};
}

MarkerPlot::MarkerPlot(QWidget* parent) : QWidget(parent) {
    setObjectName("FigurePlot");
    setMinimumSize(200, 240);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void MarkerPlot::setFigure(MarkerFigure figure) {
    figure_ = std::move(figure);
    // update schedules a repaint instead of painting at once.
    update();
}

QFont MarkerPlot::plotFont() const {
    QFont words = font();
    // The pixel size Qt actually resolved for this font, so a point-sized font becomes the
    // pixel-sized one the layout needs.
    words.setPixelSize(QFontInfo(words).pixelSize());
    return words;
}

platform::Figure MarkerPlot::figure() const {
    return markerFigureFile(figure_, size(), plotFont());
}

void MarkerPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Drawn into the whole widget, so the figure is centred and whatever it does not cover keeps
    // the widget's background.
    drawMarkerFigure(painter, rect(), figure_, plotFont());
}

} // namespace dalvira
