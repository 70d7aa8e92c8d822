#pragma once

#include "core/analysis_report.h"

#include <QRect>
#include <QWidget>

#include <utility>
#include <vector>

class QPainter;

namespace dalvira {

// The report's small picture: the empirical ROC points joined by straight lines, and the fitted
// binormal curve where there is one, on the unit square with the chance diagonal.
// With `ungrouped`, the curve of the raw scores the table was grouped from, under the points,
// so that what the grouping costs shows.
void drawReportPlot(QPainter& painter, const QRect& area, const core::AnalysisReport& report,
                    const std::vector<std::pair<double, double>>& ungrouped = {});

inline constexpr QRgb kEmpiricalColour = 0xff000000; // black points and lines
inline constexpr QRgb kBinormalColour = 0xff1f5fbf;  // blue fitted curve
inline constexpr QRgb kDiagonalColour = 0xffb0b0b0;  // grey chance line
inline constexpr QRgb kUngroupedColour = 0xff2e8b57; // green curve of the raw scores

class ReportPlot : public QWidget {
public:
    explicit ReportPlot(QWidget* parent = nullptr);
    void setReport(const core::AnalysisReport& report);
    void setUngrouped(std::vector<std::pair<double, double>> points);
    QSize sizeHint() const override { return {240, 240}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    core::AnalysisReport report_;
    std::vector<std::pair<double, double>> ungrouped_;
};

} // namespace dalvira
