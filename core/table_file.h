#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dalvira::core {

// A ratings table as kept in a text file: counts by category, category 1 first.
struct TableFile {
    std::string title;
    std::vector<std::int64_t> normal;
    std::vector<std::int64_t> abnormal;

    bool operator==(const TableFile&) const = default;
};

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
    std::optional<TableFile> table;
    TableFileError error; // meaningful only without a table
};

inline constexpr int kTableMaxCategories = 10;
inline constexpr std::int64_t kTableMaxCount = 9999;

// Reads CSV or TSV in either layout:
// - two lines of counts, normal then abnormal, one field per category;
// - one line per category with two fields (normal, abnormal) or three (category, normal,
//   abnormal), category numbers 1 to 10 in any order, missing categories holding no cases.
// A line whose first field is "title" carries the title in the rest of the line; one line of
// names before the counts is a header. Blank lines, blanks around fields, a byte-order mark and
// trailing empty fields (as spreadsheets pad rows) are ignored. Two lines of counts without a
// header are read as rows; with a header, two or three fields a line are read as columns.
TableFileResult readTable(std::string_view text);

// The canonical form: a title line, a header, one line per category. readTable() gives back
// the same table; line breaks in the title become blanks since a title is one line.
std::string writeTable(const TableFile& table);

// A cell of a CSV or TSV line without the blanks, tabs and carriage returns around it.
std::string_view trimmedCell(std::string_view cell);

} // namespace dalvira::core
