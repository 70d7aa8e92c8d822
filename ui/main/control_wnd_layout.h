#pragma once

#include "core/stats/analysis_state.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <stdexcept>
#include <vector>

namespace dalvira::control_layout {

inline constexpr int kWidth = 620;
inline constexpr int kHeight = 410;
inline constexpr int kCutScores = core::AnalysisState::kCutScores;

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

// The member of the main window a control is kept in. The role decides the control's kind,
// so a record cannot put a control into a member of another class.
enum class Role {
    None, // placed and drawn only
    Header,
    Credit,
    Question,
    MostNormal,
    MostAbnormal,
    Normal,   // per cut score
    Abnormal, // per cut score
    Row1,
    Row2,
    Column, // per cut score
    Total,
    Title,
    AUC,
    SE,
    Z,
    P,
    Calculate,
    Clear,
    Graph,
    ScoresNote, // why the table stays empty after scores too many for it were imported
};

constexpr Kind kindOf(Role role) {
    switch (role) {
    case Role::Header:
        return Kind::Canvas;
    case Role::Credit:
        return Kind::CreditLabel;
    case Role::Question:
    case Role::Calculate:
    case Role::Clear:
    case Role::Graph:
        return Kind::Button;
    case Role::None:
    case Role::MostNormal:
    case Role::MostAbnormal:
    case Role::ScoresNote:
        return Kind::Label;
    case Role::Normal:
    case Role::Abnormal:
        return Kind::CountField;
    case Role::Row1:
    case Role::Row2:
    case Role::Column:
    case Role::Total:
        return Kind::TotalField;
    case Role::Title:
        return Kind::TitleField;
    case Role::AUC:
    case Role::SE:
    case Role::Z:
    case Role::P:
        return Kind::ResultArea;
    }
    return Kind::Label;
}

// What a control is: a decoration given by its kind, or a control the window keeps, given by
// its role (and cut score). Only kinds that no member holds can be written as a bare kind; any
// other is refused when the table is compiled.
struct What {
    Kind kind;
    Role role = Role::None;
    int cut = 0; // 1..kCutScores for the per-column roles

    consteval What(Kind decoration) : kind(decoration) {
        switch (decoration) {
        case Kind::Label:
        case Kind::ArrowLeft:
        case Kind::ArrowRight:
        case Kind::Line:
        case Kind::Rectangle:
            break;
        default:
            throw std::invalid_argument("a control the window keeps is written by its role");
        }
    }
    constexpr What(Role member, int cutScore = 0)
        : kind(kindOf(member)), role(member), cut(cutScore) {
        const bool perColumn =
            member == Role::Normal || member == Role::Abnormal || member == Role::Column;
        if (perColumn ? cutScore < 1 || cutScore > kCutScores : cutScore != 0)
            throw std::invalid_argument("a cut score goes with the per-column roles only");
    }
};

enum class Face { System, Courier };

struct Control {
    What what;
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
