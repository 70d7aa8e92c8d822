#pragma once

#include "core/input/category_table.h"
#include "core/input/limits.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dalvira::core {

// Why a text is not a table. `line` and `field` count from 1; 0 where the fault has no one
// place (an empty file names neither).
struct TableFileError {
    int line = 0;
    int field = 0;
    std::string reason;

    // "line 3, field 2: ..." as it is shown to the user.
    std::string text() const;
};

struct TableFileResult {
    std::optional<CategoryTable> table;
    TableFileError error; // meaningful only without a table
    // Refused, and shaped like a file of cases (a status and a score a line) rather than counts.
    bool looksLikeScores = false;
    // How a table was read, for a report to say: "columns named in the header: abnormal,
    // normal", "rows labelled normal and abnormal"...
    std::string layout = {};
};

// A table is a few lines; anything larger is not one.
inline constexpr std::size_t kTableFileMaxBytes = 1024 * 1024;

// Reads a table from CSV or TSV (separated by commas, semicolons or tabs, in UTF-8, UTF-16,
// UTF-32 or Windows-1252) in one of these layouts, chosen so that no file fits two of them:
// - labelled rows: a line whose first cell names the normal group ("normal", "Normal cases")
//   and one naming the abnormal group ("abnormal", "Non-normal"), then one count per category;
//   a line of category names before them is allowed, and a category named "total" there is a
//   column of row sums, checked and left out;
// - labelled columns: a header naming the normal counts in one cell and the abnormal counts in
//   another, by the words in them, in any order; and optionally "category" (categories 1 to 10
//   in any order, missing ones holding no cases), "from" and "to" (the scores a category spans),
//   and "total" (checked and left out); then one line per category. Any other header cell is
//   refused with its name;
// - unlabelled: two lines of counts, normal then abnormal, one per category (under a line of
//   category names, if any); or any other number of lines of two counts (normal, abnormal) or
//   three (category, normal, abnormal), one line per category, with no header, since a header
//   that does not name the groups cannot say which column is which. Two lines of two or three
//   counts fit both and are refused with a word on how to label them.
// A line whose first field is "title" carries the title in the rest of the line. Blank lines,
// blanks around fields and trailing empty fields (as spreadsheets pad rows) are ignored. A file
// whose header names a status and a score (as Import Scores would take them) is refused as a
// file of cases.
TableFileResult readTable(std::string_view bytes);

// The canonical form: a title line, a header, one line per category (with the score ranges
// when it has them). readTable() gives back the same table; line breaks in the title become
// blanks since a title is one line.
std::string writeTable(const CategoryTable& table);

} // namespace dalvira::core
