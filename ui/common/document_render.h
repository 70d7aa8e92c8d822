#pragma once

// The report document (core/report/report_document.h) drawn for the toolkit's media: rich text
// for the windows' labels, lines of a QTextDocument for the printer, and the tab-separated text
// of the clipboard. The windows pick the sections and values they show by key and hand them
// here; none lays out a report's lines itself.

#include "core/report/report_document.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QTextOption>

#include <optional>
#include <string>
#include <vector>

class QTextCursor;

namespace dalvira {

// --- Finding parts of a document by key ---------------------------------------------------------

// The section keyed `key`, searched depth first through the document or a section's items.
const core::Section* findSection(const core::Document& document, const std::string& key);
const core::Section* findSection(const core::Section& section, const std::string& key);
// The innermost section that holds an item (value, table, list or section) keyed `key` itself.
const core::Section* sectionHolding(const core::Document& document, const std::string& key);
const core::Section* sectionHolding(const core::Section& section, const std::string& key);
// An item keyed `key` among a section's own items (not its subsections').
const core::Value* findValue(const core::Section& section, const std::string& key);
const core::Table* findTable(const core::Section& section, const std::string& key);
const core::Bullets* findBullets(const core::Section& section, const std::string& key);

// --- Rich text ----------------------------------------------------------------------------------

// The values people read as a two-column table of label and value; the blanks that set an
// interval off from its value stay as wide as written.
QString valuesHtml(const core::Section& section);
// The list under its bold title, or nothing when it has no items.
QString bulletsHtml(const core::Bullets& bullets);
// A section as a label shows it: its title in bold (or `heading` instead, none when empty), its
// values, then its warnings. Tables are shown in table widgets (textHeader/textRows), notes on
// method only on paper.
QString sectionHtml(const core::Section& section, const std::optional<QString>& heading = {});

// --- Paper --------------------------------------------------------------------------------------

// Writes document parts as lines of a QTextDocument for printing, `width` points wide. Every
// line is a block of its own that never wraps (lists and sentences excepted), with tab stops for
// columns, so pages break between lines and never inside one. Sizes are in points on paper.
class PrintedLines {
public:
    PrintedLines(QTextCursor& cursor, double width) : cursor_(cursor), width_(width) {}

    static constexpr int kTextSize = 10;
    static QFont font(int size, bool bold = false);

    // One block of text; unless it `wraps`, it stays one line whatever its length.
    void block(const QString& text, const QFont& font, const QList<QTextOption::Tab>& tabs = {},
               bool wraps = false, double space = 0);
    // A heading over a part, larger than the text.
    void heading(const QString& text, double space = 0);
    // A bold heading within a part, set off above.
    void subheading(const QString& text);

    // The section's values people read, the values lined up by tab after the longest label.
    void values(const core::Section& section);
    // The table as people read it, the first column at the left and the others right-aligned,
    // in the largest size from 9 down to 5 at which the widest row fits the width. Its caption
    // "Heading (what the rows say)" gives a subheading and, with `sentence`, the words in
    // brackets as a sentence under it.
    void table(const core::Table& table, bool sentence = true);
    // The list under its bold title, each item a wrapping line; nothing when it has no items.
    void bullets(const core::Bullets& bullets);
    // A subsection: its title as a subheading, then its values.
    void subsection(const core::Section& section);

private:
    QTextCursor& cursor_;
    double width_;
};

// --- The clipboard ------------------------------------------------------------------------------

// The document as the tab-separated text a spreadsheet takes from the clipboard.
QString clipboardText(const core::Document& document);

} // namespace dalvira
