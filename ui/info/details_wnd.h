#pragma once

#include "core/analysis_report.h"
#include "ui/common/menu.h"

#include <QMainWindow>

class QLabel;
class QPushButton;
class QTableWidget;

namespace dalvira {

class ReportPlot;

// The analysis beyond the main window's four numbers: intervals, the table by cut score and
// the binormal fit, with a small plot. It follows each successful Calculate while open.
class DetailsWnd : public QMainWindow, public MenuClient {
    Q_OBJECT

public:
    static DetailsWnd* shared();

    explicit DetailsWnd(QWidget* parent = nullptr);

    QLabel* SummaryFld = nullptr;
    QTableWidget* CutScoreTable = nullptr;
    QLabel* BinormalFld = nullptr;
    ReportPlot* DetailsPlot = nullptr;
    QPushButton* CopyBtn = nullptr;
    QPushButton* SaveBtn = nullptr;

    const core::AnalysisReport& report() const { return report_; }

    // Builds the report of the application's current analysis; an empty state leaves the
    // report shown as it was.
    void Event_AnalysisChanged();
    void CopyBtn_Action();
    void SaveBtn_Action();
    void Event_EnableMenuItems() override;

private:
    void AddMenuHandlers();
    void showReport();

    core::AnalysisReport report_;
};

} // namespace dalvira
