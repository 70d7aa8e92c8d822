#pragma once

#include "core/stats/analysis_state.h"
#include "core/stats/score_analysis.h"
#include "platform/figure_file.h"
#include "ui/common/version.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace dalvira::platform {
class DrawingSurface;
}

namespace dalvira::graph {

inline constexpr int kPictureWidth = 500;
inline constexpr int kPictureHeight = 370;

// Everything the graph shows, copied out of the analysis state: drawing never reads a window.
struct GraphData {
    std::array<double, core::AnalysisState::kPoints + 1> fpr{}; // [1..kPoints]
    std::array<double, core::AnalysisState::kPoints + 1> tpr{}; // [1..kPoints]
    // Raw scores have a curve of many thresholds, drawn as a line from (0, 0) to (1, 1)
    // without markers in place of the cut scores' points; empty for a table.
    std::vector<std::pair<double, double>> curve;
    double area = 0.0;
    double se = 0.0;
    QImage tprCaption; // vertical axis caption
    QImage fprCaption; // horizontal axis caption, used on the printed page
};

GraphData graphData(const core::AnalysisState& state, QImage tprCaption, QImage fprCaption);
// The empirical curve of raw scores, ungrouped, with their area and its Hanley-McNeil SE.
GraphData scoresGraphData(const core::ScoreAnalysis& scores, QImage tprCaption, QImage fprCaption);

// The screen draws the horizontal caption as text and the results at size 12; the printed
// page draws the caption picture and the results at size 14. Everything else is the same.
enum class Medium { Screen, Page };

// The whole graph in the fixed layout: plot area (100, 25)-(425, 300).
void drawRocGraph(platform::DrawingSurface& surface, const GraphData& data, Medium medium);

// The 500 x 370 picture the graph window shows, copies and saves; at a larger scale, the same
// graph drawn finer for a dense screen.
QImage graphPicture(const GraphData& data, qreal scale = 1);

// The same graph for a file or the clipboard at any resolution, or as a vector drawing.
platform::Figure graphFigure(const GraphData& data);

// Pixel of a ROC point before clamping: truncated toward zero, as the layout defines it.
int pointX(double fpr);
int pointY(double tpr);

// The printed page: the graph, the title line, the table of counts and rates, the logos and
// the owner notice.
struct PageData {
    GraphData graph;
    QString title; // empty: no title line
    std::int64_t nc = 0;
    std::array<std::int64_t, core::AnalysisState::kCutScores + 1> normal{};   // [1..nc]
    std::array<std::int64_t, core::AnalysisState::kCutScores + 1> abnormal{}; // [1..nc]
    QString z; // as the main window shows them; empty without an analysis
    QString p;
    QImage rocLogo;
    QImage analysisLogo;
};

inline constexpr const char* kOwnerNotice = "Printed with Dalvira " DALVIRA_VERSION_TEXT;

PageData pageData(const core::AnalysisState& state, const GraphData& graph, const QString& title,
                  QImage rocLogo, QImage analysisLogo);

void drawGraphPage(platform::DrawingSurface& surface, const PageData& page);

// Table columns: the left edge of column 1 and the distance between columns.
int firstColumn(std::int64_t nc);
int columnStep(std::int64_t nc);
// Cell texts, three characters wide in a fixed-pitch face.
QString countCell(std::int64_t count);
// Where a cell's text starts: a count wider than three characters grows to the left, so that
// it ends where the column's other cells end and never runs over the table's right border.
int cellLeft(int columnLeft, const QString& cell, int fontSize);
QString rateCell(double rate);

} // namespace dalvira::graph
