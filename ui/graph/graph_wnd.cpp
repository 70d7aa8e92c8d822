#include "graph_wnd.h"

#include "platform/canvas.h"
#include "platform/drawing_surface.h"
#include "platform/file_saving.h"
#include "platform/services.h"
#include "roc_graph.h"
#include "ui/common/app_context.h"
#include "ui/common/figure_saving.h"
#include "ui/common/pictures.h"
#include "ui/common/window_style.h"

#include <QCloseEvent>
#include <QLayout>
#include <QPainter>
#include <QPushButton>

namespace dalvira {

GraphWnd* GraphWnd::shared() {
    return static_cast<GraphWnd*>(App()->shared(WindowKind::Graph));
}

GraphWnd* GraphWnd::existing() {
    return static_cast<GraphWnd*>(App()->existing(WindowKind::Graph));
}

GraphWnd::GraphWnd(QWidget* parent) : QMainWindow(parent) {
    setObjectName("GraphWnd");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("ROC Graph");
    // No close box: Close asks first while the graph is unsaved.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);

    auto* content = new QWidget(this);
    content->setObjectName("content");
    content->setFixedSize(500, 420);
    setWhiteBackground(content);
    setCentralWidget(content);

    roccanvas = new platform::Canvas(content);
    roccanvas->setObjectName("roccanvas");
    roccanvas->setGeometry(0, 0, graph::kPictureWidth, graph::kPictureHeight);

    const struct {
        QPushButton*& button;
        const char* name;
        const char* caption;
        int left;
        void (GraphWnd::*action)();
    } buttons[] = {
        {CloseBtn, "CloseBtn", "Close", 10, &GraphWnd::CloseBtn_Action},
        {PrintBtn, "PrintBtn", "Print", 420, &GraphWnd::PrintBtn_Action},
        {CopyBtn, "CopyBtn", "Copy", 146, &GraphWnd::CopyBtn_Action},
        {SaveBtn, "SaveBtn", "Save", 282, &GraphWnd::SaveBtn_Action},
    };
    for (const auto& b : buttons) {
        b.button = new QPushButton(b.caption, content);
        b.button->setObjectName(b.name);
        b.button->setGeometry(b.left, 385, 70, 30);
        b.button->setFont(systemFont(12));
        b.button->setAutoDefault(false);
        connect(b.button, &QPushButton::clicked, this, b.action);
    }
    setTabOrder(CloseBtn, PrintBtn);
    setTabOrder(PrintBtn, CopyBtn);
    setTabOrder(CopyBtn, SaveBtn);

    App()->menu().installOn(this, this);
    AddMenuHandlers();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    roccanvas_Open(roccanvas);
    connect(&App()->analysisEvents(), &AnalysisEvents::changed, this, &GraphWnd::Analysis_Change);
    connect(&App()->analysisEvents(), &AnalysisEvents::scoresChanged, this,
            &GraphWnd::Scores_Change);
}

void GraphWnd::Analysis_Change() {
    // Only a Calculate that finished has a curve; a Clear or a Calculate that stopped leaves
    // the last one on show.
    if (!App()->analysisEvents().onShow() || App()->nc <= 0) return;
    roccanvas_Open(roccanvas);
    // A new picture: what was saved or printed before is not it.
    kept_ = false;
    App()->dirty = "yes";
}

void GraphWnd::Scores_Change() {
    // Scores that come without a table are drawn as a Calculate's would be; their going, like
    // a Clear, leaves the last curve on show.
    if (!App()->scoresWithoutTable()) return;
    roccanvas_Open(roccanvas);
    kept_ = false;
    App()->dirty = "yes";
}

void GraphWnd::AddMenuHandlers() {
    addMenuHandler("EditCopy", [this] { return EditCopy_Action(); });
}

void GraphWnd::roccanvas_Open(platform::Canvas* canvas) {
    // A copy of the analysis drawn, to print and copy from whatever the state holds later (a
    // Clear empties it).
    drawn_ = *App();
    drawnScores_.reset();
    // Imported scores too many for a table are the analysis on hand while no table's is.
    if (App()->scoresWithoutTable() && !App()->analysisEvents().onShow()) {
        drawn_ = core::AnalysisState{};
        drawnScores_ = App()->importedScores;
    }
    const graph::GraphData data = dataOnShow(pictures::tpr(), {});
    figure_ = graph::graphFigure(data);
    canvas->setBackdrop(graph::graphPicture(data));
    // The picture stays 500 x 370 for copy, save and print; a dense screen shows it finer.
    if (const qreal scale = devicePixelRatioF(); scale > 1)
        canvas->setDisplayPicture(graph::graphPicture(data, scale));
}

graph::GraphData GraphWnd::dataOnShow(QImage tprCaption, QImage fprCaption) const {
    return drawnScores_ ? graph::scoresGraphData(drawnScores_->analysis, std::move(tprCaption),
                                                 std::move(fprCaption))
                        : graph::graphData(drawn_, std::move(tprCaption), std::move(fprCaption));
}

void GraphWnd::CopyBtn_Action() {
    App()->services.clipboard->setPicture(roccanvas->backdrop(),
                                          platform::figureSvg(figure_, windowTitle()));
    noteQuietly(CopyBtn, "Copied to clipboard");
}

QString GraphWnd::titleText() const {
    return QString::fromStdString(App()->title);
}

void GraphWnd::markKept() {
    kept_ = true;
    App()->dirty = "no";
}

void GraphWnd::SaveBtn_Action() {
    if (saveFigure(this, figure_, platform::fileNameFromTitle(titleText(), "ROC Graph"),
                   "Save Graph", "graph"))
        markKept();
}

void GraphWnd::PrintBtn_Action() {
    const QString title = titleText();
    const auto job =
        App()->services.printer->begin(this, platform::fileNameFromTitle(title, "ROC Graph"));
    if (!job) return;

    // The title is the one typed by now (often after seeing the graph); the numbers are the
    // ones this window drew, whatever the main window holds since.
    setWindowTitle(title);
    const graph::GraphData graphData = dataOnShow(pictures::tpr(), pictures::fpr());
    if (job->painter().isActive()) {
        platform::PainterSurface surface(job->painter());
        graph::drawGraphPage(surface, graph::pageData(drawn_, graphData, windowTitle(),
                                                      pictures::ROC(), pictures::Analysis()));
    }
    if (const auto failure = job->finish()) {
        App()->services.messageBox->show(this, failure->message("graph"),
                                         platform::MessageKind::Warning);
        return;
    }
    markKept();
}

bool GraphWnd::EditCopy_Action() {
    // Edit > Copy and Ctrl+C copy the graph as the Copy button does, with the same quiet note.
    CopyBtn_Action();
    return true;
}

void GraphWnd::CloseBtn_Action() {
    // The window's own record decides: a Clear since Graph empties the analysis, not whether
    // this graph was kept.
    if (kept_) {
        closeWithoutAsking();
        showInFront(App()->shared(WindowKind::Control));
        return;
    }
    showInFront(App()->shared(WindowKind::Caution));
}

void GraphWnd::closeWithoutAsking() {
    closingOnPurpose_ = true;
    close();
}

void GraphWnd::closeEvent(QCloseEvent* event) {
    // A close from the window manager (there is no close box, but a shortcut may send one)
    // goes the way of the Close button; quitting closes at once.
    if (closingOnPurpose_ || App()->quitting) {
        event->accept();
        return;
    }
    // Decided here rather than by running the button's handler: a close started from inside
    // this one is dropped, which left the window up and armed to close unasked next time.
    if (kept_) {
        event->accept();
        showInFront(App()->shared(WindowKind::Control));
        return;
    }
    event->ignore();
    showInFront(App()->shared(WindowKind::Caution));
}

} // namespace dalvira
