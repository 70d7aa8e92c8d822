#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <vector>

namespace dalvira::control_layout {

inline constexpr int kWidth = 620;
inline constexpr int kHeight = 410;
inline constexpr int kCutScores = 10;

enum class Kind {
    Canvas,      // picture backdrop
    Label,       // static text
    CreditLabel, // static text painted over the window background
    Button,
    ArrowLeft,
    ArrowRight,
    Line,
    Rectangle,  // a table row: fill and a 2-pixel black border
    CountField, // up to four digits
    TotalField, // hidden at start, never a Tab stop
    TitleField,
    ResultArea,
};

enum class Face { System, Courier };

struct Control {
    Kind kind;
    QString name;
    QRect rect;
    QString text = {};
    int size = 12; // font size, in layout pixels
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft;
    QColor color = Qt::black; // text colour, or fill of a rectangle
    Face face = Face::System;
};

// Left edge of cut-score column k (1..10).
inline constexpr int columnLeft(int k) {
    return 125 + 45 * (k - 1);
}

// Every control of the main window in creation order: later ones lie on top.
const std::vector<Control>& controls();

// What a screen reader says for a control; empty where the visible text says it already.
QString accessibleName(const QString& controlName);

// The window's dark accent colour, at the two strengths it is used in.
QColor accent(int strength);

} // namespace dalvira::control_layout
