#include "report_plot.h"

#include "platform/drawing_surface.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace dalvira {
namespace {

// Room around the unit square, in pixels: numbers and a title to the left and below.
constexpr int kLeftRoom = 46, kBottomRoom = 40, kTopRoom = 10, kRightRoom = 14;
constexpr int kNumberSize = 11, kTitleSize = 13;

QFont plotFont(int pixels) {
    QFont font = platform::fontForFamily("Helvetica");
    font.setPixelSize(pixels);
    return font;
}

void drawAxes(QPainter& painter, const QRectF& square) {
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(square);
    painter.setFont(plotFont(kNumberSize));
    for (int step = 0; step <= 5; ++step) {
        const double value = step / 5.0;
        const QString label = step == 5 ? "1.0" : QString(".%1").arg(step * 2);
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
                     Qt::AlignCenter, "1 - Specificity");
    painter.save();
    painter.translate(square.left() - 44, square.bottom());
    painter.rotate(-90);
    painter.drawText(QRectF(0, 0, square.height(), 18), Qt::AlignCenter, "Sensitivity");
    painter.restore();
}

} // namespace

QRectF reportPlotSquare(const QRect& area) {
    const int side = std::max(
        1, std::min(area.width() - kLeftRoom - kRightRoom, area.height() - kTopRoom - kBottomRoom));
    return QRectF(area.left() + kLeftRoom, area.top() + kTopRoom, side, side);
}

void drawReportPlot(QPainter& painter, const QRect& area, const core::AnalysisReport& report) {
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
            const double fpr = u * u * (3 - 2 * u);
            curve.lineTo(at(fpr, i == kSteps ? 1.0 : fit->tprAt(fpr)));
        }
        painter.setPen(QPen(QColor(kBinormalColour), 2));
        painter.drawPath(curve);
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
    }
    painter.restore();
}

platform::Figure reportPlotFigure(const core::AnalysisReport& report, int side) {
    return {{side, side}, [report, side](QPainter& painter) {
                drawReportPlot(painter, QRect(0, 0, side, side), report);
            }};
}

ReportPlot::ReportPlot(QWidget* parent) : QWidget(parent) {
    setObjectName("DetailsPlot");
    setMinimumSize(220, 220);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ReportPlot::setReport(const core::AnalysisReport& report) {
    report_ = report;
    update();
}

void ReportPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawReportPlot(painter, QRect((width() - side()) / 2, 0, side(), side()), report_);
}

} // namespace dalvira
