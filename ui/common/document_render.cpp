/*
 * Turns core report documents into the forms the windows use: key lookups over the tree of
 * sections, HTML for labels, tab-stopped blocks on a QTextCursor for printing, and tab-separated
 * clipboard text. Lookups return pointers into the document, or null when nothing matches, so they
 * stay valid only as long as the document does. HTML and printed values both come from
 * core::textLines, and tables from textHeader and textRows.
 */
#include "document_render.h"

#include "core/report/report_writers.h"
#include "platform/drawing_surface.h"

#include <QFontMetricsF>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <variant>

namespace dalvira {
namespace {

constexpr int kLargestTableSize = 9;
constexpr int kSmallestTableSize = 5;
constexpr double kColumnGap = 8;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The key of an item, for those that have one.
const std::string* itemKey(const core::Item& item) {
    // Value, Table, Bullets and Section carry a key; any other kind of item yields null, so no key
    // ever matches it.
    if (const auto* v = std::get_if<core::Value>(&item)) return &v->key;
    if (const auto* t = std::get_if<core::Table>(&item)) return &t->key;
    if (const auto* b = std::get_if<core::Bullets>(&item)) return &b->key;
    if (const auto* s = std::get_if<core::Section>(&item)) return &s->key;
    return nullptr;
}

// Looks only at the section's direct items; the first item of type T with a matching key wins, and
// later duplicates are never reached.
template <class T> const T* ownItem(const core::Section& section, const std::string& key) {
    for (const core::Item& item : section.items)
        if (const auto* found = std::get_if<T>(&item); found && found->key == key) return found;
    return nullptr;
}

} // namespace

const core::Section* findSection(const core::Section& section, const std::string& key) {
    // The section itself is tested before its items, so an outer section shadows an inner one that
    // has the same key.
    if (section.key == key) return &section;
    for (const core::Item& item : section.items)
        if (const auto* sub = std::get_if<core::Section>(&item))
            if (const core::Section* found = findSection(*sub, key)) return found;
    return nullptr;
}

const core::Section* findSection(const core::Document& document, const std::string& key) {
    for (const core::Section& section : document)
        if (const core::Section* found = findSection(section, key)) return found;
    return nullptr;
}

// Subsections are searched before the section's own items, so when the key sits both here and
// deeper down, the deepest holder is returned.
const core::Section* sectionHolding(const core::Section& section, const std::string& key) {
    for (const core::Item& item : section.items)
        if (const auto* sub = std::get_if<core::Section>(&item))
            if (const core::Section* found = sectionHolding(*sub, key)) return found;
    for (const core::Item& item : section.items)
        if (const std::string* own = itemKey(item); own && *own == key) return &section;
    return nullptr;
}

const core::Section* sectionHolding(const core::Document& document, const std::string& key) {
    for (const core::Section& section : document)
        if (const core::Section* found = sectionHolding(section, key)) return found;
    return nullptr;
}

const core::Value* findValue(const core::Section& section, const std::string& key) {
    return ownItem<core::Value>(section, key);
}

const core::Table* findTable(const core::Section& section, const std::string& key) {
    return ownItem<core::Table>(section, key);
}

const core::Bullets* findBullets(const core::Section& section, const std::string& key) {
    return ownItem<core::Bullets>(section, key);
}

// --- Rich text ----------------------------------------------------------------------------------

QString valuesHtml(const core::Section& section) {
    QString html = "<table cellspacing=\"0\" cellpadding=\"2\">";
    // HTML collapses runs of blanks, so after escaping, each three spaces in a value become three
    // non-breaking spaces; "12   34" keeps its wide gap.
    for (const core::ReportLine& line : core::textLines(section))
        html += QString("<tr><td>%1</td><td>&nbsp;&nbsp;%2</td></tr>")
                    .arg(qs(line.label).toHtmlEscaped(),
                         qs(line.value).toHtmlEscaped().replace("   ", "&nbsp;&nbsp;&nbsp;"));
    return html + "</table>";
}

QString bulletsHtml(const core::Bullets& bullets) {
    QString items;
    for (const std::string& item : bullets.items)
        items += "<li>" + qs(item).toHtmlEscaped() + "</li>";
    // An empty list gives an empty string, title included.
    return items.isEmpty()
               ? QString()
               : "<b>" + qs(bullets.title).toHtmlEscaped() + "</b><ul>" + items + "</ul>";
}

QString sectionHtml(const core::Section& section, const std::optional<QString>& heading) {
    // A given heading is used as it is, markup included, while the section's own title is escaped.
    const QString title = heading ? *heading : qs(section.title).toHtmlEscaped();
    QString html = (title.isEmpty() ? QString() : "<b>" + title + "</b>") + valuesHtml(section);
    for (const core::Item& item : section.items)
        if (const auto* b = std::get_if<core::Bullets>(&item);
            b && b->kind == core::Bullets::Kind::Warnings)
            html += bulletsHtml(*b);
    return html;
}

// --- Paper --------------------------------------------------------------------------------------

QFont PrintedLines::font(int size, bool bold) {
    QFont font = platform::fontForFamily("Helvetica");
    font.setPixelSize(size);
    font.setBold(bold);
    return font;
}

void PrintedLines::block(const QString& text, const QFont& font,
                         const QList<QTextOption::Tab>& tabs, bool wraps, double space) {
    QTextBlockFormat format;
    format.setTabPositions(tabs);
    format.setNonBreakableLines(!wraps);
    format.setTopMargin(space);
    QTextCharFormat characters;
    characters.setFont(font);
    // A new document already holds one empty block. The first text takes that block's formats
    // instead of adding a block, so the print never starts with a blank line.
    if (cursor_.document()->isEmpty()) {
        cursor_.setBlockFormat(format);
        cursor_.setBlockCharFormat(characters);
    } else {
        cursor_.insertBlock(format, characters);
    }
    cursor_.insertText(text, characters);
}

void PrintedLines::heading(const QString& text, double space) {
    block(text, font(kTextSize + 2, true), {}, false, space);
}

void PrintedLines::subheading(const QString& text) {
    block(text, font(kTextSize, true), {}, false, 12);
}

void PrintedLines::values(const core::Section& section) {
    const std::vector<core::ReportLine> lines = core::textLines(section);
    const QFont text = font(kTextSize);
    double labels = 0;
    for (const core::ReportLine& line : lines)
        labels = std::max(labels, QFontMetricsF(text).horizontalAdvance(qs(line.label)));
    const QList<QTextOption::Tab> tabs{
        QTextOption::Tab(labels + 2 * kColumnGap, QTextOption::LeftTab)};
    for (const core::ReportLine& line : lines)
        block(qs(line.label + "\t" + line.value), text, tabs);
}

void PrintedLines::table(const core::Table& table, bool sentence) {
    const QString caption = qs(table.caption);
    // A caption "Heading (rows say this)" is split at the first " (". The part before it becomes
    // the subheading. With `sentence` and a closing bracket, the bracketed words become "Rows say
    // this.", capitalised, with a full stop, and any newlines in them become spaces.
    const qsizetype open = caption.indexOf(" (");
    if (!caption.isEmpty()) subheading(open < 0 ? caption : caption.left(open));
    if (sentence && open >= 0 && caption.endsWith(')')) {
        QString words = caption.mid(open + 2, caption.size() - open - 3).replace('\n', ' ');
        if (!words.isEmpty()) words[0] = words[0].toUpper();
        block(words + ".", font(kTextSize), {}, true);
    }

    std::vector<std::vector<std::string>> rows = core::textRows(table);
    // The header goes in with the rows, so the column widths and the printed lines cover it too.
    rows.insert(rows.begin(), core::textHeader(table));
    QFont face;
    QList<QTextOption::Tab> tabs;
    // Each size measures every cell, and the right tabs sit at the running sum of the widths plus
    // gaps. With widths 40, 20 and 30, the tabs fall at 68 and 106; if 106 exceeds width_, the
    // next smaller size is tried, and if none fits, size 5 stays.
    for (int size = kLargestTableSize; size >= kSmallestTableSize; --size) {
        face = font(size);
        const QFontMetricsF metrics(face);
        std::vector<double> widths(rows.front().size(), 0.0);
        for (const auto& row : rows)
            for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c)
                widths[c] = std::max(widths[c], metrics.horizontalAdvance(qs(row[c])));
        tabs.clear();
        double right = widths.empty() ? 0 : widths[0];
        for (std::size_t c = 1; c < widths.size(); ++c) {
            right += kColumnGap + widths[c];
            tabs.append(QTextOption::Tab(right, QTextOption::RightTab));
        }
        if (right <= width_) break;
    }
    for (const auto& row : rows) {
        QStringList cells;
        for (const std::string& cell : row)
            cells << qs(cell);
        // Cells are joined by tabs, so the first cell starts at the left margin and each following
        // cell ends at its right tab stop.
        block(cells.join('\t'), face, tabs);
    }
}

void PrintedLines::bullets(const core::Bullets& bullets) {
    if (bullets.items.empty()) return;
    subheading(qs(bullets.title));
    const QFont text = font(kTextSize);
    for (const std::string& item : bullets.items)
        block(QString::fromUtf8("\u2013 ") + qs(item), text, {}, true);
}

void PrintedLines::subsection(const core::Section& section) {
    if (!section.title.empty()) subheading(qs(section.title));
    values(section);
}

// --- The clipboard ------------------------------------------------------------------------------

QString clipboardText(const core::Document& document) {
    // The core's CSV writer, with a tab as the separator, produces the text.
    return qs(core::documentText(document, core::ReportFormat::Csv, '\t'));
}

} // namespace dalvira
