#include "controls.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlockFormat>
#include <QTextCursor>

#include <algorithm>
#include <vector>

namespace dalvira {

QValidator::State CountValidator::validate(QString& input, int&) const {
    const bool digits = std::all_of(input.cbegin(), input.cend(),
                                    [](QChar c) { return c >= QChar('0') && c <= QChar('9'); });
    return digits && input.size() <= kMaxDigits ? Acceptable : Invalid;
}

// No length limit of its own: a limit would cut a long paste before the validator sees it,
// turning "123456" into a wrong count of 1234 instead of refusing it.
CountField::CountField(QWidget* parent) : QLineEdit(parent) {}

bool CountField::insertPasted(const QString& text) {
    const QString count = text.trimmed();
    // Cells as a spreadsheet copies them: a row comes tab-separated, a column one a line.
    static const QRegularExpression separator("\\r\\n|[\\t,\\r\\n]");
    if (const QStringList cells = count.split(separator); cells.size() > 1) {
        if (fillRow(cells)) return true;
        emit refused();
        return false;
    }
    QString after = this->text();
    int at = cursorPosition();
    if (hasSelectedText()) {
        at = selectionStart();
        after.remove(at, selectionLength());
    }
    after.insert(at, count);
    int end = at + int(count.size());
    const bool whole =
        !count.isEmpty() && !isReadOnly() &&
        (!validator() || validator()->validate(after, end) == QValidator::Acceptable);
    if (!whole) {
        emit refused();
        return false;
    }
    insert(count);
    return true;
}

bool CountField::fillRow(const QStringList& cells) {
    std::vector<CountField*> fields;
    for (CountField* f = this; f && fields.size() < std::size_t(cells.size()); f = f->nextInRow_)
        fields.push_back(f);
    if (fields.size() < std::size_t(cells.size())) return false; // more counts than room
    for (std::size_t i = 0; i < fields.size(); ++i) {
        QString cell = cells[qsizetype(i)].trimmed();
        int end = int(cell.size());
        const QValidator* rule = fields[i]->validator();
        if (cell.isEmpty() || fields[i]->isReadOnly() ||
            (rule && rule->validate(cell, end) != QValidator::Acceptable))
            return false;
    }
    // Each field's own edit, so that its Undo takes the paste back as for one count.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i]->selectAll();
        fields[i]->insert(cells[qsizetype(i)].trimmed());
    }
    return true;
}

namespace {
// The key as the one character it types. A Control chord types a control character on every
// desktop, whatever text the event carries, so shortcuts such as paste are never refused.
QString keyText(const QKeyEvent* event) {
    const QString text = event->text();
    const bool chord = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (chord && text.size() == 1 && text[0].unicode() < 128)
        return QString(QChar(text[0].unicode() & 0x1f));
    return text;
}
} // namespace

void CountField::keyPressEvent(QKeyEvent* event) {
    if (keyFilter_ && keyFilter_(this, keyText(event))) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        insertPasted(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

QAction* CountField::pasteAction(const QMenu* menu) {
    // Newer toolkits name the item; older ones are known by the text they gave it, which
    // comes from the same translation as ours, followed by a tab and the shortcut.
    if (auto* named = menu->findChild<QAction*>("edit-paste")) return named;
    const QString text = QLineEdit::tr("&Paste");
    for (QAction* action : menu->actions())
        if (action->text().section('\t', 0, 0) == text) return action;
    return nullptr;
}

void CountField::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    if (QAction* paste = pasteAction(menu)) {
        disconnect(paste, &QAction::triggered, nullptr, nullptr);
        connect(paste, &QAction::triggered, this,
                [this] { insertPasted(QGuiApplication::clipboard()->text()); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CountField::mouseReleaseEvent(QMouseEvent* event) {
    // The middle button pastes the selection where the desktop has one.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        if (!isReadOnly() && rect().contains(event->position().toPoint())) {
            deselect();
            insertPasted(QGuiApplication::clipboard()->text(QClipboard::Selection));
        }
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void CountField::dropEvent(QDropEvent* event) {
    // Moving digits within the field keeps it a count; the field does that itself.
    if (event->source() == this || !event->mimeData()->hasText()) {
        QLineEdit::dropEvent(event);
        return;
    }
    QDragLeaveEvent leave; // puts away the drop cursor
    QLineEdit::dragLeaveEvent(&leave);
    deselect();
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    if (insertPasted(event->mimeData()->text()))
        event->acceptProposedAction();
    else
        event->ignore();
}

QValidator::State OneLineValidator::validate(QString& input, int& pos) const {
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        if (c == '\r' && i + 1 < input.size() && input[i + 1] == '\n') {
            input.remove(i + 1, 1); // CR LF is one break
            if (pos > i + 1) --pos;
        }
        if (c == '\r' || c == '\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            input[i] = ' ';
    }
    return Acceptable;
}

ResultArea::ResultArea(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    // A result is what Calculate found; an edited one could be printed or copied as if it were.
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::NoWrap);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    document()->setDocumentMargin(1);
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    document()->setDefaultTextOption(option);
}

void ResultArea::setText(const QString& text) {
    setPlainText(text);
}

TotalField::TotalField(const QColor& textColour, QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    // The border and the pixel of padding either side.
    setTextMargins(2, 1, 2, 1);
    QPalette colours = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Base, Qt::white);
        colours.setColor(group, QPalette::Text, textColour);
    }
    setPalette(colours);
}

void TotalField::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    // Four one-pixel edges, filled so that they land on whole pixels at any screen scale.
    QPainter painter(this);
    const QColor grey(0x80, 0x80, 0x80);
    const int w = width(), h = height();
    painter.fillRect(0, 0, w, 1, grey);
    painter.fillRect(0, h - 1, w, 1, grey);
    painter.fillRect(0, 0, 1, h, grey);
    painter.fillRect(w - 1, 0, 1, h, grey);
}

RectangleShape::RectangleShape(const QColor& fill, QWidget* parent)
    : QWidget(parent), fill_(fill) {}

void RectangleShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.fillRect(rect().adjusted(2, 2, -2, -2), fill_);
}

ArrowHead::ArrowHead(bool pointsLeft, QWidget* parent) : QWidget(parent), pointsLeft_(pointsLeft) {}

void ArrowHead::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const qreal w = width(), h = height();
    const QPointF left[] = {{0, h / 2}, {w, 0}, {w, h}};
    const QPointF right[] = {{w, h / 2}, {0, 0}, {0, h}};
    painter.drawPolygon(pointsLeft_ ? left : right, 3);
}

LineShape::LineShape(QWidget* parent) : QWidget(parent) {}

void LineShape::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}

} // namespace dalvira
