#pragma once

#include "core/stats/analysis_state.h"
#include "ui/common/app_context.h"
#include "ui/common/menu.h"

#include <QMainWindow>

#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dalvira {

namespace core {
struct CategoryTable;
}
namespace control_layout {
struct Control;
}
class CountValidator;
namespace platform {
class Canvas;
enum class MessageKind;
} // namespace platform
class CountField;
class ResultArea;

// The data-entry and result window: the frequency table, the title, the four results and the
// Calculate, Clear and Graph commands.
class ControlWnd : public QMainWindow, public MenuClient {
    Q_OBJECT

public:
    // The shared instance, created and shown when none exists.
    static ControlWnd* shared();
    // The shared instance when one exists, without creating it.
    static ControlWnd* existing();
    // Finds and measures the window's fonts ahead of its first build; later builds reuse them.
    static void prepareFonts();

    explicit ControlWnd(QWidget* parent = nullptr);

    platform::Canvas* ROCtitle2 = nullptr;
    QLabel* copyright = nullptr;
    QPushButton* Qbtn = nullptr;
    // The table's columns, numbered from 1 as the cut scores are; index 0 stays empty.
    static constexpr int kCutScores = core::AnalysisState::kCutScores;
    std::array<CountField*, kCutScores + 1> Normal{};
    std::array<CountField*, kCutScores + 1> Nnormal{};
    QLineEdit* Row1 = nullptr;
    QLineEdit* Row2 = nullptr;
    std::array<QLineEdit*, kCutScores + 1> Col{};
    QLineEdit* total = nullptr;
    QLineEdit* titlefld = nullptr;
    ResultArea* AUCfld = nullptr;
    ResultArea* SEfld = nullptr;
    ResultArea* zFld = nullptr;
    ResultArea* pFld = nullptr;
    QPushButton* CalcBtn = nullptr;
    QPushButton* ClearBtn = nullptr;
    QPushButton* GraphBtn = nullptr;
    // Shown while the scores imported last are too many for the table: why it stays empty.
    QLabel* ScoresNote = nullptr;

    void CalcBtn_Action();
    void ClearBtn_Action();
    void GraphBtn_Action();
    bool Qbtn_MouseDown();
    bool Normal1_KeyDown(CountField* field, const QString& key);
    void Normal1_TextChange(CountField* field);
    void Event_Activate();
    void Event_Close();
    void Event_EnableMenuItems() override;
    bool DescriptionMenuItem_Action();
    bool AboutMenuItem_Action();
    bool AboutROC_Action();

    // Tables kept in files.
    bool FileOpenTable_Action();
    bool FileSaveTable_Action();
    bool FileSaveTableAs_Action();
    bool FileImportScores_Action();
    // Opens the table in `path` as if its counts and title were typed in, after asking about
    // unsaved changes; a file that is not a table is refused with a message and changes
    // nothing. True when the table was opened.
    bool openTable(const QString& path);
    // Saves the table into its own file (the one opened or saved last) or, when it has none
    // or `askWhere`, where the user says; true once the table is safely on disk.
    bool saveTable(bool askWhere = false);
    // The table's own file; empty for a table typed, imported or never saved.
    QString tableFile() const { return tableFile_; }
    // The counts or title differ from the table last opened or saved (or from the empty
    // table at start).
    bool tableChanged() const;
    // Before the table is replaced or the program quits: asks whether to save changes.
    // False when the user cancels or saving fails.
    bool mayReplaceTable();

    // Undo for the table: right after Clear, Open Table or Import Scores, until the next change
    // to a count or the title, Edit > Undo puts the counts and the title back as they were.
    QString windowUndoName() const override;
    void windowUndo() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildControls(QWidget* content);
    QWidget* newControl(const control_layout::Control& design, QWidget* content,
                        CountValidator* countRule);
    void matchScaleEnds();
    void orderTabs();
    void wireControls();
    void AddMenuHandlers();
    void hideTotals();
    void withdrawResults();
    void message(const std::string& text, platform::MessageKind kind);
    void tell(const QString& text);
    void enableTableItems();
    QStringList tableTexts() const;
    // The table's title: the field's text, or the whole title when the field shows its start.
    QString titleText() const;
    QString proposedTablePath() const;
    void fillTable(const core::CategoryTable& table);
    void setTableTexts(const QStringList& texts);
    void Table_Edited();
    // Runs `change`, which replaces the whole table, so that Undo named `name` takes it back.
    void replaceTable(const QString& name, const std::function<void()>& change);
    bool writeTable(const QString& path, const QByteArray& bytes);

    // Where the counts came from beyond the fields: the scores each category spans (from a
    // table file or an import) and the raw scores of an import. A count edit ends both.
    struct TableOrigin {
        std::vector<double> from, to;
        std::shared_ptr<const ImportedScores> scores;
    };
    void setOrigin(TableOrigin origin);
    void showScoresNote();
    void forgetOrigin(const QString& why);

    // The labels at the two ends of the scale, sized as a pair.
    QLabel* mostNormal_ = nullptr;
    QLabel* mostAbnormal_ = nullptr;
    QStringList savedTexts_; // the counts and title as last opened or saved
    QString tableFile_;      // where the table was opened from or saved to last
    bool imported_ = false;  // the table came from Import Scores and has no file of its own
    // A title longer than the field holds (from a file or a file's name), kept whole for
    // saving while the field shows its start; empty when the field holds the whole title.
    QString wholeTitle_;
    TableOrigin origin_;
    // What the table was before the last Clear, Open or Import, while that is still the last
    // change to it.
    struct TableUndo {
        QString name;
        QStringList texts, savedTexts;
        QString file;
        bool imported = false;
        TableOrigin origin;
    };
    std::optional<TableUndo> tableUndo_;
    bool replacing_ = false; // a whole table is going in: its field changes are not edits
};

} // namespace dalvira
