#pragma once

#include "core/report/marker_report.h"
#include "core/stats/analysis_report.h"
#include "ui/common/menu.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace dalvira {

class BackgroundWork;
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

    // What a paper on one marker reports beside the area, asked for here for the analysis shown
    // first (the raw scores' when there are any, else the table's). An empty field asks for
    // nothing. The predictive values and the partial area follow the fields as they are typed;
    // the bootstrap runs only on its button, on a worker thread, with progress and Cancel.
    QLineEdit* PrevalenceFld = nullptr;
    QLineEdit* SensitivityAtFld = nullptr; // the specificity at which the sensitivity is read
    QLineEdit* SpecificityAtFld = nullptr; // the sensitivity at which the specificity is read
    QLineEdit* PartialAreaFld = nullptr;   // the lower end of the partial area's range
    QComboBox* PartialFocusBox = nullptr;  // the range over specificity or over sensitivity
    QPushButton* BootstrapBtn = nullptr;
    QProgressBar* BootstrapProgress = nullptr;
    QPushButton* BootstrapCancelBtn = nullptr;
    QLabel* MarkerFld = nullptr; // the findings, as the report document has them
    // Replicates of the bootstrap the button runs, with the seed kBootstrapSeed.
    int bootstrapReplicates = core::kBootstrapReplicates;

    const core::AnalysisReport& report() const { return report_; }
    // Whether a bootstrap is running on the worker thread.
    bool bootstrapping() const;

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
    void BootstrapBtn_Action();
    // Stops the bootstrap; its result, if it comes, is dropped.
    void BootstrapCancelBtn_Action();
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
    bool hasAnalysis() const { return hasReport() || scores_ != nullptr; }

    // The findings beside the area: those the fields ask for, with the last bootstrap's; none
    // when nothing is asked for, so that the report is then as it always was.
    const core::MarkerFindings* marker() const { return marker_ ? &*marker_ : nullptr; }
    // What the fields ask for (no bootstrap); a field that cannot be read asks for nothing and
    // is named in `problems`.
    core::MarkerRequest typedRequest(QStringList* problems = nullptr) const;
    // The cases of the analysis the findings belong to.
    core::ThresholdCounts markerCounts() const;
    // Works the findings out again from the fields; what could not be read.
    QStringList updateMarker();
    // The same, and shows them with the report around them.
    void Event_MarkerChanged();
    void showMarker(const QStringList& problems);
    // A new analysis, or none: the bootstrap of the old one stops, and its result goes.
    void forgetBootstrap();

    core::AnalysisReport report_;
    std::shared_ptr<const ImportedScores> scores_; // behind the report, when imported
    std::optional<core::MarkerFindings> marker_;
    // The last finished bootstrap of this analysis, and what it was asked.
    std::optional<core::MarkerFindings> bootstrapped_;
    core::MarkerRequest bootstrapRequest_;
    BackgroundWork* bootstrap_ = nullptr; // the bootstrap the button runs
};

} // namespace dalvira
