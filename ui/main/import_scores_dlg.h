#pragma once

#include "core/score_cases.h"
#include "core/score_grouping.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;

namespace dalvira {

// Turns a file of scored cases into a ratings table: the user says which column holds the
// status and which the score, which status means abnormal, and which way the scores run; the
// dialog shows the categories that result, what the grouping costs in area, and the lines it
// has to leave out.
class ImportScoresDlg : public QDialog {
    Q_OBJECT

public:
    ImportScoresDlg(core::ScoreSheet sheet, const QString& fileName, QWidget* parent = nullptr);

    // The table as accepted, category 1 (most normal) first.
    const std::vector<core::ScoreCategory>& categories() const { return categories_; }

    QTableWidget* Preview = nullptr;
    QComboBox* StatusColumn = nullptr;
    QComboBox* AbnormalValue = nullptr;
    QComboBox* NormalValue = nullptr;
    QComboBox* ScoreColumn = nullptr;
    QCheckBox* HigherIsAbnormal = nullptr;
    QSpinBox* CategoryCount = nullptr;
    QLabel* CategoryNote = nullptr;
    QTableWidget* Categories = nullptr;
    QLabel* Areas = nullptr;
    QLabel* Unreadable = nullptr;
    QPlainTextEdit* UnreadableLines = nullptr;
    QLabel* TooFull = nullptr;
    QDialogButtonBox* Buttons = nullptr;

private:
    void buildControls(const QString& fileName);
    void fillPreview();
    void StatusColumn_Change();
    void regroup();
    void showCategories();
    void showAreas(const core::ScoreCases& cases);
    void showUnreadable(const core::ScoreCases& cases);
    bool showTooFull();

    core::ScoreSheet sheet_;
    core::ScoreChoice choice_;
    std::vector<core::ScoreCategory> categories_;
    bool grouped_ = false; // more than ten distinct scores when last regrouped
};

} // namespace dalvira
