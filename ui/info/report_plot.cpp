#include "report_plot.h"

#include <QPainter>
#include <QPainterPath>

namespace dalvira {

void drawReportPlot(QPainter& painter, const QRect& area, const core::AnalysisReport& report,
                    const std::vector<std::pair<double, double>>& ungrouped) {
    painter.save();
    painter.fillRect(area, Qt::white);
    const QRectF square = QRectF(area).adjusted(8, 8, -8, -8);
    const auto at = [&](double fpr, double tpr) {
        return QPointF(square.left() + fpr * square.width(),
                       square.bottom() - tpr * square.height());
    };
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(kDiagonalColour), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(square);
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

    if (!ungrouped.empty()) {
        QPolygonF curve;
        for (const auto& [fpr, tpr] : ungrouped)
            curve << at(fpr, tpr);
        painter.setPen(QPen(QColor(kUngroupedColour), 1.5));
        painter.drawPolyline(curve);
    }

    // Operating points from the strictest cut score to the most lenient, from (0, 0).
    QPolygonF points{at(0, 0)};
    for (auto row = report.cutScores.rbegin(); row != report.cutScores.rend(); ++row)
        points << at(1 - row->specificity, row->sensitivity);
    painter.setPen(QPen(QColor(kEmpiricalColour), 1));
    painter.drawPolyline(points);
    painter.setBrush(QColor(kEmpiricalColour));
    for (const QPointF& p : points)
        painter.drawEllipse(p, 3, 3);
    painter.restore();
}

ReportPlot::ReportPlot(QWidget* parent) : QWidget(parent) {
    setObjectName("DetailsPlot");
    setMinimumSize(200, 200);
}

void ReportPlot::setReport(const core::AnalysisReport& report) {
    report_ = report;
    update();
}

void ReportPlot::setUngrouped(std::vector<std::pair<double, double>> points) {
    ungrouped_ = std::move(points);
    update();
}

void ReportPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int side = std::min(width(), height());
    drawReportPlot(painter, QRect((width() - side) / 2, 0, side, side), report_, ungrouped_);
}

} // namespace dalvira
