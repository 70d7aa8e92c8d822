#pragma once

#include "core/analysis_report.h"
#include "platform/figure_file.h"

#include <QRect>
#include <QWidget>

class QPainter;

namespace dalvira {

// The report's plot: the empirical ROC points joined by straight lines, and the fitted binormal
// curve where there is one, on the unit square with the chance diagonal, its axes marked every
// .2 and titled "1 - Specificity" and "Sensitivity".
void drawReportPlot(QPainter& painter, const QRect& area, const core::AnalysisReport& report);
// Where the unit square lies in a plot drawn in `area`: the room left of and below it holds the
// axes' numbers and titles.
QRectF reportPlotSquare(const QRect& area);
// The plot `side` units square, to save or print at any resolution.
platform::Figure reportPlotFigure(const core::AnalysisReport& report, int side);

inline constexpr QRgb kEmpiricalColour = 0xff000000; // black points and lines
inline constexpr QRgb kBinormalColour = 0xff1f5fbf;  // blue fitted curve
inline constexpr QRgb kDiagonalColour = 0xffb0b0b0;  // grey chance line

// The plot as a control: a square as wide as its place, so it grows with its window.
class ReportPlot : public QWidget {
public:
    explicit ReportPlot(QWidget* parent = nullptr);
    void setReport(const core::AnalysisReport& report);
    QSize sizeHint() const override { return {320, 320}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    // The side of the square shown, which Save Figure keeps.
    int side() const { return std::min(width(), height()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    core::AnalysisReport report_;
};

} // namespace dalvira
