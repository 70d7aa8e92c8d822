#pragma once

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTextEdit>
#include <QValidator>
#include <QWidget>

#include <functional>

class QMenu;

namespace dalvira {

// The whole text of a count field: empty, or one to four ASCII digits. One instance serves
// every count field of a window. It judges the text as it would stand, never a cut copy, so
// a fifth digit is refused rather than some other digit dropped.
class CountValidator : public QValidator {
    Q_OBJECT

public:
    static constexpr int kMaxDigits = 4;
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// A count field. Typed keys first go through the window's key filter, which may swallow them;
// the validator set on the field then judges the text. Pasted or dropped text is trimmed of
// surrounding blanks and line breaks and goes in whole only when the field still holds a
// count afterwards. Several counts at once (a row or column copied from a spreadsheet: tabs,
// commas or line breaks between them) fill this field and the ones after it in its row, one
// each, only when every one is a count and the row has room for all. Otherwise nothing changes
// and the field reports `refused`.
class CountField : public QLineEdit {
    Q_OBJECT

public:
    using KeyFilter = std::function<bool(CountField*, const QString& key)>;
    explicit CountField(QWidget* parent = nullptr);
    void setKeyFilter(KeyFilter filter) { keyFilter_ = std::move(filter); }
    // The field after this one in its row, which a paste of several counts goes on into.
    void setNextInRow(CountField* next) { nextInRow_ = next; }

    // Inserts `text` at the cursor in place of the selection, as a paste does, or refuses it.
    bool insertPasted(const QString& text);

    // The Paste item of a line edit's standard context menu, or null.
    static QAction* pasteAction(const QMenu* menu);

public slots:
    // Edit > Paste reaches the field by this slot's name: the count rule holds there too.
    void paste() { insertPasted(QGuiApplication::clipboard()->text()); }

signals:
    void refused();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool fillRow(const QStringList& counts);

    KeyFilter keyFilter_;
    CountField* nextInRow_ = nullptr;
};

// A single-line text field's text on one line: each line break (CR, LF or CR LF) becomes a
// blank, so a pasted paragraph reads as one line instead of hiding after its first break.
class OneLineValidator : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// A result area: a small centred multi-line text without scroll bars, where Tab moves on. The
// program writes it; the user can select and copy the text but never type into it.
class ResultArea : public QTextEdit {
    Q_OBJECT

public:
    explicit ResultArea(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return toPlainText(); }
};

// A total: a one-line text in the given colour on white inside a 1-pixel grey border, with a
// pixel of room each side. Drawn by hand rather than through a style sheet, which would make
// every total build and lay out its own style.
class TotalField : public QLineEdit {
    Q_OBJECT

public:
    TotalField(const QColor& textColour, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A table row: a fill with a 2-pixel black border.
class RectangleShape : public QWidget {
    Q_OBJECT

public:
    RectangleShape(const QColor& fill, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
};

// A small filled triangle pointing left or right.
class ArrowHead : public QWidget {
    Q_OBJECT

public:
    ArrowHead(bool pointsLeft, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool pointsLeft_;
};

// A solid black bar filling its rectangle.
class LineShape : public QWidget {
    Q_OBJECT

public:
    explicit LineShape(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace dalvira
