#pragma once

#include "core/input/score_import.h"
#include "core/stats/analysis_state.h"
#include "core/stats/score_analysis.h"
#include "core/stats/score_grouping.h"
#include "platform/services.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

namespace dalvira {

class Menu;

enum class WindowKind {
    Control,
    Graph,
    Caution,
    About,
    Description,
    Details,
    Compare,
    ReaderStudy,
    Figure
};
inline constexpr std::size_t kWindowKinds = 9;

// Tells windows and menus that the analysis state was just replaced (a Calculate, successful
// or not, or a Clear) and when the main window withdrew the results it showed (an edited count,
// Clear, Open, Import, a Calculate that stops): from then on no window may show numbers of the
// analysis in the state, which belongs to a table no longer on screen.
class AnalysisEvents : public QObject {
    Q_OBJECT

public:
    // True while the main window shows the results of the analysis in the state.
    bool onShow() const { return onShow_; }
    // The state was just replaced; `onShow` when the main window shows its results.
    void announce(bool onShow) {
        onShow_ = onShow;
        emit changed();
    }
    // The main window took its results down; said once until results are shown again.
    void withdraw() {
        if (!onShow_) return;
        onShow_ = false;
        emit withdrawn();
    }
    // The imported scores were replaced or dropped (`AppContext::importedScores`).
    void announceScores() { emit scoresChanged(); }

signals:
    void changed();
    void withdrawn();
    void scoresChanged();

private:
    bool onShow_ = false;
};

// The raw scores the table on screen was grouped from, analysed as they are.
struct ImportedScores {
    std::string file;
    core::ScoreAnalysis analysis;
    core::CategoryTable grouped;           // the table on screen, with the scores each spans
    std::vector<core::SourceField> source; // what was read, in words

    // More cases than the count fields hold: no table was grouped from them, and the windows
    // that follow the main window's analysis show theirs instead while they are imported.
    bool withoutTable() const { return grouped.categories() == 0; }
};

// The application object as the windows see it: the analysis state as plain public members,
// the desktop services, the cached pictures, the one menu bar and the shared window instances.
// The application class derives from this and from QApplication.
class AppContext : public core::AnalysisState {
public:
    using WindowFactory = std::function<QWidget*()>;

    platform::Services services;
    // Set once the application has been asked to quit; windows closing then start nothing.
    bool quitting = false;
    // The scores behind the table on screen, while it is still their grouping (or, too many
    // for a table, the scores imported while the table stays empty); and why the last ones no
    // longer apply (a count changed after the import), shown where they were. Whoever replaces
    // them announces it (`AnalysisEvents::announceScores`).
    std::shared_ptr<const ImportedScores> importedScores;
    QString importedScoresGone;
    // The imported scores too many for a table, while they are the analysis on hand.
    const ImportedScores* scoresWithoutTable() const {
        return importedScores && importedScores->withoutTable() ? importedScores.get() : nullptr;
    }

    // The one shared instance of a window class; creating it builds the window and shows it.
    // Null only for a kind no factory serves.
    QWidget* shared(WindowKind kind);
    // The instance when one exists, without creating it.
    QWidget* existing(WindowKind kind) const;
    void setWindowFactory(WindowKind kind, WindowFactory factory);

    // A picture by file name, loaded once and kept; missing files are looked for each time.
    QImage picture(const QString& fileName);
    // Forgets the kept pictures, as when the picture files are served from somewhere new.
    void forgetPictures() { pictures_ = {}; }

    // Opens a reader-study file in its window, brought to the front (a file dropped on the
    // main window that is a reader study rather than a table).
    virtual void openReaderStudy(const QString& path) = 0;

    Menu& menu() { return *menu_; }
    AnalysisEvents& analysisEvents() { return analysisEvents_; }

    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

protected:
    AppContext();
    virtual ~AppContext();
    void setMenu(Menu* menu) { menu_ = menu; }

private:
    std::array<QPointer<QWidget>, kWindowKinds> windows_;
    std::array<WindowFactory, kWindowKinds> factories_;
    platform::PictureCache pictures_;
    Menu* menu_ = nullptr;
    AnalysisEvents analysisEvents_;
};

// The one application object.
AppContext* App();

// Window helper: make a window visible, in front and active.
void showInFront(QWidget* window);

} // namespace dalvira
