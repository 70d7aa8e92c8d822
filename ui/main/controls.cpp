#include "controls.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QTextBlockFormat>
#include <QTextCursor>

namespace dalvira {

CountField::CountField(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(4);
    // ASCII digits only: a validator also guards paste and drop, which bypass the key filter.
    setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,4}"), this));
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
    QLineEdit::keyPressEvent(event);
}

ResultArea::ResultArea(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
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
