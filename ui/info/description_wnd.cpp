#include "description_wnd.h"

#include "platform/services.h"
#include "printed_document.h"
#include "ui/common/app_context.h"
#include "ui/common/window_style.h"

#include <QAbstractTextDocumentLayout>
#include <QCloseEvent>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <cmath>

namespace dalvira {
namespace {

constexpr QSize kDesignSize(427, 491);
constexpr int kTableColumns = 68; // the width of the example tables' rules

// Text areas keep their distance to every edge as the window is resized.
struct Anchored {
    QRect design;
};
const Anchored kDescribeFld{{-1, -1, 427, 478}};
const Anchored kDescribeFld2{{-1, -1, 429, 476}};

QRect anchoredRect(const Anchored& anchored, QSize size) {
    return anchored.design.adjusted(0, 0, size.width() - kDesignSize.width(),
                                    size.height() - kDesignSize.height());
}

QTextEdit* textArea(QWidget* parent, const char* name) {
    auto* area = new QTextEdit(parent);
    area->setObjectName(name);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The selection is hidden while the area lacks the focus.
    QPalette palette = area->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Text));
    area->setPalette(palette);
    return area;
}

} // namespace

DescriptionWnd* DescriptionWnd::shared() {
    return static_cast<DescriptionWnd*>(App()->shared(WindowKind::Description));
}

QString DescriptionWnd::documentText() {
    QFile file(":/dalvira/Description.txt");
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(file.readAll());
}

DescriptionWnd::DescriptionWnd(QWidget* parent) : QMainWindow(parent) {
    setObjectName("DescriptionWnd");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Description");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);

    auto* content = new QWidget(this);
    content->setObjectName("content");
    setCentralWidget(content);

    DescribeFld = textArea(content, "DescribeFld");
    DescribeFld->setReadOnly(true);
    DescribeFld->setAcceptRichText(false);
    DescribeFld->setFont(fontNamed("Courier", 10));
    DescribeFld->setPlainText("\n"); // a single line break
    DescribeFld->setFocusPolicy(Qt::StrongFocus);

    DescribeFld2 = textArea(content, "DescribeFld2");
    DescribeFld2->setFrameStyle(QFrame::NoFrame);
    DescribeFld2->setAcceptRichText(true);
    // A document to read: selectable and copyable by mouse and keyboard, never changed.
    DescribeFld2->setReadOnly(true);
    DescribeFld2->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Table lines never wrap; where the window is made narrower than they are, they scroll.
    DescribeFld2->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    DescribeFld2->setFont(systemFont(11));
    QString text = documentText();
    text.replace("\r\n", "\n");
    DescribeFld2->setPlainText(text);
    DescribeFld2->setFocusPolicy(Qt::ClickFocus); // not a Tab stop
    setTabOrder(DescribeFld, DescribeFld2);

    App()->menu().installOn(this, this);
    AddMenuHandlers();
    setMinimumSize(64, 64);
    resize(kDesignSize.width(), kDesignSize.height() + menuWidget()->sizeHint().height());
    Event_Open();
    // The keyboard reads the document at once: Page Down, arrows, Ctrl+End.
    DescribeFld2->setFocus();
}

void DescriptionWnd::AddMenuHandlers() {
    addMenuHandler("ControlMenuItem", [this] { return ControlMenuItem_Action(); });
    addMenuHandler("AboutMenuItem", [this] { return AboutMenuItem_Action(); });
    addMenuHandler("FilePrint", [this] { return FilePrint_Action(); });
}

void DescriptionWnd::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    const QSize size = centralWidget()->size();
    DescribeFld->setGeometry(anchoredRect(kDescribeFld, size));
    DescribeFld2->setGeometry(anchoredRect(kDescribeFld2, size));
}

void DescriptionWnd::Event_Open() {
    QTextCursor cursor(DescribeFld2->document());
    cursor.setPosition(0);
    cursor.setPosition(kTitleLength, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.mergeCharFormat(bold);
    // The document opens with the focus, where a selection would show: the cursor rests at
    // the start instead.
    cursor.setPosition(0);
    DescribeFld2->setTextCursor(cursor);
    setTablesFixedPitch();
}

void DescriptionWnd::setTablesFixedPitch() {
    // The tables are aligned with spaces, which only a fixed-pitch face keeps in columns.
    QTextDocument* document = DescribeFld2->document();
    QTextBlock first = document->begin();
    while (first.isValid() && first.text() != "Table 1")
        first = first.next();
    QTextBlock last = first;
    while (last.isValid() && !last.text().startsWith("*****"))
        last = last.next();
    if (!first.isValid() || !last.isValid()) return;
    QTextCursor tables(document);
    tables.setPosition(first.position());
    tables.setPosition(last.position() - 1, QTextCursor::KeepAnchor); // up to the rule of stars
    // The largest size up to 11 pixels at which a 68-column table line fits the window's
    // text width, so the rows read as rows.
    const int available = kDescribeFld2.design.width() -
                          DescribeFld2->verticalScrollBar()->sizeHint().width() -
                          2 * static_cast<int>(std::ceil(document->documentMargin()));
    QFont face = fontNamed("Courier", 11);
    while (face.pixelSize() > 7 &&
           QFontMetricsF(face).horizontalAdvance(QString(kTableColumns, '-')) > available)
        face.setPixelSize(face.pixelSize() - 1);
    QTextCharFormat fixed;
    fixed.setFont(face, QTextCharFormat::FontPropertiesSpecifiedOnly);
    fixed.setFontFixedPitch(true);
    tables.mergeCharFormat(fixed);
    QTextBlockFormat unbroken;
    unbroken.setNonBreakableLines(true);
    tables.mergeBlockFormat(unbroken);
}

void DescriptionWnd::Event_Close() {
    FilePrint()->setEnabled(false);
}

void DescriptionWnd::Event_EnableMenuItems() {
    ControlMenuItem()->setEnabled(true);
    AboutMenuItem()->setEnabled(true);
    FilePrint()->setEnabled(true);
}

bool DescriptionWnd::ControlMenuItem_Action() {
    showInFront(App()->shared(WindowKind::Control));
    return false;
}

bool DescriptionWnd::AboutMenuItem_Action() {
    showInFront(App()->shared(WindowKind::About));
    return false;
}

bool DescriptionWnd::FilePrint_Action() {
    const auto job = App()->services.printer->begin(this);
    if (!job) return false;

    // The text as it stands in the field, edits and styles included.
    std::unique_ptr<QTextDocument> document(DescribeFld2->document()->clone());
    if (const auto failure = printDocument(*job, *document)) {
        App()->services.messageBox->show(this, failure->message("Description"),
                                         platform::MessageKind::Warning);
    }
    return false;
}

void DescriptionWnd::closeEvent(QCloseEvent* event) {
    Event_Close();
    event->accept();
}

} // namespace dalvira
