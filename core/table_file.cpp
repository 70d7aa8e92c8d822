/*
 * Parses a small ratings table from CSV or TSV bytes and writes one back. readTable decodes the
 * text, splits it into records and pulls out a single title line. It then picks a layout: a named
 * column header goes to fromColumns, lines starting "normal" or "abnormal" go to labelledRows, and
 * anything else goes to unlabelled, which chooses rows or columns from the number of lines and
 * their width. Each path returns either a table or an error naming the line and the 1-based field,
 * and failures also say whether the file looks like raw scores. writeTable emits the title, header
 * and category lines that the column path reads back.
 */
#include "table_file.h"

#include "csv_text.h"
#include "number_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

namespace dalvira::core {
namespace {

// The four-iterator std::equal also compares lengths, so a prefix never matches. Characters are
// folded through tolower as unsigned char so that negative char values never reach it.
bool equalsNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Only the first character after one optional sign or point is checked, so "-5x" and ".7" count as
// numeric while "abc" and "-" do not. isNames relies on this to tell a header line from a line of
// counts.
bool looksNumeric(std::string_view s) {
    if (!s.empty() && (s.front() == '-' || s.front() == '+' || s.front() == '.'))
        s.remove_prefix(1);
    return !s.empty() && std::isdigit(static_cast<unsigned char>(s.front()));
}

// Only plain digits pass, with no sign. Leading zeros are dropped before the length test, so
// "00012" is read as 12 while "10000" is refused, which keeps counts to 0..9999. A lone "0"
// survives because the loop always keeps one character.
std::optional<std::int64_t> countValue(std::string_view s) {
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    while (s.size() > 1 && s.front() == '0')
        s.remove_prefix(1);
    if (s.size() > 4) return std::nullopt;
    return countFromText(s);
}

// One non-blank line of the file, its cells copied out of the reader.
struct Line {
    int line = 0;
    std::vector<std::string> cells;
    // A view of the record's text, not a copy. titleFrom reads it to recover separators inside an
    // unquoted title.
    std::string_view raw;
};

enum class Column { Category, Normal, Abnormal, From, To };

std::optional<Column> columnNamed(std::string_view name) {
    struct Name {
        std::string_view text;
        Column column;
    };
    // Several spellings map to Category. A header that names the category twice under different
    // spellings is still refused by the duplicate check in columnHeader.
    static constexpr Name names[] = {
        {"category", Column::Category}, {"cut score", Column::Category},
        {"cut", Column::Category},      {"rating", Column::Category},
        {"normal", Column::Normal},     {"abnormal", Column::Abnormal},
        {"from", Column::From},         {"to", Column::To},
    };
    for (const Name& n : names)
        if (equalsNoCase(name, n.text)) return n.column;
    return std::nullopt;
}

// The third member starts false here; readTable decides the score-shape flag later, for every
// result that has no table.
TableFileResult failure(int line, int field, std::string reason) {
    return {std::nullopt, {line, field, std::move(reason)}, false};
}

// The counts of cells[first..], each checked.
TableFileResult parseCounts(const Line& line, std::size_t first, std::vector<std::int64_t>& out) {
    // Fields are reported by their 1-based position in the whole line, so a count in cells[1] of a
    // labelled row is field 2. The first bad cell stops parsing, and out keeps the counts read
    // before it.
    for (std::size_t f = first; f < line.cells.size(); ++f) {
        const std::string& value = line.cells[f];
        const int field = static_cast<int>(f) + 1;
        if (value.empty()) return failure(line.line, field, "the field is empty");
        const auto count = countValue(value);
        if (!count)
            return failure(line.line, field,
                           quotedForMessage(value) + " is not a whole number from 0 to 9999");
        out.push_back(*count);
    }
    return {};
}

// A result counts as failed exactly when it carries a reason, so the empty {} returned by
// parseCounts and titleFrom means success.
bool failed(const TableFileResult& r) {
    return !r.error.reason.empty();
}

TableFileResult tableOf(std::vector<std::int64_t> normal, std::vector<std::int64_t> abnormal) {
    TableFile table;
    table.normal = std::move(normal);
    table.abnormal = std::move(abnormal);
    return {std::move(table), {}, false};
}

TableFileResult fromRows(const Line& normal, const Line& abnormal, std::size_t first) {
    std::vector<std::int64_t> counts[2];
    const Line* lines[2] = {&normal, &abnormal};
    for (int g = 0; g < 2; ++g)
        if (auto r = parseCounts(*lines[g], first, counts[g]); failed(r)) return r;
    // The two rows can be in either order, so a width mismatch is reported on whichever line comes
    // later. For example, "normal,1,2,3" above "abnormal,1,2" with first=1 reports the abnormal
    // line as "3 fields where line N has 4", because the widths include the skipped label cell.
    const Line& later = normal.line > abnormal.line ? normal : abnormal;
    const std::size_t widthLater = later.line == normal.line ? counts[0].size() : counts[1].size();
    const std::size_t widthEarlier =
        later.line == normal.line ? counts[1].size() : counts[0].size();
    if (counts[0].empty() || counts[1].empty())
        return failure(counts[0].empty() ? normal.line : abnormal.line, 0,
                       "the line holds no counts");
    if (widthLater != widthEarlier)
        return failure(later.line, 0,
                       integerText(static_cast<std::int64_t>(widthLater + first)) +
                           " fields where line " +
                           integerText(later.line == normal.line ? abnormal.line : normal.line) +
                           " has " + integerText(static_cast<std::int64_t>(widthEarlier + first)));
    // The reported field is the first count past kMostCategories, counted from the start of the
    // line including the label cells.
    if (counts[0].size() > kMostCategories)
        return failure(normal.line, static_cast<int>(first) + kMostCategories + 1,
                       "more than ten categories");
    return tableOf(std::move(counts[0]), std::move(counts[1]));
}

// Lines of one category each; `columns` says which field holds what (none: not there).
struct ColumnPlaces {
    std::optional<std::size_t> category, normal, abnormal, from, to;
};

// Without a category column each line becomes category k+1 in file order. With one, the numbers
// must run from 1 to kMostCategories and each may appear once. The table grows to the largest
// category named, and any gaps are padded with zero counts.
TableFileResult fromColumns(const std::vector<Line>& lines, const ColumnPlaces& at) {
    if (lines.empty()) return failure(0, 0, "no counts: the file holds no table");
    if (lines.size() > kMostCategories)
        return failure(lines[kMostCategories].line, 0, "more than ten categories");
    TableFile table;
    const bool ranges = at.from && at.to;
    // Indexed by category number, so slot 0 stays unused. An entry of 0 means no line named that
    // category; otherwise it holds the line that did.
    std::array<int, kMostCategories + 1> seenOn{};
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const Line& line = lines[k];
        // A line shorter than the header gives an empty view here, so the check reports "the field
        // is empty" instead of reading past the cells.
        const auto field = [&](std::size_t place) {
            return place < line.cells.size() ? std::string_view(line.cells[place])
                                             : std::string_view();
        };
        // Reuses parseCounts on a one-cell line so that a single value gets the same checks and
        // messages. The reported field is then moved from 1 to the real column.
        const auto count = [&](std::size_t place, std::int64_t& out) -> TableFileResult {
            Line one{line.line, {std::string(field(place))}, {}};
            std::vector<std::int64_t> value;
            TableFileResult r = parseCounts(one, 0, value);
            if (failed(r))
                r.error.field = static_cast<int>(place) + 1;
            else
                out = value[0];
            return r;
        };
        std::size_t category = k + 1;
        if (at.category) {
            std::int64_t number = 0;
            if (auto r = count(*at.category, number); failed(r)) return r;
            if (number < 1 || number > kMostCategories)
                return failure(line.line, static_cast<int>(*at.category) + 1,
                               "category " + integerText(number) + " is not from 1 to 10");
            category = static_cast<std::size_t>(number);
            if (seenOn[category])
                return failure(line.line, static_cast<int>(*at.category) + 1,
                               "category " + integerText(number) + " is already on line " +
                                   integerText(seenOn[category]));
            seenOn[category] = line.line;
        }
        if (table.normal.size() < category) {
            table.normal.resize(category, 0);
            table.abnormal.resize(category, 0);
            if (ranges) {
                table.from.resize(category, 0);
                table.to.resize(category, 0);
            }
        }
        // normal and abnormal are always set on this path, because columnHeader refuses a header
        // without them and unlabelled fills both.
        if (auto r = count(*at.normal, table.normal[category - 1]); failed(r)) return r;
        if (auto r = count(*at.abnormal, table.abnormal[category - 1]); failed(r)) return r;
        if (ranges) {
            // From and to are read as scores through parseNumber rather than as counts, so
            // fractions and negative values are accepted.
            for (const auto& [place, out] : {std::pair{*at.from, &table.from[category - 1]},
                                             std::pair{*at.to, &table.to[category - 1]}})
                if (!parseNumber(field(place), *out))
                    return failure(line.line, static_cast<int>(place) + 1,
                                   quotedForMessage(field(place)) + " is not a score");
        }
    }
    // Categories that no line named hold no cases, and span no scores of their own.
    if (ranges &&
        std::any_of(seenOn.begin() + 1, seenOn.begin() + 1 + static_cast<long>(table.normal.size()),
                    [](int l) { return l == 0; }) &&
        at.category) {
        // The whole table then keeps its counts but loses its ranges. For example, if only
        // categories 1 and 3 are named, category 2 has no line, so both range columns are cleared.
        table.from.clear();
        table.to.clear();
    }
    return {std::move(table), {}, false};
}

// The title in the rest of a "title" line: a quoted cell as it is, else the text as typed, so
// separators inside it stay; empty cells a spreadsheet pads the line with are not part of it.
TableFileResult titleFrom(const Line& line, char separator, std::string& title) {
    // Traces: for title,"a,b" the rest starts with a quote, so the splitter's cell a,b is taken.
    // For title,a,b,, the raw rest a,b,, loses its trailing separators and becomes a,b.
    std::string_view rest = line.raw;
    std::size_t at = rest.find_first_not_of(" \t");
    // When the first cell is itself quoted, the search skips to its closing quote, so a separator
    // inside it is not taken as the end of the cell.
    if (at != std::string_view::npos && rest[at] == '"') at = rest.find('"', at + 1);
    const std::size_t sep = at == std::string_view::npos ? at : rest.find(separator, at);
    rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 1);
    const std::size_t start = rest.find_first_not_of(" \t");
    if (start != std::string_view::npos && rest[start] == '"') {
        if (line.cells.size() > 2) return failure(line.line, 3, "text follows the quoted title");
        title = line.cells.size() > 1 ? line.cells[1] : std::string();
    } else {
        while (!rest.empty() &&
               (rest.back() == separator || rest.back() == ' ' || rest.back() == '\t'))
            rest.remove_suffix(1);
        title = std::string(rest.substr(std::min(start, rest.size())));
    }
    // A quoted title may hold line breaks. They become blanks so the title stays on one line,
    // matching what writeTable emits.
    std::replace_if(
        title.begin(), title.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return {};
}

// True when no cell looks numeric; an empty cell counts as a name.
bool isNames(const Line& line) {
    return std::none_of(line.cells.begin(), line.cells.end(),
                        [](const std::string& f) { return looksNumeric(f); });
}

// A header that names every column Dalvira reads by name, normal and abnormal among them.
std::optional<ColumnPlaces> columnHeader(const Line& line) {
    // Every cell must be a known column name, and each column may appear only once. Any unknown or
    // repeated name means the line is not a header, and readTable falls back to the other layouts.
    ColumnPlaces at;
    for (std::size_t f = 0; f < line.cells.size(); ++f) {
        const auto column = columnNamed(line.cells[f]);
        if (!column) return std::nullopt;
        std::optional<std::size_t>* slot = nullptr;
        switch (*column) {
        case Column::Category:
            slot = &at.category;
            break;
        case Column::Normal:
            slot = &at.normal;
            break;
        case Column::Abnormal:
            slot = &at.abnormal;
            break;
        case Column::From:
            slot = &at.from;
            break;
        case Column::To:
            slot = &at.to;
            break;
        }
        if (*slot) return std::nullopt;
        *slot = f;
    }
    if (!at.normal || !at.abnormal) return std::nullopt;
    return at;
}

// One unlabelled line is allowed, and only before the first labelled row; it is taken as the
// categories' names and ignored. Each label may appear only once.
TableFileResult labelledRows(const std::vector<Line>& lines) {
    const Line* normal = nullptr;
    const Line* abnormal = nullptr;
    bool names = false;
    for (const Line& line : lines) {
        const std::string& first = line.cells[0];
        const Line** slot = equalsNoCase(first, "normal")     ? &normal
                            : equalsNoCase(first, "abnormal") ? &abnormal
                                                              : nullptr;
        if (slot) {
            if (*slot) return failure(line.line, 1, "a second line of " + first + " counts");
            *slot = &line;
        } else if (!normal && !abnormal && !names) {
            names = true; // the categories' names
        } else {
            return failure(line.line, 1,
                           quotedForMessage(first) +
                               " starts a line of a table labelled by rows, whose lines start "
                               "\"normal\" or \"abnormal\"");
        }
    }
    // readTable only comes here when some line carries a label, so exactly one of the two is
    // present, and the message names it.
    if (!normal || !abnormal)
        return failure(0, 0,
                       std::string("a line starts \"") + (normal ? "normal" : "abnormal") +
                           "\" but none starts \"" + (normal ? "abnormal" : "normal") + "\"");
    return fromRows(*normal, *abnormal, 1);
}

// Drops one leading line of names, then requires every remaining line to be valid counts of the
// same width. Two lines are read as rows; lines two or three fields wide are read as categories,
// with an optional leading category number; any other shape is refused.
TableFileResult unlabelled(std::vector<Line> lines) {
    if (!lines.empty() && isNames(lines.front())) lines.erase(lines.begin());
    if (lines.empty()) return failure(0, 0, "no counts: the file holds no table");
    for (const Line& line : lines) {
        std::vector<std::int64_t> ignored;
        if (auto r = parseCounts(line, 0, ignored); failed(r)) return r;
        if (line.cells.size() != lines[0].cells.size())
            return failure(line.line, 0,
                           integerText(static_cast<std::int64_t>(line.cells.size())) +
                               " fields where line " + integerText(lines[0].line) + " has " +
                               integerText(static_cast<std::int64_t>(lines[0].cells.size())));
    }
    const std::size_t width = lines[0].cells.size();
    const bool categoryLines = width == 2 || width == 3;
    // Two lines of two or three counts fit both layouts. For example, "5,3" above "2,7" could be
    // two categories or two rows, so the file is refused rather than guessed.
    if (lines.size() == 2 && categoryLines)
        return failure(lines[0].line, 0,
                       "two lines of " + integerText(static_cast<std::int64_t>(width)) +
                           " counts can be read two ways, as normal and abnormal rows or as one "
                           "line per category; start the lines with \"normal\" and "
                           "\"abnormal\", or put the header \"" +
                           (width == 3 ? "category,normal,abnormal" : "normal,abnormal") +
                           "\" above them");
    if (lines.size() == 2) return fromRows(lines[0], lines[1], 0);
    if (categoryLines) {
        ColumnPlaces at;
        if (width == 3) at.category = 0;
        at.normal = width - 2;
        at.abnormal = width - 1;
        return fromColumns(lines, at);
    }
    if (lines.size() == 1)
        return failure(lines[0].line, 0,
                       "only one line of counts; a table needs the normal counts on one line "
                       "and the abnormal counts on the next");
    // Three or more lines wider than three fields can only be rows, and the third line is the
    // first one past a table written by rows.
    return failure(lines[2].line, 0,
                   "a table written by rows has two lines of counts, normal then abnormal");
}

// Whether a refused file looks like cases with scores: many lines, or numbers with fractions.
bool shapedLikeScores(const std::vector<Line>& lines) {
    // More lines than a full table and its header could use suggests one case per line.
    if (lines.size() > kMostCategories + 1) return true;
    for (const Line& line : lines)
        for (const std::string& cell : line.cells) {
            double value = 0;
            if (parseNumber(cell, value) && value != std::floor(value)) return true;
        }
    return false;
}

// std::to_chars without a format gives the shortest text that reads back as the same double, so
// from and to survive a write followed by a read.
std::string shortestText(double value) {
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

} // namespace

std::string TableFileError::text() const {
    std::string out;
    if (line > 0) out += "line " + integerText(line);
    if (field > 0) out += ", field " + integerText(field);
    if (!out.empty()) out += ": ";
    return out + reason;
}

TableFileResult readTable(std::string_view bytes) {
    // The size is checked before decoding, so oversized input is refused without being decoded or
    // split.
    if (bytes.size() > kTableFileMaxBytes)
        return failure(0, 0, "the file is larger than 1 MB, too large for a table of counts");
    const DecodedText decoded = decodeText(bytes);
    if (!decoded.problem.empty()) return failure(0, 0, "the file " + decoded.problem);
    const std::string& text = decoded.text;
    const char separator = guessSeparator(text);

    std::optional<std::string> title;
    std::vector<Line> lines;
    CsvSplitter splitter(separator);
    CsvRecord record;
    std::size_t pos = 0;
    while (splitter.next(text, pos, true, record) == CsvSplitter::Step::Record) {
        if (!record.problem.empty()) return failure(record.line, 0, record.problem);
        Line line{record.line, {record.cells.begin(), record.cells.end()}, record.raw};
        // The title line is taken out before layout detection, so it may appear anywhere and never
        // counts as a header or as data. A second title line fails.
        if (equalsNoCase(line.cells[0], "title")) {
            if (title) return failure(line.line, 1, "a second title line");
            title.emplace();
            if (auto r = titleFrom(line, separator, *title); failed(r)) return r;
            continue;
        }
        lines.push_back(std::move(line));
    }

    const bool byLabelledRows = std::any_of(lines.begin(), lines.end(), [](const Line& l) {
        return equalsNoCase(l.cells[0], "normal") || equalsNoCase(l.cells[0], "abnormal");
    });
    // A header is looked for only on the first non-title line. When one is found it takes
    // precedence over labels, and the remaining lines are read by columns.
    const auto header = lines.empty() ? std::nullopt : columnHeader(lines.front());
    TableFileResult result;
    if (header)
        result = fromColumns({lines.begin() + 1, lines.end()}, *header);
    else if (byLabelledRows)
        result = labelledRows(lines);
    else
        result = unlabelled(lines);
    if (result.table && title) result.table->title = *title;
    // Only failures get the score-shape guess, so a caller can suggest reading the file as cases
    // instead.
    if (!result.table) result.looksLikeScores = shapedLikeScores(lines);
    return result;
}

std::string writeTable(const TableFile& table) {
    std::string title = table.title;
    std::replace_if(
        title.begin(), title.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    // Quoted when plain text would not read back as itself.
    const bool plain = title.empty() || (title.find_first_of("\",;\t") == std::string::npos &&
                                         title.front() != ' ' && title.back() != ' ');
    if (!plain) {
        std::string quoted = "\"";
        for (char c : title) {
            quoted += c;
            if (c == '"') quoted += '"';
        }
        title = quoted + "\"";
    }
    // Count lists of unequal length are padded with zeros. Ranges are written only when there is
    // one pair per category, so a table whose ranges were cleared is written with three columns.
    const std::size_t n = std::max(table.normal.size(), table.abnormal.size());
    const bool ranges = table.from.size() == n && table.to.size() == n && n > 0;
    std::string out =
        "title," + title + "\ncategory,normal,abnormal" + (ranges ? ",from,to" : "") + "\n";
    for (std::size_t k = 0; k < n; ++k) {
        const std::int64_t normal = k < table.normal.size() ? table.normal[k] : 0;
        const std::int64_t abnormal = k < table.abnormal.size() ? table.abnormal[k] : 0;
        out += integerText(static_cast<std::int64_t>(k + 1)) + "," + integerText(normal) + "," +
               integerText(abnormal);
        if (ranges) out += "," + shortestText(table.from[k]) + "," + shortestText(table.to[k]);
        out += "\n";
    }
    return out;
}

} // namespace dalvira::core
