#pragma once

#include "core/stats/bootstrap.h"
#include "core/stats/curve_band.h"
#include "marker_plot.h"
#include "ui/common/menu.h"

#include <QMainWindow>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace dalvira {

class BackgroundWork;
struct ImportedScores;

// The figure of one marker for a paper: the curve of the analysis the main window shows (the
// raw scores' own when the table was grouped from them, else the table's with its binormal
// fit), a 95% band, the best cut, and a key with the area and its interval, under a title and
// axis titles the author may change. It follows the main window as Details does, and shows
// imported scores too many for the table while the table has no analysis.
class FigureWnd : public QMainWindow, public MenuClient {
    Q_OBJECT

public:
    // The one Figure window, made by the application's factory for it.
    static FigureWnd* shared();

    explicit FigureWnd(QWidget* parent = nullptr);

    QLineEdit* TitleFld = nullptr;
    QLineEdit* AcrossFld = nullptr; // the horizontal axis's title
    QLineEdit* UpFld = nullptr;     // the vertical axis's title
    QLabel* NoteFld = nullptr;      // why there is no figure
    MarkerPlot* FigurePlot = nullptr;
    QPushButton* CopyBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    // While the raw scores' band is drawn from its bootstrap: how far it has come, and Cancel.
    QProgressBar* BandProgress = nullptr;
    QPushButton* BandCancelBtn = nullptr;

    // The band drawn about the raw scores' curve; none until one is given, and none once the
    // analysis changes.
    void setScoresBand(core::CurveBand band);
    // Whether a band is being drawn from the bootstrap on a worker thread.
    bool drawingBand() const;

    void Event_AnalysisChanged();
    void Event_AnalysisWithdrawn();
    // The figure on the clipboard, as a picture and as an SVG drawing.
    void CopyBtn_Action();
    // The figure as a file: SVG, PDF, PNG and TIFF at 300 and 600 dpi, and the other pictures.
    void SaveBtn_Action();
    void Event_EnableMenuItems() override;
    // Stops the band's bootstrap; the figure stays without a band.
    void BandCancelBtn_Action();

private:
    // The band of the raw scores' curve from a stratified bootstrap on a worker thread, with
    // progress and Cancel; a newer analysis cancels it and its result is dropped.
    void startBand(const core::ScoreAnalysis& analysis);
    void showScores(const ImportedScores& scores);
    // The figure of a new analysis under the title it gives, unless the author typed one.
    void showAnalysis(const QString& title);
    void showFigure();
    bool hasFigure() const { return !base_.curve.empty(); }

    MarkerFigure base_;              // as the analysis gives it, before the author's words
    BackgroundWork* band_ = nullptr; // the bootstrap that draws the raw scores' band
    QString defaultTitle_;
};

} // namespace dalvira
