/*
 * Keeps one window's figure in step with the main window's analysis. Event_AnalysisChanged and
 * Event_AnalysisWithdrawn choose between imported scores, the table's report and no figure, and
 * store the chosen figure in base_. showFigure then lays the three text fields over a copy of
 * base_ and hands that copy to the plot. For raw scores, startBand runs a bootstrap through
 * BackgroundWork, and setScoresBand splices the finished band into base_ and its key. Each change
 * of analysis first stops any running bootstrap, and Copy and Save both take the plot's current
 * figure.
 */
#include "figure_wnd.h"

#include "core/stats/analysis_report.h"
#include "platform/file_saving.h"
#include "report_plot.h"
#include "ui/common/app_context.h"
#include "ui/common/background_work.h"
#include "ui/common/figure_saving.h"
#include "ui/common/widget_parts.h"
#include "ui/common/window_style.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <optional>

namespace dalvira {

FigureWnd* FigureWnd::shared() {
    // The cast assumes that the application's shared window for WindowKind::Figure is a FigureWnd.
    return static_cast<FigureWnd*>(App()->shared(WindowKind::Figure));
}

FigureWnd::FigureWnd(QWidget* parent) : QMainWindow(parent) {
    setObjectName("FigureWnd");
    setWindowTitle("Figure");
    // Closing the window deletes it, together with its child widgets and band_, which is parented
    // to it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget(this);
    setCentralWidget(content);

    const auto field = [content](const char* name, const QString& words) {
        auto* edit = new QLineEdit(words, content);
        edit->setObjectName(name);
        return edit;
    };
    TitleFld = field("TitleFld", {});
    AcrossFld = field("AcrossFld", kAcrossTitle);
    UpFld = field("UpFld", kUpTitle);
    NoteFld = new QLabel(content);
    NoteFld->setObjectName("NoteFld");
    NoteFld->setWordWrap(true);
    FigurePlot = new MarkerPlot(content);
    CopyBtn = newButton("CopyBtn", "Copy", content);
    SaveBtn = newButton("SaveBtn", "Save Figure\u2026", content);
    BandProgress = new QProgressBar(content);
    BandProgress->setObjectName("BandProgress");
    // Progress is shown on a 0 to 1000 scale, and %p gives it as a percentage, so a value of 500
    // reads "50%".
    BandProgress->setRange(0, 1000);
    BandProgress->setFormat("95% band: bootstrap %p%");
    BandCancelBtn = newButton("BandCancelBtn", "Cancel", content);
    // Both stay hidden until runningChanged reports a bootstrap under way, and they hide again
    // when it ends.
    BandProgress->hide();
    BandCancelBtn->hide();
    band_ = new BackgroundWork(this);
    connect(band_, &BackgroundWork::progressChanged, BandProgress, &QProgressBar::setValue);
    connect(band_, &BackgroundWork::runningChanged, this, [this](bool running) {
        BandProgress->setVisible(running);
        BandCancelBtn->setVisible(running);
    });
    connect(BandCancelBtn, &QPushButton::clicked, this, &FigureWnd::BandCancelBtn_Action);
    // Each keystroke redraws through showFigure, which puts the words over base_ without
    // rebuilding the analysis.
    for (QLineEdit* edit : {TitleFld, AcrossFld, UpFld})
        connect(edit, &QLineEdit::textChanged, this, &FigureWnd::showFigure);
    connect(CopyBtn, &QPushButton::clicked, this, &FigureWnd::CopyBtn_Action);
    connect(SaveBtn, &QPushButton::clicked, this, &FigureWnd::SaveBtn_Action);

    auto* words = new QFormLayout;
    words->addRow("Title:", TitleFld);
    words->addRow("Horizontal axis:", AcrossFld);
    words->addRow("Vertical axis:", UpFld);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BandProgress, 1);
    buttons->addWidget(BandCancelBtn);
    buttons->addStretch();
    buttons->addWidget(CopyBtn);
    buttons->addWidget(SaveBtn);
    auto* layout = new QVBoxLayout(content);
    layout->addLayout(words);
    layout->addWidget(NoteFld);
    layout->addWidget(FigurePlot, 1);
    layout->addLayout(buttons);

    App()->menu().installOn(this, this);
    // Each handler brings the application's shared window of that kind to the front.
    const auto open = [](WindowKind kind) {
        return [kind] {
            showInFront(App()->shared(kind));
            return false;
        };
    };
    addMenuHandler("ControlMenuItem", open(WindowKind::Control));
    addMenuHandler("DescriptionMenuItem", open(WindowKind::Description));
    addMenuHandler("AboutMenuItem", open(WindowKind::About));
    addMenuHandler("AboutROC", open(WindowKind::About));
    connect(&App()->analysisEvents(), &AnalysisEvents::changed, this,
            &FigureWnd::Event_AnalysisChanged);
    connect(&App()->analysisEvents(), &AnalysisEvents::withdrawn, this,
            &FigureWnd::Event_AnalysisWithdrawn);
    // Imported scores matter here only while no table's results are on show, as in Details.
    connect(&App()->analysisEvents(), &AnalysisEvents::scoresChanged, this, [this] {
        if (!App()->analysisEvents().onShow()) Event_AnalysisWithdrawn();
    });
    // Run once here so a new window shows the current analysis at once, rather than only after the
    // next change.
    Event_AnalysisChanged();
    resize(560, 800);
}

void FigureWnd::Event_EnableMenuItems() {
    ControlMenuItem()->setEnabled(true);
    DescriptionMenuItem()->setEnabled(true);
    AboutMenuItem()->setEnabled(true);
    AboutROC()->setEnabled(true);
}

void FigureWnd::Event_AnalysisChanged() {
    // When App()->nc is not positive or no results are on show, the withdrawn path decides between
    // table-less scores and the note.
    if (App()->nc <= 0 || !App()->analysisEvents().onShow()) {
        Event_AnalysisWithdrawn();
        return;
    }
    // The raw scores, while the table on screen is still their grouping; else the table.
    band_->stop();
    if (const auto& scores = App()->importedScores) {
        showScores(*scores);
        return;
    }
    // The table's figure takes its band from the binormal fit, so it needs no bootstrap.
    base_ = tableFigure(core::buildReport(*App(), App()->title));
    showAnalysis(text(App()->title));
}

void FigureWnd::showScores(const ImportedScores& scores) {
    // Built with an empty band, so the curve shows at once and the band arrives later through
    // setScoresBand.
    base_ = scoresFigure(scores.analysis, App()->title);
    startBand(scores.analysis);
    showAnalysis(text(App()->title));
}

void FigureWnd::showAnalysis(const QString& title) {
    // A title the author typed stays; the one the analysis gave follows the analysis.
    if (TitleFld->text() == defaultTitle_) TitleFld->setText(title);
    // If the field still reads the old default "Trial A", a new analysis titled "Trial B" replaces
    // it; if the author typed "Fig. 2", that stays while defaultTitle_ becomes "Trial B".
    defaultTitle_ = title;
    NoteFld->hide();
    showFigure();
}

void FigureWnd::Event_AnalysisWithdrawn() {
    band_->stop();
    // Scores too many for the table are the analysis on hand while the table has none.
    if (const ImportedScores* scores = App()->scoresWithoutTable()) {
        showScores(*scores);
        return;
    }
    // An empty base_ makes hasFigure false, so showFigure hides the plot and disables Copy and
    // Save.
    base_ = {};
    NoteFld->setText("<b>No analysis of the table on screen.</b><br>Press Calculate in the main "
                     "window to see the figure of the table shown there.");
    NoteFld->show();
    showFigure();
}

bool FigureWnd::drawingBand() const {
    return band_->running();
}

void FigureWnd::startBand(const core::ScoreAnalysis& analysis) {
    using Result = std::optional<core::BootstrapResult>;
    // The counts are computed here, when the lambda is made, and captured by value, so the work
    // never reads `analysis` itself.
    band_->start<Result>(
        [counts = core::thresholdCounts(analysis)](const BackgroundWork::Progress& progress,
                                                   const std::atomic<bool>* cancel) {
            core::BootstrapOptions options;
            // 51 evenly spaced false positive rates: 0, 0.02, 0.04 and so on up to 1.
            for (int k = 0; k <= 50; ++k)
                options.bandFalsePositiveRates.push_back(k / 50.0);
            options.progress = progress;
            options.cancel = cancel;
            return core::bootstrap(counts, options);
        },
        [this](Result result) {
            // An empty result adds no band, and the figure stays as it was drawn.
            if (result) setScoresBand(result->band);
        });
}

void FigureWnd::BandCancelBtn_Action() {
    band_->stop();
}

void FigureWnd::setScoresBand(core::CurveBand band) {
    // Only tableFigure sets pointsMarked, so a table's figure keeps its binormal band.
    if (!hasFigure() || base_.pointsMarked) return; // a table's band is its fit's
    std::vector<KeyEntry> key;
    // Any earlier Band entry is dropped, so repeated calls leave at most one; the moved-from
    // base_.key is replaced below.
    for (KeyEntry& entry : base_.key)
        if (entry.mark != KeyEntry::Mark::Band) key.push_back(std::move(entry));
    if (!band.empty()) {
        // The band goes just before Chance, the order bandAndChance gives; with no Chance entry,
        // find_if returns end and the band goes last.
        const auto chance = std::find_if(key.begin(), key.end(), [](const KeyEntry& entry) {
            return entry.mark == KeyEntry::Mark::Chance;
        });
        key.insert(chance, {KeyEntry::Mark::Band, "95% band", text(band.method)});
    }
    base_.key = std::move(key);
    base_.band = std::move(band);
    showFigure();
}

void FigureWnd::showFigure() {
    // The words go onto a copy, so base_ keeps the analysis's own title and axis titles.
    MarkerFigure shown = base_;
    shown.title = TitleFld->text();
    shown.across = AcrossFld->text();
    shown.up = UpFld->text();
    FigurePlot->setFigure(std::move(shown));
    FigurePlot->setVisible(hasFigure());
    CopyBtn->setEnabled(hasFigure());
    SaveBtn->setEnabled(hasFigure());
}

void FigureWnd::CopyBtn_Action() {
    if (!hasFigure()) return;
    // Laid out at the plot's current size, so the copy matches what is on screen.
    const platform::Figure figure = FigurePlot->figure();
    App()->services.clipboard->setPicture(platform::figureImage(figure),
                                          platform::figureSvg(figure, TitleFld->text()));
    noteQuietly(CopyBtn, "Copied to clipboard");
}

void FigureWnd::SaveBtn_Action() {
    if (!hasFigure()) return;
    // The suggested file name comes from the title field as typed, not from base_'s title.
    saveFigure(this, FigurePlot->figure(),
               platform::fileNameFromTitle(TitleFld->text(), "ROC Figure"), "Save Figure",
               "figure");
}

} // namespace dalvira
