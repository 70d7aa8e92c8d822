#pragma once

#include "core/input/score_import.h"
#include "core/report/score_report_format.h"
#include "core/report/table_report.h"
#include "core/stats/roc_comparison.h"
#include "ui/common/menu.h"

#include <QMainWindow>

#include <optional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace dalvira {

class BackgroundReading;
class ComparisonPlot;
struct PairedReading;

// Two tests' ROC areas compared: the table on screen against a table file (independent
// samples), or two score columns of one file (the same cases read by both tests). Both curves
// on one plot, the areas with their intervals, and the test of the difference in words.
class CompareWnd : public QMainWindow, public MenuClient {
    Q_OBJECT

public:
    static CompareWnd* shared();

    explicit CompareWnd(QWidget* parent = nullptr);

    QRadioButton* TablesMode = nullptr;
    QRadioButton* ScoresMode = nullptr;
    QStackedWidget* Sources = nullptr;
    // The table on screen against a table file.
    QLabel* OnScreenFld = nullptr;
    QPushButton* TableFileBtn = nullptr;
    QLabel* TableFileFld = nullptr;
    // Two score columns of one file.
    QPushButton* ScoreFileBtn = nullptr;
    QLabel* ScoreFileFld = nullptr;
    QComboBox* StatusColumn = nullptr;
    QComboBox* AbnormalValue = nullptr;
    QComboBox* FirstColumn = nullptr;
    QComboBox* SecondColumn = nullptr;
    QCheckBox* HigherIsAbnormal = nullptr;
    // Shown only when the file leaves them open: the lines of status values beside the two,
    // and the decimal mark of scores that read two ways.
    QCheckBox* LeaveOutOther = nullptr;
    QComboBox* DecimalMark = nullptr;
    // A score file is read in the background, however large: how far, and a way to stop it.
    QProgressBar* Progress = nullptr;
    QPushButton* CancelBtn = nullptr;
    // What is missing before anything can be compared, or why it cannot be.
    QLabel* NoteFld = nullptr;
    ComparisonPlot* ComparePlot = nullptr;
    QLabel* AreasFld = nullptr;
    QLabel* SentenceFld = nullptr;
    QPushButton* CopyBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* SaveFigureBtn = nullptr;

    const std::optional<core::AreaComparison>& comparison() const { return comparison_; }
    // A score file is being read; its comparison comes when it is done.
    bool isReading() const;

    // Opens a file as the file dialog would hand it over.
    void openTableFile(const QString& path);
    void openScoreFile(const QString& path);

    void Event_AnalysisChanged();
    void TableFileBtn_Action();
    void ScoreFileBtn_Action();
    void CancelBtn_Action();
    void CopyBtn_Action();
    void SaveBtn_Action();
    void SaveFigureBtn_Action();

private:
    void buildControls();
    void fitScreen();
    void Mode_Change();
    void StatusColumn_Change();
    QString readTableFile(const QString& path);
    void surveyScoreFile(const QString& path);
    void surveyDone(const QString& path, core::ScoreSheet sheet);
    void compareTables();
    void compareScores();
    void comparisonRead(const core::TestNames& names, PairedReading read);
    void showReading(bool reading);
    void stopReading();
    std::optional<core::ImportChoice> scoreChoice();
    void showComparison(const core::AreaComparison& comparison, const core::TestNames& names,
                        std::vector<core::RocPoint> first, std::vector<core::RocPoint> second);
    void withdraw(const QString& note);
    void showOpenQuestions();
    QString askedOf(const core::ImportDecision& decision) const;

    // The table file's side of an unpaired comparison.
    std::optional<core::AnalysisReport> tableFile_;
    QString tableFileName_;
    QString tableProblem_; // why the file chosen last gives no table, or Calculate's note on it
    QString scoreProblem_; // why the score file chosen last cannot be read
    // The score file as surveyed.
    QString scorePath_;
    core::ScoreSheet sheet_;
    QFormLayout* scoreForm_ = nullptr;
    BackgroundReading* reading_ = nullptr;
    QString surveying_; // the score file whose survey is under way

    std::optional<core::AreaComparison> comparison_;
    core::TestNames names_;
};

} // namespace dalvira
