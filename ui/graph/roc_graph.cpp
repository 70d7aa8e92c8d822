/*
 * Draws the ROC graph and its printed page onto a DrawingSurface from plain value structs, so one
 * drawing routine serves the window, files, the clipboard and the printer. graphData and
 * scoresGraphData copy an analysis or raw scores into a GraphData, and drawRocGraph paints the
 * frame, the dashed chance diagonal, the tick labels, the area and SE, and then either marked
 * cut-score points or a thinned raw-score line. pointX and pointY map rates onto the plot box,
 * from (100, 25) to (425, 300). pageData adds counts, z and p, and drawGraphPage lays the graph
 * above a table whose cells are placed by firstColumn, columnStep and cellLeft.
 */
#include "roc_graph.h"

#include "core/stats/calculate.h"
#include "core/text/number_text.h"
#include "platform/drawing_surface.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace dalvira::graph {
namespace {

// The points plotted are those of the cut scores; the last joins (0, 0).
constexpr int kPoints = core::AnalysisState::kCutScores;

QString fourDecimals(double value) {
    return QString::fromStdString(core::formatPicture(value, ".####"));
}

// Order matters here: the white cuts come before the frame and the curve, so they erase only the
// diagonal. Drawn later, they would also cut the frame and the curve.
void drawAxes(platform::DrawingSurface& s, const GraphData& data, Medium medium) {
    // Chance diagonal, then white strokes that cut only the diagonal into dashes.
    s.setColour(0, 0, 0);
    s.setPenHeight(1);
    s.setPenWidth(1);
    // The diagonal runs from (101, 301) to (426, 26), one pixel right of and below the plot
    // corners. drawScoresCurve and drawCurve end their lines at those same pixels.
    s.drawLine(101, 301, 426, 26);
    s.setColour(255, 255, 255);
    s.setPenWidth(2);
    // The strokes run from y 28 to y 295, inside the frame's lines at 25 and 300. Two pixels wide
    // and five apart, they leave short runs of the diagonal between them.
    for (int x = 105; x <= 420; x += 5)
        s.drawLine(x, 28, x, 295);

    s.setColour(0, 0, 0);
    s.setPenHeight(3);
    s.setPenWidth(3);
    s.drawLine(100, 25, 425, 25);
    s.drawLine(100, 300, 425, 300);
    s.drawLine(100, 25, 100, 300);
    s.drawLine(425, 25, 425, 300);

    s.setFontSize(medium == Medium::Screen ? 12 : 14);
    s.setFontName("Courier");
    // Both results are set in fixed-pitch Courier, and both labels are six characters long, so
    // their numbers start at the same x.
    s.drawText("AUC = " + fourDecimals(data.area), 330, 275);
    s.drawText(" SE = " + fourDecimals(data.se), 330, 290);

    s.setPenHeight(1);
    s.setPenWidth(1);
    // A tick falls every 65 pixels, one fifth of the 325-pixel width: 100 + 65 = 165, up to 360
    // for .8. The two ends need no tick, since the frame's sides mark them.
    for (int x : {165, 230, 295, 360})
        s.drawLine(x, 300, x, 305);
    s.setFontName("Courier");
    s.setFontSize(12);
    const struct {
        const char* text;
        int x;
    } across[] = {{".0", 100}, {".2", 155}, {".4", 220}, {".6", 285}, {".8", 350}, {"1.0", 415}};
    for (const auto& label : across)
        s.drawText(label.text, label.x, 318);
    if (medium == Medium::Page) s.drawPicture(data.fprCaption, 170, 345);

    // Ticks step 55 pixels up, one fifth of the 275-pixel height: 300 - 55 = 245, up to 80 for .8.
    for (int y : {245, 190, 135, 80})
        s.drawLine(97, y, 100, y);
    const struct {
        const char* text;
        int y;
    } up[] = {{".0", 303}, {".2", 248}, {".4", 193}, {".6", 138}, {".8", 83}};
    for (const auto& label : up)
        s.drawText(label.text, 80, label.y);
    s.drawText("1.0", 75, 30);

    if (medium == Medium::Screen) {
        s.setFontSize(14);
        s.setFontName("Helvitica");
        s.drawText("False Positive Rate", 200, 345);
    }
    s.drawPicture(data.tprCaption, 35, 80);
}

// A plus sign 5 pixels across with arms 3 pixels thick, set pixel by pixel.
void drawMarker(platform::DrawingSurface& s, int x, int y) {
    // First a horizontal bar three rows tall, then a vertical bar three columns wide; the centre 3
    // by 3 square is set twice.
    for (int c = x - 2; c <= x + 2; ++c) {
        s.setPixel(c, y);
        s.setPixel(c, y - 1);
        s.setPixel(c, y + 1);
    }
    for (int r = y - 2; r <= y + 2; ++r) {
        s.setPixel(x, r);
        s.setPixel(x - 1, r);
        s.setPixel(x + 1, r);
    }
}

// Thinned to about a pixel's step, so that a curve of a million thresholds is a few hundred
// lines; each ends where the diagonal's do.
void drawScoresCurve(platform::DrawingSurface& s, const GraphData& data) {
    s.setColour(0, 0, 0);
    // The +1 matches the diagonal's ends. A rate pair of 0, 0 lands on (101, 301), and 1, 1 lands
    // on (426, 26). Points are joined without markers, so the curve's first and last points fix
    // where the line starts and ends.
    const auto x = [](double fpr) { return pointX(fpr) + 1; };
    const auto y = [](double tpr) { return pointY(tpr) + 1; };
    for (std::size_t i = 1; i < data.curve.size(); ++i)
        s.drawLine(x(data.curve[i - 1].first), y(data.curve[i - 1].second), x(data.curve[i].first),
                   y(data.curve[i].second));
}

void drawCurve(platform::DrawingSurface& s, const GraphData& data) {
    // A non-empty curve means the graph shows raw scores. scoresGraphData leaves the cut-score
    // arrays at zero, and they are not read on that path.
    if (!data.curve.empty()) return drawScoresCurve(s, data);
    s.setColour(0, 0, 0);
    std::array<std::int64_t, kPoints + 1> px{}, py{};
    // last holds the highest index that got a marker; when none does, it stays 1.
    int last = 1;
    for (int j = 1; j <= kPoints; ++j) {
        // Points with a zero rate are neither marked nor joined.
        if (!(data.fpr[j] > 0) || !(data.tpr[j] > 0)) continue;
        // The clamps keep every marker inside the frame.
        const int x = std::clamp(pointX(data.fpr[j]), 104, 421);
        const int y = std::clamp(pointY(data.tpr[j]), 29, 295);
        drawMarker(s, x, y);
        px[j] = x;
        py[j] = y;
        last = j;
    }
    // Every index after the last marked point repeats that point. The joining loop then draws
    // zero-length lines there, and the final segment to (101, 301) starts from that point. For
    // example, with markers at 1 to 4, every later index copies point 4.
    for (int k = last; k <= kPoints; ++k) {
        px[k] = px[last];
        py[k] = py[last];
    }
    const auto at = [](std::int64_t v) { return static_cast<int>(v); };
    // The curve begins at (426, 26), the pixel of rates (1, 1) with the diagonal's +1 offset, and
    // ends at (101, 301) for (0, 0).
    s.drawLine(426, 26, at(px[1]), at(py[1]));
    for (int i = 1; i < kPoints; ++i)
        s.drawLine(at(px[i]), at(py[i]), at(px[i + 1]), at(py[i + 1]));
    s.drawLine(at(px[kPoints]), at(py[kPoints]), 101, 301);
}

} // namespace

// Leaves curve empty; an empty curve is how drawCurve tells a table's graph from a raw-score
// graph.
GraphData graphData(const core::AnalysisState& state, QImage tprCaption, QImage fprCaption) {
    GraphData data;
    data.fpr = state.fpr;
    data.tpr = state.tpr;
    data.area = state.area;
    data.se = state.se;
    data.tprCaption = std::move(tprCaption);
    data.fprCaption = std::move(fprCaption);
    return data;
}

GraphData scoresGraphData(const core::ScoreAnalysis& scores, QImage tprCaption, QImage fprCaption) {
    GraphData data;
    // A step of 1/325 of the rate range is one pixel of the 325-pixel plot width.
    data.curve = core::curvePoints(scores, 1.0 / 325);
    data.area = scores.area;
    data.se = scores.seHanleyMcNeil;
    data.tprCaption = std::move(tprCaption);
    data.fprCaption = std::move(fprCaption);
    return data;
}

int pointX(double fpr) {
    return static_cast<int>(fpr * 325 + 100);
}
int pointY(double tpr) {
    return static_cast<int>((1 - tpr) * 275 + 25);
}

void drawRocGraph(platform::DrawingSurface& surface, const GraphData& data, Medium medium) {
    // The axes go first so that the curve lies on top of the dashed diagonal.
    drawAxes(surface, data, medium);
    drawCurve(surface, data);
}

platform::Figure graphFigure(const GraphData& data) {
    // The lambda holds its own copy of data, so the Figure can be painted again after the window's
    // state has moved on. It always draws with the Screen medium.
    return {{kPictureWidth, kPictureHeight}, [data](QPainter& painter) {
                platform::PainterSurface surface(painter);
                drawRocGraph(surface, data, Medium::Screen);
            }};
}

QImage graphPicture(const GraphData& data, qreal scale) {
    // The picture is painted through graphFigure, so the window's picture and a saved or copied
    // figure come from the same drawing code.
    QImage picture = platform::newPicture(kPictureWidth, kPictureHeight, scale);
    QPainter painter(&picture);
    graphFigure(data).paint(painter);
    return picture;
}

PageData pageData(const core::AnalysisState& state, const GraphData& graph, const QString& title,
                  QImage rocLogo, QImage analysisLogo) {
    PageData page;
    page.graph = graph;
    page.title = title;
    // The clamp keeps nc a valid bound for loops over arrays sized kCutScores + 1. A negative
    // count gives no columns at all.
    page.nc = std::clamp<std::int64_t>(state.nc, 0, core::AnalysisState::kCutScores);
    for (int i = 1; i <= core::AnalysisState::kCutScores; ++i) {
        page.normal[i] = state.roc[1][i];
        page.abnormal[i] = state.roc[2][i];
    }
    // With fewer than two cut scores, z and p stay empty, and drawChanceTest then draws nothing.
    if (page.nc >= 2) {
        const core::ResultTexts results = core::resultTexts(state);
        page.z = QString::fromStdString(results.z);
        page.p = QString::fromStdString(results.p);
    }
    page.rocLogo = std::move(rocLogo);
    page.analysisLogo = std::move(analysisLogo);
    return page;
}

int firstColumn(std::int64_t nc) {
    // Each cut score fewer than the most possible moves column 1 ten points to the right. A full
    // table starts at 170.
    return static_cast<int>((core::AnalysisState::kCutScores - nc) * 10 + 170);
}
int columnStep(std::int64_t nc) {
    // The columns share 320 points, rounded to the nearest point. For nc 6, 320 / 6 = 53.33, plus
    // 0.5, truncates to 53. An nc of 0 returns 0 instead of dividing by zero.
    return nc > 0 ? static_cast<int>(320.0 / static_cast<double>(nc) + 0.5) : 0;
}

QString countCell(std::int64_t count) {
    // Counts shorter than three characters are padded on the left, so 7 becomes "  7". Longer
    // counts keep all their digits, and cellLeft moves them left.
    return QString::number(count).rightJustified(3, ' ');
}

int cellLeft(int columnLeft, const QString& cell, int fontSize) {
    // Every Courier face advances 0.6 em per character.
    const qsizetype extra = std::max<qsizetype>(0, cell.size() - 3);
    // Example: "1234" at size 11 has one extra character, so it starts ceil(1 × 0.6 × 11) =
    // ceil(6.6) = 7 points left of its column.
    return columnLeft - static_cast<int>(std::ceil(extra * 0.6 * fontSize));
}

QString rateCell(double rate) {
    // A rate above 0.995 prints as a 1 at the right of the same three characters that the ".00"
    // cells fill.
    if (rate > 0.995) return "  1";
    return QString::fromStdString(core::formatPicture(rate, ".00"));
}

namespace {

// The table's rows: each one's name and the baseline of its text, in points.
struct TableRow {
    const char* label;
    int baseline;
};
// The baselines sit 36 points apart, each 22 points below the rule above its row: 446 + 22 = 468.
constexpr TableRow kTableRows[] = {{"Cut Scores", 468},
                                   {"Normal Cases", 504},
                                   {"Nonnormal Cases", 540},
                                   {"False Pos Rate", 576},
                                   {"True Pos Rate", 612}};

// The table's rules, its shaded heading row and the row names.
void drawTableFrame(platform::DrawingSurface& s) {
    s.setColour(0, 0, 0);
    s.setPenHeight(2);
    s.setPenWidth(2);
    for (int y : {446, 482, 518, 554, 590, 626})
        s.drawLine(50, y, 500, y);
    s.drawLine(50, 446, 50, 626);
    s.drawLine(500, 446, 500, 626);

    s.setColour(225, 225, 225);
    // The shading starts two points inside the two-point rules at 50 and 446. At 448 by 34 it
    // reaches 500 and 482, covering the heading row only.
    s.fillRect(52, 448, 448, 34);

    s.setColour(0, 0, 0);
    s.setFontName("Courier");
    s.setFontSize(12);
    for (const TableRow& row : kTableRows)
        s.drawText(row.label, 54, row.baseline);
}

// The text of row 1 (normal counts) to 4 (true positive rates) at cut score i.
QString tableCell(const PageData& page, int row, int i) {
    switch (row) {
    case 1:
        return countCell(page.normal[i]);
    case 2:
        return countCell(page.abnormal[i]);
    case 3:
        return rateCell(page.graph.fpr[i]);
    default:
        return rateCell(page.graph.tpr[i]);
    }
}

void drawTableCells(platform::DrawingSurface& s, const PageData& page) {
    const int x0 = firstColumn(page.nc);
    const int step = columnStep(page.nc);
    for (int i = 1, x = x0; i <= page.nc; ++i, x += step)
        s.drawText(QString("   %1").arg(i).right(3), x, kTableRows[0].baseline);

    s.setFontName("Courier");
    s.setFontSize(11);
    for (int row = 1; row <= 4; ++row)
        for (int i = 1, x = x0; i <= page.nc; ++i, x += step) {
            // row also indexes kTableRows, whose entry 0 is the heading, so rows 1 to 4 line up
            // with their labels.
            const QString cell = tableCell(page, row, i);
            s.drawText(cell, cellLeft(x, cell, 11), kTableRows[row].baseline);
        }
}

// The test of the area against chance, as the main window gives it, under the table.
void drawChanceTest(platform::DrawingSurface& s, const PageData& page) {
    // z is empty when pageData had fewer than two cut scores, and then the whole line is left out.
    if (page.z.isEmpty()) return;
    s.setFontSize(12);
    s.drawText("z = " + page.z, 54, 650);
    // A floor reads as an inequality: "p < .0001", not "p = <.0001".
    const QString p = page.p.startsWith('<') ? "p < " + page.p.mid(1) : "p = " + page.p;
    s.drawText(p + " (two-tailed)", 220, 650);
}

void drawFooter(platform::DrawingSurface& s, const PageData& page) {
    s.drawPicture(page.rocLogo, 35, 675);
    s.drawPicture(page.analysisLogo, 150, 690);
    s.setFontName("Courier");
    s.setFontSize(12);
    s.drawText(kOwnerNotice, 325, 715);
}

} // namespace

void drawGraphPage(platform::DrawingSurface& s, const PageData& page) {
    drawRocGraph(s, page.graph, Medium::Page);
    // An empty title leaves out the whole line, label included.
    if (!page.title.isEmpty()) s.drawText("Title: " + page.title, 52, 440);
    drawTableFrame(s);
    drawTableCells(s, page);
    drawChanceTest(s, page);
    drawFooter(s, page);
}

} // namespace dalvira::graph
