#include "graph_wnd.h"

#include "platform/canvas.h"
#include "platform/drawing_surface.h"
#include "roc_graph.h"
#include "ui/common/app_context.h"
#include "ui/common/pictures.h"
#include "ui/common/window_style.h"

#include <QCloseEvent>
#include <QImageWriter>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

namespace dalvira {

GraphWnd* GraphWnd::shared() {
    return static_cast<GraphWnd*>(App()->shared(WindowKind::Graph));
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
}

void GraphWnd::AddMenuHandlers() {
    addMenuHandler("EditCopy", [this] { return _EditCopy_Action(); });
}

void GraphWnd::roccanvas_Open(platform::Canvas* canvas) {
    // Drawn once: the window keeps showing this analysis even if a later Calculate changes it.
    const graph::GraphData data = graph::graphData(*App(), pictures::tpr(), {});
    canvas->setBackdrop(graph::graphPicture(data));
    // The picture stays 500 x 370 for copy, save and print; a dense screen shows it finer.
    if (const qreal scale = devicePixelRatioF(); scale > 1)
        canvas->setDisplayPicture(graph::graphPicture(data, scale));
}

void GraphWnd::CopyBtn_Action() {
    App()->services.clipboard->setPicture(roccanvas->backdrop());
    App()->services.messageBox->show(this, "Copied to clipboard");
}

void GraphWnd::SaveBtn_Action() {
    const auto choice = App()->services.saveDialog->choose(this, "ROC Graph.png");
    if (choice) {
        QImageWriter writer(choice->path, choice->format);
        if (!writer.write(roccanvas->backdrop()))
            App()->services.messageBox->show(this,
                                             QString("The graph could not be saved as \"%1\": %2.")
                                                 .arg(choice->path, writer.errorString()));
    }
    // As designed, the graph counts as kept once the save dialog has been answered.
    App()->dirty = "no";
}

void GraphWnd::PrintBtn_Action() {
    const auto job = App()->services.printer->begin(this);
    if (!job) return;

    const graph::GraphData graphData = graph::graphData(*App(), pictures::tpr(), pictures::fpr());
    QString title;
    if (QWidget* main = App()->shared(WindowKind::Control))
        if (auto* field = main->findChild<QLineEdit*>("titlefld")) title = field->text();
    setWindowTitle(title);

    platform::PainterSurface surface(job->painter());
    graph::drawGraphPage(surface, graph::pageData(*App(), graphData, windowTitle(), pictures::ROC(),
                                                  pictures::Analysis()));
    App()->dirty = "no";
}

bool GraphWnd::_EditCopy_Action() {
    return false;
}

void GraphWnd::CloseBtn_Action() {
    if (App()->dirty != "yes") {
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
    if (App()->dirty != "yes") {
        event->accept();
        showInFront(App()->shared(WindowKind::Control));
        return;
    }
    event->ignore();
    showInFront(App()->shared(WindowKind::Caution));
}

} // namespace dalvira
