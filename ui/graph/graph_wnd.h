#pragma once

#include "core/stats/analysis_state.h"
#include "platform/figure_file.h"
#include "ui/common/menu.h"

#include <QMainWindow>

#include <memory>

class QPushButton;

namespace dalvira {

namespace platform {
class Canvas;
}
namespace graph {
struct GraphData;
}
struct ImportedScores;

// The ROC curve of the last analysis that finished, with Close, Copy, Save and Print: each
// Calculate that finishes draws it again, and it counts as unsaved again; so does an import of
// scores too many for a table, whose curve it draws from the scores themselves. Closing asks first
// until the graph on show has really been saved or printed.
class GraphWnd : public QMainWindow, public MenuClient {
    Q_OBJECT

public:
    static GraphWnd* shared();
    // The shared instance when one exists, without creating it.
    static GraphWnd* existing();

    explicit GraphWnd(QWidget* parent = nullptr);

    platform::Canvas* roccanvas = nullptr;
    QPushButton* CloseBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* CopyBtn = nullptr;
    QPushButton* SaveBtn = nullptr;

    void roccanvas_Open(platform::Canvas* canvas);
    void CloseBtn_Action();
    void PrintBtn_Action();
    void CopyBtn_Action();
    void SaveBtn_Action();
    bool EditCopy_Action();

    // Closes the window for good, without asking.
    void closeWithoutAsking();

    // True once this graph has really been saved or printed.
    bool kept() const { return kept_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void AddMenuHandlers();
    void Analysis_Change();
    void Scores_Change();
    graph::GraphData dataOnShow(QImage tprCaption, QImage fprCaption) const;
    QString titleText() const;
    void markKept();

    bool closingOnPurpose_ = false;
    bool kept_ = false;
    core::AnalysisState drawn_; // the analysis on show, for printing
    // The scores on show instead, imported without a table; null for a table's analysis.
    std::shared_ptr<const ImportedScores> drawnScores_;
    platform::Figure figure_; // the graph on show, drawn again for copies and files
};

} // namespace dalvira
