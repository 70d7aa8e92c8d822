#pragma once

#include "core/input/score_reading.h"
#include "core/stats/score_analysis.h"
#include "core/stats/score_grouping.h"

#include <QDialog>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QSpinBox;
class QTableWidget;

namespace dalvira {

class BackgroundReading;

// Turns a file of scored cases into a ratings table: the user says which column holds the
// status and which the score, which status means abnormal, and which way the scores run; the
// dialog shows the categories that result, what the grouping costs in area, and the lines it
// has to leave out. The file is read in the background, so a large one never freezes the
// window; what the file does not tell is asked, never guessed.
class ImportScoresDlg : public QDialog {
    Q_OBJECT

public:
    ImportScoresDlg(const QString& path, QWidget* parent = nullptr);
    ~ImportScoresDlg() override;

    // The file has been read and the cases taken from the columns chosen.
    bool isReady() const { return ready_; }

    // The table as accepted, category 1 (most normal) first.
    const core::CategoryTable& categories() const { return categories_; }
    // The categories fit the count fields; when they do not, Accept takes the scores alone,
    // to be analysed without a table.
    bool fitsTable() const;
    // What was read, in words for a report.
    std::vector<core::SourceField> source() const;
    // The analysis of the scores as they are, ungrouped; none without both groups.
    std::optional<core::ScoreAnalysis> ungrouped() const;

    QLabel* Source = nullptr;
    QProgressBar* Progress = nullptr;
    QTableWidget* Preview = nullptr;
    QLabel* PreviewNote = nullptr; // how many columns the preview leaves out
    QComboBox* StatusColumn = nullptr;
    QComboBox* AbnormalValue = nullptr;
    QLabel* NormalValue = nullptr;
    QCheckBox* LeaveOutOther = nullptr; // the lines of status values beside the two
    QComboBox* ScoreColumn = nullptr;
    QComboBox* DecimalMark = nullptr; // for scores that read two ways
    QCheckBox* HigherIsAbnormal = nullptr;
    QLabel* Question = nullptr;
    QLabel* Remembered = nullptr; // the choices put forward from an earlier file, not this one
    QSpinBox* CategoryCount = nullptr;
    QLabel* CategoryNote = nullptr;
    QTableWidget* Categories = nullptr;
    QLabel* Areas = nullptr;
    QLabel* Unreadable = nullptr;
    QPlainTextEdit* UnreadableLines = nullptr;
    QLabel* TooFull = nullptr;
    QDialogButtonBox* Buttons = nullptr;

private:
    void buildControls();
    void fitScreen();
    struct Reading; // what a reading in the background hands back
    void startReading(bool survey);
    void readingDone(bool survey, Reading read);
    void showSheet();
    void showChoice(const core::ImportDecision& decision);
    void Choice_Change();
    QString questionFor(const core::ImportDecision& decision) const;
    void showFormRow(QWidget* field, bool shown);
    void regroup();
    void showCategories();
    void showAreas();
    void showUnreadable();
    bool showTooFull();
    // The cases read last serve the choice on show (the same columns and reading, the groups
    // the same or swapped, swapping them then): no need to read the file again.
    bool reuseCases();
    void keepEarlier();
    void acceptScoresAlone();
    bool moreCategoriesHelp() const;
    QString aloneText() const;
    void rememberChoice() const;
    std::optional<core::ImportRequest> rememberedChoice() const;
    core::ImportDecision decisionWithRemembered() const;
    void showRemembered();
    QString headerKey() const;

    QString path_;
    core::ScoreSheet sheet_;
    core::ImportChoice choice_;
    core::ImportChoice decided_; // as the file and the remembered choices decided it
    core::ScoreCases cases_;
    core::ImportChoice casesChoice_;   // what cases_ was read with
    core::ImportChoice readingChoice_; // what the reading under way reads with
    std::optional<double> higherArea_; // of cases_, ungrouped, higher scores abnormal
    // The cases read before those, kept so that going back to their column reads nothing.
    struct Earlier {
        core::ScoreCases cases;
        core::ImportChoice choice;
        std::optional<double> higherArea;
    } earlier_;
    core::CategoryTable categories_;
    bool ready_ = false;
    bool grouped_ = false; // more than ten distinct scores when last regrouped

    // The reading in the background: one at a time, cancelled when a newer one starts.
    BackgroundReading* reading_ = nullptr;
};

} // namespace dalvira
