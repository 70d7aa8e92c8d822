#pragma once

#include "core/stats/roc_curve.h"
#include "platform/figure_file.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

class QPainter;

namespace dalvira {

// One test of a reader study as the figure draws it: the curve of all its readers' ratings
// pooled, and each reader's own curve.
struct StudyPlotTest {
    QString name;
    std::vector<core::RocPoint> pooled;
    std::vector<std::vector<core::RocPoint>> readers;
};
using StudyPlotCurves = std::vector<StudyPlotTest>;

// Every test's pooled curve, and its readers' curves thin beside it in the same dash and
// colour, on one square with the chance diagonal and the axes' titles. Tests are told apart by
// dash and marker (so in print and by readers who do not see colour) and by colour; a key in
// the lower right names them. With one reader, each test's one curve is drawn alone.
void drawStudyPlot(QPainter& painter, const QRect& area, const StudyPlotCurves& curves);
// The plot as drawn in an area of `size` units, without the room around its picture, to save
// or print at any resolution.
platform::Figure studyPlotFigure(const StudyPlotCurves& curves, QSize size);

// The figure as a control, as large as its window lets it be.
class StudyPlot : public QWidget {
public:
    explicit StudyPlot(QWidget* parent = nullptr);
    void setCurves(StudyPlotCurves curves);
    const StudyPlotCurves& curves() const { return curves_; }
    QSize sizeHint() const override { return {440, 440}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StudyPlotCurves curves_;
};

} // namespace dalvira
