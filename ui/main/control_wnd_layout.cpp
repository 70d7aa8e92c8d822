/*
 * Describes every control of the main window as one table of records, which controls() builds on
 * its first call and then returns unchanged. Each record names the control and gives its role or
 * decoration kind, its rectangle in layout pixels, its text, font size, weight, alignment and
 * colour. The order of the records is the order the window creates the controls in, so a later
 * record is drawn over an earlier one. accessibleName turns a control's name into what a screen
 * reader says, and accent gives the blue used for totals, the note and the credit.
 */
#include "control_wnd_layout.h"

#include "ui/common/version.h"

#include <algorithm>
#include <map>

namespace dalvira::control_layout {

// Only the blue channel varies: the table uses 128 for totals and the note, and 147 for the credit
// line.
QColor accent(int strength) {
    return QColor(0, 0, strength);
}

namespace {

const QString kCredit = QString::fromUtf8(version::kCredit);

std::vector<Control> build() {
    using enum Kind;
    const QColor grey(119, 119, 119);
    // Each rectangle comes before the labels on its row, so the labels are drawn over its fill.
    std::vector<Control> c = {
        {Role::Header, "ROCtitle2", {73, 0, 482, 64}},
        {Role::Credit,
         "copyright",
         {73, 48, 535, 16},
         kCredit,
         10,
         false,
         Qt::AlignHCenter,
         accent(147)},
        {Role::Question, "Qbtn", {20, 109, 30, 20}, "?", 14, true},
        {Role::MostNormal, "StaticText12", {190, 113, 72, 20}, "Most Normal", 11, true},
        {Role::MostAbnormal,
         "StaticText13",
         {402, 113, 88, 20},
         "Most Abnormal",
         11,
         true,
         Qt::AlignRight},
        {ArrowLeft, "PopupArrow2", {272, 120, 6, 10}},
        {Line, "Line1", {277, 122, 116, 2}},
        {ArrowRight, "PopupArrow1", {393, 120, 6, 10}},
        {Rectangle, "Rectangle1", {20, 133, 560, 30}, {}, 0, false, {}, QColor(204, 204, 204)},
        {Label, "StaticText11", {26, 138, 110, 20}, "Cut Scores", 13, true},
    };
    // The column headings show k as their text, placed at columnLeft(k); for k = 3 that is 125 +
    // 45 × 2 = 170.
    for (int k = 1; k <= kCutScores; ++k)
        c.push_back({Label,
                     QString("StaticText%1").arg(k),
                     {columnLeft(k), 138, 40, 20},
                     QString::number(k),
                     12,
                     true,
                     Qt::AlignHCenter});

    // Rectangle1 spans y 133 to 163 and this one starts at 161, so the rows overlap by 2 pixels,
    // the width of a rectangle's border.
    c.push_back({Rectangle, "Rectangle2", {20, 161, 560, 32}, {}, 0, false, {}, Qt::white});
    c.push_back({Label, "StaticText14", {24, 167, 100, 20}, "Normal Cases", 13});
    // The Role constructor throws when a per-column cut lies outside 1..kCutScores; the loop keeps
    // k inside that range.
    for (int k = 1; k <= kCutScores; ++k)
        c.push_back({{Role::Normal, k},
                     QString("Normal%1").arg(k),
                     {columnLeft(k), 167, 40, 20},
                     {},
                     11,
                     false,
                     Qt::AlignHCenter});
    // The row totals sit at x 580, just right of the rectangles, which span x 20 to 580.
    c.push_back({Role::Row1, "Row1", {580, 171, 30, 15}, {}, 8, false, {}, accent(128)});

    c.push_back({Rectangle, "Rectangle3", {20, 191, 560, 32}, {}, 0, false, {}, Qt::white});
    c.push_back({Label, "StaticText15", {24, 197, 100, 20}, "Abnormal Cases", 13});
    for (int k = 1; k <= kCutScores; ++k)
        c.push_back({{Role::Abnormal, k},
                     QString("Nnormal%1").arg(k),
                     {columnLeft(k), 197, 40, 20},
                     {},
                     11,
                     false,
                     Qt::AlignHCenter});
    c.push_back({Role::Row2, "Row2", {580, 200, 30, 15}, {}, 8, false, {}, accent(128)});

    // The names Col1, Col2 and so on are the ones accessibleName reads cut scores from.
    for (int k = 1; k <= kCutScores; ++k)
        c.push_back({{Role::Column, k},
                     QString("Col%1").arg(k),
                     {columnLeft(k), 229, 40, 15},
                     {},
                     10,
                     false,
                     {},
                     accent(128)});
    c.push_back({Role::Total, "total", {570, 229, 40, 15}, {}, 8, true, {}, accent(128)});

    const std::vector<Control> rest = {
        {Label, "StaticText16", {20, 266, 41, 20}, "Title:", 12, true},
        {Role::Title, "titlefld", {67, 265, 508, 20}, {}, 12},
        {Label, "StaticText17", {25, 305, 42, 15}, "AUC =", 12, true},
        {Role::AUC,
         "AUCfld",
         {67, 302, 60, 20},
         {},
         12,
         false,
         Qt::AlignHCenter,
         Qt::black,
         Face::Courier},
        {Label, "StaticText18", {139, 303, 100, 20}, "Std Error AUC =", 12, true},
        {Role::SE,
         "SEfld",
         {240, 302, 60, 20},
         {},
         12,
         false,
         Qt::AlignHCenter,
         Qt::black,
         Face::Courier},
        {Label, "Label01", {380, 303, 30, 20}, "z =", 12, true},
        {Role::Z,
         "zFld",
         {408, 302, 60, 20},
         {},
         12,
         false,
         Qt::AlignHCenter,
         Qt::black,
         Face::Courier},
        {Label, "StaticText19", {488, 303, 30, 20}, "p =", 12, true},
        {Role::P,
         "pFld",
         {513, 302, 60, 20},
         {},
         12,
         false,
         Qt::AlignHCenter,
         Qt::black,
         Face::Courier},
        {Label, "ttText", {513, 320, 60, 20}, "two-tailed", 10, false, Qt::AlignHCenter, grey},
        {Role::Calculate, "CalcBtn", {19, 360, 100, 30}, "Calculate", 12},
        {Role::Clear, "ClearBtn", {260, 360, 100, 30}, "Clear", 12},
        {Role::Graph, "GraphBtn", {492, 360, 100, 30}, "Graph", 12},
        // In the place of the totals, which an empty table does not show.
        {Role::ScoresNote, "ScoresNote", {20, 226, 590, 36}, {}, 10, false, {}, accent(128)},
    };
    // The rest is appended after the table, so ScoresNote comes last and is drawn over the column
    // totals at y 229.
    c.insert(c.end(), rest.begin(), rest.end());
    return c;
}

} // namespace

QString accessibleName(const QString& controlName) {
    // Count fields and column totals are numbered by cut score.
    const struct {
        const char* prefix;
        const char* spoken;
    } numbered[] = {{"Normal", "Normal cases, cut score "},
                    {"Nnormal", "Abnormal cases, cut score "},
                    {"Col", "Total of cut score "}};
    // "Nnormal" does not start with "Normal", so each count field matches only its own prefix.
    for (const auto& kind : numbered) {
        if (!controlName.startsWith(QLatin1String(kind.prefix))) continue;
        const QStringView cut = QStringView(controlName).mid(qsizetype(qstrlen(kind.prefix)));
        // A name whose suffix is empty or not all digits falls through to the fixed names: "Col"
        // alone gets no spoken text from this loop. "Col7" becomes "Total of cut score 7".
        const bool digits = !cut.isEmpty() && std::all_of(cut.begin(), cut.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        if (digits) return kind.spoken + cut.toString();
    }
    // Built once on first use and shared by every later call.
    static const std::map<QString, QString> named = {
        {"titlefld", "Title of the analysis"},   {"AUCfld", "Area under the curve"},
        {"SEfld", "Standard error of the area"}, {"zFld", "z statistic"},
        {"pFld", "Two-tailed p value"},          {"Row1", "Total of normal cases"},
        {"Row2", "Total of abnormal cases"},     {"total", "Total of all cases"},
        {"Qbtn", "Description of ROC analysis"}, {"ROCtitle2", "Dalvira"},
    };
    const auto it = named.find(controlName);
    // Names absent from the map, such as plain labels, get an empty string.
    return it == named.end() ? QString() : it->second;
}

const std::vector<Control>& controls() {
    // A function-local static, so build() runs once, on the first call. The returned reference
    // stays valid for the rest of the program.
    static const std::vector<Control> layout = build();
    return layout;
}

} // namespace dalvira::control_layout
