#pragma once

#include "core/stats/analysis_report.h"
#include "core/stats/roc_curve.h"
#include "platform/figure_file.h"

#include <QRect>
#include <QWidget>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace dalvira {

// The report's plot: the empirical ROC points joined by straight lines, and the fitted binormal
// curve where there is one, on the unit square with the chance diagonal, its axes marked every
// .2 and titled "1 - Specificity" and "Sensitivity", and a key naming its curves. With
// `ungrouped`, the curve of the raw scores the table was grouped from, under the points, so that
// what the grouping costs shows.
using CurvePoints = std::vector<std::pair<double, double>>;
void drawReportPlot(QPainter& painter, const QRect& area, const core::AnalysisReport& report,
                    const CurvePoints& ungrouped = {});
// The words under the Details plot: what its marks are, the raw scores' curve among them when
// it is drawn.
QString reportPlotCaption(bool ungrouped);
// Where the unit square lies in a plot drawn in `area`: the room left of and below it holds the
// axes' numbers and titles.
QRectF reportPlotSquare(const QRect& area);
// The plot `side` units square, to save or print at any resolution.
platform::Figure reportPlotFigure(const core::AnalysisReport& report, int side,
                                  const CurvePoints& ungrouped = {});

// The axes' titles every ROC plot starts with.
inline constexpr const char* kAcrossTitle = "1 - Specificity";
inline constexpr const char* kUpTitle = "Sensitivity";
// The number at a tick of a rate axis, 0 to 5 for 0 to 1: "0", ".2", ..., "1", one style in
// every plot.
QString rocTickLabel(int tick);

inline constexpr QRgb kEmpiricalColour = 0xff000000; // black points and lines
inline constexpr QRgb kBinormalColour = 0xff1f5fbf;  // blue fitted curve
inline constexpr QRgb kDiagonalColour = 0xffb0b0b0;  // grey chance line
inline constexpr QRgb kUngroupedColour = 0xff2e8b57; // green curve of the raw scores

// The plot as a control: a square as wide as its place, so it grows with its window.
class ReportPlot : public QWidget {
public:
    explicit ReportPlot(QWidget* parent = nullptr);
    void setReport(const core::AnalysisReport& report);
    void setUngrouped(CurvePoints points);
    const CurvePoints& ungrouped() const { return ungrouped_; }
    QSize sizeHint() const override { return {320, 320}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    // The side of the square shown, which Save Figure keeps.
    int side() const { return std::min(width(), height()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    core::AnalysisReport report_;
    std::vector<std::pair<double, double>> ungrouped_;
};

// The frame of the unit square `square`, the chance diagonal, ticks every .2 with their numbers
// and the axes' titles (by default "1 - Specificity", "Sensitivity"), in grey and black, in the
// painter's font, whose lines are `textHeight` high: what every plot of curves stands on.
void drawRocAxes(QPainter& painter, const QRectF& square, int textHeight,
                 const QString& across = kAcrossTitle, const QString& up = kUpTitle);

// One of two curves compared, how the key calls it, and its area, which the key gives too.
struct PlotCurve {
    std::vector<core::RocPoint> points;
    QString name;
    std::optional<double> area;
};
using PlotCurves = std::array<PlotCurve, 2>;

// Two empirical ROC curves on one square with the chance diagonal, the axes' titles and a key
// with each curve's area.
// The first is drawn solid and the second dashed, so that they are told apart without colour
// (in print, and by readers who do not see it); with few points each has its own marker too.
// The words are set in `font`, whose size must be given in pixels (layout units): a size in
// points would be taken at the resolution of whatever the plot is drawn on, and a PDF page drawn
// in fine dots would get words many times too large and no room left for the square.
void drawComparisonPlot(QPainter& painter, const QRect& area, const PlotCurves& curves,
                        const QFont& font);
// The plot `size` units large, to save at any resolution.
platform::Figure comparisonPlotFigure(const PlotCurves& curves, QSize size, const QFont& font);

// The comparison's plot, as large as its window lets it be.
class ComparisonPlot : public QWidget {
public:
    explicit ComparisonPlot(QWidget* parent = nullptr);
    void setCurves(PlotCurves curves);
    const PlotCurves& curves() const { return curves_; }
    QSize sizeHint() const override { return {420, 420}; }
    // The window's font at the pixel size it has here, so that the plot's words keep the size
    // they have on screen in every saved format.
    QFont plotFont() const;
    // The plot as shown, at its size, as a figure to save.
    platform::Figure figure() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlotCurves curves_;
};

} // namespace dalvira
