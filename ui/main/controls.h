#pragma once

#include <QLineEdit>
#include <QTextEdit>
#include <QWidget>

#include <functional>

namespace dalvira {

// A count field: empty or one to four digits, whether the text is typed, pasted or dropped.
// Each key first goes through the window's key filter, which may swallow it.
class CountField : public QLineEdit {
    Q_OBJECT

public:
    using KeyFilter = std::function<bool(CountField*, const QString& key)>;
    explicit CountField(QWidget* parent = nullptr);
    void setKeyFilter(KeyFilter filter) { keyFilter_ = std::move(filter); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    KeyFilter keyFilter_;
};

// A result area: a small centred multi-line text without scroll bars, where Tab moves on.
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
