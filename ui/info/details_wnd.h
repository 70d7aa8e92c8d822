#pragma once

#include "core/stats/analysis_report.h"
#include "ui/common/menu.h"

#include <QMainWindow>

#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;

namespace dalvira {

struct ImportedScores;
class ReportPlot;

// The analysis beyond the main window's four numbers: intervals, the table by cut score and
// the binormal fit, with a small plot. It follows the main window: each finished Calculate
// shows its report, and whenever the main window withdraws its results, so does this window.
// Scores imported without a table, too many for its fields, are shown alone meanwhile.
class DetailsWnd : public QMainWindow, public MenuClient {
    Q_OBJECT

public:
    static DetailsWnd* shared();

    explicit DetailsWnd(QWidget* parent = nullptr);

    QLabel* ScoresFld = nullptr;            // the raw scores the table was grouped from
    QTableWidget* ThresholdTable = nullptr; // their thresholds, in the scores' units
    QLabel* SummaryFld = nullptr;
    QTableWidget* CutScoreTable = nullptr;
    QLabel* BinormalFld = nullptr;
    ReportPlot* DetailsPlot = nullptr;
    QPushButton* CopyBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* SaveFigureBtn = nullptr;
    QPushButton* FigureBtn = nullptr; // opens the Figure window

    const core::AnalysisReport& report() const { return report_; }

    // Builds the report of the analysis whose results the main window shows; without one,
    // shows that there is no analysis of the table on screen.
    void Event_AnalysisChanged();
    // The main window withdrew its results: Copy and Save go off until the next Calculate.
    void Event_AnalysisWithdrawn();
    void CopyBtn_Action();
    void SaveBtn_Action();
    // The plot as a figure file, at the size it is shown.
    void SaveFigureBtn_Action();
    // File > Print: the whole report on as many pages as it needs.
    bool FilePrint_Action();
    void Event_EnableMenuItems() override;

private:
    void AddMenuHandlers();
    void showReport();
    // The plot, the table and Copy and Save, there only with a report of the table on screen.
    void showNumbers(bool shown);
    void showScores();
    void showScoresAlone();
    // The report as CSV or tab-separated text: the raw scores' analysis first when there is one.
    std::string delimited(char separator) const;
    bool hasReport() const { return !report_.cutScores.empty(); }

    core::AnalysisReport report_;
    std::shared_ptr<const ImportedScores> scores_; // behind the report, when imported
};

} // namespace dalvira
