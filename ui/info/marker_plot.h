#pragma once

#include "core/stats/analysis_report.h"
#include "core/stats/curve_band.h"
#include "core/stats/roc_curve.h"
#include "core/stats/score_analysis.h"
#include "platform/figure_file.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace dalvira {

// One line of a figure's key: the mark drawn beside it, what it stands for and its numbers
// ("Binormal fit" and "Az .9113, 95% CI .8535 to .9692"), set on one line where they fit and
// the numbers under the name where they do not.
struct KeyEntry {
    enum class Mark { Points, Line, Fit, Band, Best, Chance };
    Mark mark = Mark::Line;
    QString name;
    QString numbers; // empty where the entry has none
};

// What the figure of one marker shows, as plain data, so that the screen, the saved files and
// the clipboard draw the same picture from it.
struct MarkerFigure {
    QString title;
    QString across = "1 - Specificity";
    QString up = "Sensitivity";
    std::vector<core::RocPoint> curve; // empirical, from (0, 0), strictest first, to (1, 1)
    bool pointsMarked = false;         // a dot at each point: the cut scores of a table
    std::optional<core::BinormalFit> fit;
    core::CurveBand band; // shaded under the curves; none drawn when empty
    std::optional<core::RocPoint> best;
    QString bestLabel; // the best cut in the data's units: "cut score 4", "score 37.5"
    std::vector<KeyEntry> key;
};

// The figure of a table: the cut scores' curve, the binormal fit with its pointwise band where
// there is a fit, the best cut score, and the area with the interval the report leads with.
MarkerFigure tableFigure(const core::AnalysisReport& report);
// The figure of raw scores: their curve, `band` about it (none when empty), the best threshold
// in the scores' units, and the area with its interval.
MarkerFigure scoresFigure(const core::ScoreAnalysis& analysis, const std::string& title,
                          core::CurveBand band = {});

// The figure's picture laid out for `room`: the title above, the square plot as large as fits
// with its axes' numbers and titles, and the key under it, with nothing to spare at the sides.
// `font` must have its size in pixels (layout units), as for the comparison's plot.
QSize markerFigureSize(const MarkerFigure& figure, QSize room, const QFont& font);
// Draws the figure at its size for `area`, centred in it, on white.
void drawMarkerFigure(QPainter& painter, const QRect& area, const MarkerFigure& figure,
                      const QFont& font);
// The figure drawn at its size for `room`, to save or copy at any resolution.
platform::Figure markerFigureFile(const MarkerFigure& figure, QSize room, const QFont& font);

inline constexpr QRgb kBandColour = 0xffd3def0; // pale blue 95% band
inline constexpr QRgb kBestColour = 0xffc0392b; // red mark of the best cut

// The figure as a control: as large as its window lets it be, centred, the window's colour
// around it where the window's shape differs from the figure's.
class MarkerPlot : public QWidget {
public:
    explicit MarkerPlot(QWidget* parent = nullptr);
    void setFigure(MarkerFigure figure);
    const MarkerFigure& shown() const { return figure_; }
    QSize sizeHint() const override { return {480, 600}; }
    // The window's font at the pixel size it has here, so that the words keep their size in
    // every saved format.
    QFont plotFont() const;
    // The figure as shown, at its size, to save or copy.
    platform::Figure figure() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MarkerFigure figure_;
};

} // namespace dalvira
