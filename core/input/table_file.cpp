/*
 * Reads a small table of counts, normal and abnormal cases per category, from text, and writes one
 * back. readTable decodes the bytes, guesses the separator and splits records, taking out one
 * optional "title" line. It then picks one layout: rows labelled normal and abnormal, a header
 * naming the columns, or unlabelled lines of counts. Each layout ends in fromRows or fromColumns.
 * Any refusal carries a line, a field and a reason, where 0 means none. When no table results, the
 * file is also surveyed as a file of cases, so the message can say it holds scores rather than
 * counts. writeTable writes the header layout that readTable reads back.
 */
#include "core/input/table_file.h"

#include "core/input/score_import.h"
#include "core/text/csv_text.h"
#include "core/text/number_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

namespace dalvira::core {
namespace {

// The two-range std::equal makes strings of different lengths unequal. The casts to unsigned char
// keep std::tolower defined for bytes above 127.
bool equalsNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Drops at most one leading sign or point, then asks for a digit: "-5", ".5" and "7kg" look
// numeric, while "+.5", "" and "n/a" do not.
bool looksNumeric(std::string_view s) {
    if (!s.empty() && (s.front() == '-' || s.front() == '+' || s.front() == '.'))
        s.remove_prefix(1);
    return !s.empty() && std::isdigit(static_cast<unsigned char>(s.front()));
}

// Only ASCII digits pass, so "-3", "1.0" and " 5" are refused. Leading zeros are dropped but one
// digit is kept, so "000" reads as "0" and "00012" as "12". More than four digits left means the
// value is out of range 0..9999.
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
    // The record as written, which titleFrom reads so that separators inside an unquoted title
    // stay part of it.
    std::string_view raw;
};

// The order matters: columnHeader indexes its slot array by this enum's value.
enum class Column { Category, Normal, Abnormal, From, To, Total };

// A header cell in its words: "Normal_cases" is {"normal", "cases"}.
std::vector<std::string> wordsOf(std::string_view name) {
    // Starts with one empty word, and a non-alphanumeric character opens a new word only after a
    // non-empty one, so runs of separators make no empty words. "Normal__cases " gives {"normal",
    // "cases"}, and an empty name gives no words.
    std::vector<std::string> words(1);
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            words.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (!words.back().empty())
            words.emplace_back();
    }
    if (words.back().empty()) words.pop_back();
    return words;
}

// The columns a header cell names by its words, wherever they stand in it: "Normal cases" the
// normal counts, "Abnormal cases" or "non-normal" the abnormal ones, "Total" their sum. None:
// no column a table holds; more than one: a cell that cannot be read.
std::vector<Column> columnsNamed(std::string_view name) {
    const std::vector<std::string> words = wordsOf(name);
    // The words joined by single spaces, so "Cut_Score" and "cut  score" both match "cut score"
    // below.
    std::string whole;
    for (const std::string& w : words)
        whole += (whole.empty() ? "" : " ") + w;
    bool normal = false, abnormal = false, category = false, total = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // A word right after "non" or "not" is negated, so "non-normal" and "not normal" name the
        // abnormal column. "normal abnormal" names both, which the header refuses.
        const bool negated = i > 0 && (words[i - 1] == "non" || words[i - 1] == "not");
        if (w == "abnormal" || w == "nonnormal" || (w == "normal" && negated)) abnormal = true;
        if (w == "normal" && !negated) normal = true;
        if (w == "category") category = true;
        if (w == "total") total = true;
    }
    // These names count only as the whole cell, so "cut score 1" names nothing.
    category = category || whole == "cut score" || whole == "cut" || whole == "rating";
    total = total || whole == "sum";
    std::vector<Column> named;
    // Pushed in Column order, so the first two entries are what columnHeader's "names more than
    // one column" message lists.
    for (const auto& [is, column] :
         {std::pair{category, Column::Category}, std::pair{normal, Column::Normal},
          std::pair{abnormal, Column::Abnormal}, std::pair{whole == "from", Column::From},
          std::pair{whole == "to", Column::To}, std::pair{total, Column::Total}})
        if (is) named.push_back(column);
    return named;
}

// The group a row's label or a column's name stands for, when it names exactly one.
std::optional<Column> groupNamed(std::string_view name) {
    // A cell naming two columns, such as "normal total", is no group.
    const std::vector<Column> named = columnsNamed(name);
    if (named.size() == 1 && (named[0] == Column::Normal || named[0] == Column::Abnormal))
        return named[0];
    return std::nullopt;
}

// Total and any value outside the enum fall through to "total".
const char* columnWord(Column column) {
    switch (column) {
    case Column::Category:
        return "category";
    case Column::Normal:
        return "normal";
    case Column::Abnormal:
        return "abnormal";
    case Column::From:
        return "from";
    case Column::To:
        return "to";
    case Column::Total:
        break;
    }
    return "total";
}

// No table, the error as given, and looksLikeScores false.
TableFileResult failure(int line, int field, std::string reason) {
    return {std::nullopt, {line, field, std::move(reason)}, false};
}

// The counts of cells[first..], each checked.
TableFileResult parseCounts(const Line& line, std::size_t first, std::vector<std::int64_t>& out) {
    // Appends each count of cells[first..] to `out` and stops at the first bad cell, leaving the
    // counts read so far in `out`. Fields are reported 1-based. The default result has an empty
    // reason, which failed() takes as success.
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

bool failed(const TableFileResult& r) {
    // Success is an empty reason, so every refusal must give a non-empty one.
    return !r.error.reason.empty();
}

constexpr const char* kTotalChecked = "total (checked against the counts)";

// A total beside the counts is read only to be checked: a spreadsheet's sum that does not add
// up means the counts are not what they seem.
TableFileResult checkTotal(const Line& line, std::size_t place, std::int64_t sum) {
    // A total cell the line does not reach reads as empty. Up to six digits are accepted, unlike a
    // count's four, so a total above 9999 still reads: counts 4000 and 7000 check against "11000".
    const int field = static_cast<int>(place) + 1;
    const std::string_view text =
        place < line.cells.size() ? std::string_view(line.cells[place]) : std::string_view();
    if (text.empty()) return failure(line.line, field, "the total is empty");
    const bool digits = text.size() <= 6 && std::all_of(text.begin(), text.end(), [](char c) {
                            return c >= '0' && c <= '9';
                        });
    if (!digits || countFromText(text) != sum)
        return failure(line.line, field,
                       "the total " + quotedForMessage(text) + " is not the sum of the counts, " +
                           integerText(sum));
    return {};
}

TableFileResult tableOf(std::vector<std::int64_t> normal, std::vector<std::int64_t> abnormal) {
    CategoryTable table;
    table.normal = std::move(normal);
    table.abnormal = std::move(abnormal);
    return {std::move(table), {}, false};
}

// Two rows of counts from cells[first..]; a cell at `totalAt` holds the row's total instead.
TableFileResult fromRows(const Line& normal, const Line& abnormal, std::size_t first,
                         std::optional<std::size_t> totalAt = std::nullopt) {
    // A total placed before `first` is ignored: with labelled rows, first is 1, and the label cell
    // is never a total.
    constexpr std::size_t kNone = std::string::npos;
    const std::size_t total = totalAt && *totalAt >= first ? *totalAt : kNone;
    std::vector<std::int64_t> counts[2];
    const Line* lines[2] = {&normal, &abnormal};
    const Line& later = normal.line > abnormal.line ? normal : abnormal;
    const Line& earlier = normal.line > abnormal.line ? abnormal : normal;
    for (int g = 0; g < 2; ++g) {
        // A copy, because the total cell is overwritten. checkTotal then reads the original line
        // through lines[g].
        Line line = *lines[g];
        const bool hasTotal = total < line.cells.size();
        // The placeholder lets parseCounts pass the cell, and the erase below removes it. For
        // "normal,3,4,7" with first 1 and total 3, the copy reads {3,4,0}, index 2 is erased to
        // give {3,4}, and 7 is checked against the sum.
        if (hasTotal) line.cells[total] = "0"; // read below, where a sum may pass 9999
        if (auto r = parseCounts(line, first, counts[g]); failed(r)) return r;
        if (hasTotal) counts[g].erase(counts[g].begin() + static_cast<long>(total - first));
        // Also runs when this row is too short to reach the total, so checkTotal refuses it as
        // empty.
        if (total != kNone) {
            std::int64_t sum = 0;
            for (std::int64_t c : counts[g])
                sum += c;
            if (auto r = checkTotal(*lines[g], total, sum); failed(r)) return r;
        }
    }
    // A row of nothing but its label, or a total alone.
    if (counts[0].empty() || counts[1].empty())
        return failure(counts[0].empty() ? normal.line : abnormal.line, 0,
                       "the line holds no counts");
    // Widths are compared over all cells, label and total included. The later line is the one
    // blamed.
    if (later.cells.size() != earlier.cells.size())
        return failure(later.line, 0,
                       integerText(static_cast<std::int64_t>(later.cells.size())) +
                           " fields where line " + integerText(earlier.line) + " has " +
                           integerText(static_cast<std::int64_t>(earlier.cells.size())));
    // The field pointed at is that of the first count beyond the limit.
    if (counts[0].size() > kMostCategories)
        return failure(normal.line, static_cast<int>(first) + kMostCategories + 1,
                       "more than ten categories");
    return tableOf(std::move(counts[0]), std::move(counts[1]));
}

// Lines of one category each; which field holds what (none: not there), and how many fields
// a line may have.
struct ColumnPlaces {
    // width is the number of header cells. A line with more is refused, while a shorter one reads
    // its missing fields as empty and is refused by parseCounts.
    std::optional<std::size_t> category, normal, abnormal, from, to, total;
    std::size_t width = 0;
};

// Without a category column, the k-th line is category k+1. With one, each line gives its
// category, from 1 to kMostCategories, at most once. seenOn keeps the line that named each.
TableFileResult fromColumns(const std::vector<Line>& lines, const ColumnPlaces& at) {
    if (lines.empty()) return failure(0, 0, "no counts: the file holds no table");
    if (lines.size() > kMostCategories)
        return failure(lines[kMostCategories].line, 0, "more than ten categories");
    CategoryTable table;
    const bool ranges = at.from && at.to;
    std::array<int, kMostCategories + 1> seenOn{};
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const Line& line = lines[k];
        const auto field = [&](std::size_t place) {
            return place < line.cells.size() ? std::string_view(line.cells[place])
                                             : std::string_view();
        };
        if (line.cells.size() > at.width)
            return failure(line.line, static_cast<int>(at.width) + 1,
                           "a field beyond the " +
                               integerText(static_cast<std::int64_t>(at.width)) +
                               " columns the header names");
        const auto count = [&](std::size_t place, std::int64_t& out) -> TableFileResult {
            // The single cell is wrapped as a one-cell line so that parseCounts' checks and
            // messages apply. The field is then set back to the cell's real column, and value[0]
            // is read only on success.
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
        // The table grows to the highest category named, and categories between get zero counts.
        // Lines for categories 3 then 1 make three categories, with category 2 holding 0 and 0.
        if (table.normal.size() < category) {
            table.normal.resize(category, 0);
            table.abnormal.resize(category, 0);
            if (ranges) {
                table.from.resize(category, 0);
                table.to.resize(category, 0);
            }
        }
        // Both places are set by every caller: the header path only after namesBothGroups has
        // found one cell for each group, unlabelled by position.
        if (auto r = count(*at.normal, table.normal[category - 1]); failed(r)) return r;
        if (auto r = count(*at.abnormal, table.abnormal[category - 1]); failed(r)) return r;
        // The total is checked against this line's normal plus abnormal count.
        if (at.total)
            if (auto r = checkTotal(line, *at.total,
                                    table.normal[category - 1] + table.abnormal[category - 1]);
                failed(r))
                return r;
        if (ranges) {
            // Score ranges are read with parseNumber, so fractions and negatives are allowed here,
            // unlike counts.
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
        table.from.clear();
        table.to.clear();
    }
    return {std::move(table), {}, false};
}

// The title in the rest of a "title" line: a quoted cell as it is, else the text as typed, so
// separators inside it stay; empty cells a spreadsheet pads the line with are not part of it.
TableFileResult titleFrom(const Line& line, char separator, std::string& title) {
    std::string_view rest = line.raw;
    // Skips the first cell; if it opens a quote, the search moves to the closing quote, so a
    // separator inside the quoted word does not end it. An unclosed quote leaves no title text.
    std::size_t at = rest.find_first_not_of(" \t");
    if (at != std::string_view::npos && rest[at] == '"') at = rest.find('"', at + 1);
    const std::size_t sep = at == std::string_view::npos ? at : rest.find(separator, at);
    rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 1);
    const std::size_t start = rest.find_first_not_of(" \t");
    // A quoted title is taken as the splitter's second cell, and a third cell is refused.
    if (start != std::string_view::npos && rest[start] == '"') {
        if (line.cells.size() > 2) return failure(line.line, 3, "text follows the quoted title");
        title = line.cells.size() > 1 ? line.cells[1] : std::string();
    } else {
        // Trailing separators and blanks are trimmed, so "title,Blood test, fasting,," gives
        // "Blood test, fasting". `start` was found before trimming, and the min keeps it inside a
        // rest left all blank.
        while (!rest.empty() &&
               (rest.back() == separator || rest.back() == ' ' || rest.back() == '\t'))
            rest.remove_suffix(1);
        title = std::string(rest.substr(std::min(start, rest.size())));
    }
    // A quoted title can span lines; it is kept on one.
    std::replace_if(
        title.begin(), title.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return {};
}

// No cell looks numeric, so a line of empty cells also counts as names.
bool isNames(const Line& line) {
    return std::none_of(line.cells.begin(), line.cells.end(),
                        [](const std::string& f) { return looksNumeric(f); });
}

// A line of names is a table's header when it names the normal counts in one cell and the
// abnormal counts in another. (Names of categories may hold the words too, "probably normal",
// "definitely normal", but never once each.)
bool namesBothGroups(const Line& line) {
    if (!isNames(line)) return false;
    int normal = 0, abnormal = 0;
    for (const std::string& cell : line.cells) {
        const auto group = groupNamed(cell);
        normal += group == Column::Normal ? 1 : 0;
        abnormal += group == Column::Abnormal ? 1 : 0;
    }
    // Exactly one cell for each group: "probably normal, definitely normal, abnormal" names the
    // normal group twice and is no header.
    return normal == 1 && abnormal == 1;
}

// The header read by the words of its cells, every one of them: a cell naming no column of a
// table, naming two, or naming one a second time is refused rather than read by its place.
TableFileResult columnHeader(const Line& line, ColumnPlaces& at) {
    // Every cell must name exactly one column, once. Which column a field holds comes only from
    // these words.
    at.width = line.cells.size();
    for (std::size_t f = 0; f < line.cells.size(); ++f) {
        const std::string& cell = line.cells[f];
        const int field = static_cast<int>(f) + 1;
        const std::vector<Column> named = columnsNamed(cell);
        // Tested before the named check so that an empty cell gets its own message.
        if (cell.empty()) return failure(line.line, field, "the header leaves a column unnamed");
        if (named.empty())
            return failure(line.line, field,
                           "the header names a column " + quotedForMessage(cell) +
                               ", which a table does not have (its columns are category, "
                               "normal, abnormal, from, to and total)");
        if (named.size() > 1)
            return failure(line.line, field,
                           quotedForMessage(cell) + " names more than one column (" +
                               columnWord(named[0]) + " and " + columnWord(named[1]) + ")");
        // In the order of Column.
        std::optional<std::size_t>* const slots[] = {&at.category, &at.normal, &at.abnormal,
                                                     &at.from,     &at.to,     &at.total};
        // Indexed by Column's value, in the order of the slots array above.
        std::optional<std::size_t>& slot = *slots[static_cast<int>(named[0])];
        if (slot)
            return failure(line.line, field,
                           quotedForMessage(cell) + " names the " + columnWord(named[0]) +
                               " column a second time (field " +
                               integerText(static_cast<std::int64_t>(*slot) + 1) + ")");
        slot = f;
    }
    // "from" and "to" come only as a pair; the field blamed is the one present.
    if (at.from.has_value() != at.to.has_value())
        return failure(line.line, static_cast<int>(at.from ? *at.from : *at.to) + 1,
                       std::string("a column \"") + (at.from ? "from" : "to") +
                           "\" needs a column \"" + (at.from ? "to" : "from") + "\" beside it");
    return {};
}

std::string columnsLayout(const ColumnPlaces& at) {
    std::vector<std::pair<std::size_t, std::string>> named;
    for (const auto& [place, word] :
         {std::pair{at.category, "category"}, std::pair{at.normal, "normal"},
          std::pair{at.abnormal, "abnormal"}, std::pair{at.from, "from"}, std::pair{at.to, "to"},
          std::pair{at.total, kTotalChecked}})
        if (place) named.emplace_back(*place, word);
    // Sorted by field, so the layout reads in the file's order, such as "category, normal,
    // abnormal, total (checked against the counts)".
    std::sort(named.begin(), named.end());
    std::string out;
    for (const auto& [place, word] : named)
        out += (out.empty() ? "" : ", ") + word;
    return out;
}

// The one cell of a line of names that names a total, if any: a column of row sums.
std::optional<std::size_t> totalNamedIn(const Line* names) {
    // A cell naming the total and nothing else; two such cells give none.
    if (!names) return std::nullopt;
    std::optional<std::size_t> at;
    for (std::size_t f = 0; f < names->cells.size(); ++f)
        if (columnsNamed(names->cells[f]) == std::vector{Column::Total}) {
            if (at) return std::nullopt;
            at = f;
        }
    return at;
}

std::string rowsLayout(const std::string& rows, const std::optional<std::size_t>& total) {
    return rows + (total ? std::string(", and a ") + kTotalChecked : std::string());
}

// A labelled row: its first cell names one group, and counts follow.
bool isLabelledRow(const Line& line) {
    // The first cell must exist, as for every split line. A numeric cell must follow, so the
    // header "normal,abnormal" is names and not a labelled row.
    return !isNames(line) && groupNamed(line.cells[0]).has_value();
}

// One line for each group in any order. A single line of names is allowed before either, and a
// total is looked for in it. Any other line is refused.
TableFileResult labelledRows(const std::vector<Line>& lines) {
    const Line* normal = nullptr;
    const Line* abnormal = nullptr;
    const Line* names = nullptr;
    for (const Line& line : lines) {
        const std::string& first = line.cells[0];
        const auto group = isLabelledRow(line) ? groupNamed(first) : std::nullopt;
        const Line** slot = group == Column::Normal     ? &normal
                            : group == Column::Abnormal ? &abnormal
                                                        : nullptr;
        if (slot) {
            if (*slot)
                return failure(line.line, 1,
                               std::string("a second line of ") + columnWord(*group) + " counts");
            *slot = &line;
        } else if (!normal && !abnormal && !names) {
            names = &line; // the categories' names
        } else {
            return failure(line.line, 1,
                           quotedForMessage(first) +
                               " starts a line of a table labelled by rows, whose lines start "
                               "\"normal\" or \"abnormal\"");
        }
    }
    // Called only when some line is labelled, so one of the two is present here.
    if (!normal || !abnormal)
        return failure(0, 0,
                       std::string("a line starts \"") + (normal ? "normal" : "abnormal") +
                           "\" but none starts \"" + (normal ? "abnormal" : "normal") + "\"");
    const auto total = totalNamedIn(names);
    // Field 1 onward: the label cell is not a count.
    TableFileResult result = fromRows(*normal, *abnormal, 1, total);
    result.layout = rowsLayout("rows labelled normal and abnormal", total);
    return result;
}

TableFileResult unlabelled(std::vector<Line> lines) {
    std::optional<Line> names;
    // A leading line of names is set aside as a header and is not read as counts.
    if (!lines.empty() && isNames(lines.front())) {
        names = std::move(lines.front());
        lines.erase(lines.begin());
    }
    if (lines.empty()) return failure(0, 0, "no counts: the file holds no table");
    // Every line is first read as counts, so a bad cell is reported where it stands, and all lines
    // must be as wide as the first.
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
    // Two lines of two or three counts are ambiguous: "3,5" over "2,7" could be normal {3,5} and
    // abnormal {2,7}, or categories 1 and 2 holding (3,5) and (2,7).
    if (lines.size() == 2 && categoryLines)
        return failure(lines[0].line, 0,
                       "two lines of " + integerText(static_cast<std::int64_t>(width)) +
                           " counts can be read two ways, as normal and abnormal rows or as one "
                           "line per category; start the lines with \"normal\" and "
                           "\"abnormal\", or put the header \"" +
                           (width == 3 ? "category,normal,abnormal" : "normal,abnormal") +
                           "\" above them");
    // Two lines of any other width are read as rows, normal first.
    if (lines.size() == 2) {
        const auto total = totalNamedIn(names ? &*names : nullptr);
        TableFileResult result = fromRows(lines[0], lines[1], 0, total);
        result.layout = rowsLayout("two rows of counts, normal then abnormal", total);
        return result;
    }
    if (categoryLines) {
        // Columns under a header are read by its words alone: a header that does not name them
        // says nothing about which holds which.
        if (names)
            return failure(
                names->line, 0,
                "the header does not say which column holds the normal counts and "
                "which the abnormal; name them \"normal\" and \"abnormal\" (as in \"" +
                    std::string(width == 3 ? "category,normal,abnormal" : "normal,abnormal") +
                    "\")");
        ColumnPlaces at;
        // With three fields the first is the category number, checked from 1 to kMostCategories
        // and never repeated. With two, lines are categories in order. A single line of this width
        // is one category.
        if (width == 3) at.category = 0;
        at.normal = width - 2;
        at.abnormal = width - 1;
        at.width = width;
        TableFileResult result = fromColumns(lines, at);
        result.layout = "one line per category, unlabelled: " + columnsLayout(at);
        return result;
    }
    if (lines.size() == 1)
        return failure(lines[0].line, 0,
                       "only one line of counts; a table needs the normal counts on one line "
                       "and the abnormal counts on the next");
    // Three or more lines of a width other than two or three fit no layout; the third line is
    // blamed.
    return failure(lines[2].line, 0,
                   "a table written by rows has two lines of counts, normal then abnormal");
}

// Whether a refused file looks like cases with scores: many lines, or numbers with fractions.
bool shapedLikeScores(const std::vector<Line>& lines) {
    // More lines than a header plus the most categories, or any fractional number, suggest a file
    // of scores.
    if (lines.size() > kMostCategories + 1) return true;
    for (const Line& line : lines)
        for (const std::string& cell : line.cells) {
            double value = 0;
            if (parseNumber(cell, value) && value != std::floor(value)) return true;
        }
    return false;
}

// The status and the score columns Import Scores would take from a file with a header, when it
// would take them: the file is then one case a line, not a table of counts.
std::optional<std::pair<std::string, std::string>> scoreColumns(std::string_view bytes) {
    // A full survey and decision with a default request, which guesses from names and content,
    // over the raw bytes. A pair is returned only when a header exists and both a status and a
    // score column were chosen, even if something is still undecided.
    ByteSource source(bytes);
    const ScoreSheet sheet = surveyScores(source);
    if (!sheet.error.empty() || !sheet.hasHeader) return std::nullopt;
    const ImportDecision decision = decideImport(sheet, {});
    const ImportChoice& choice = decision.choice;
    if (decision.refused || choice.status < 0 || choice.scores.empty()) return std::nullopt;
    const auto name = [&](int k) { return sheet.columns[static_cast<std::size_t>(k)].name; };
    return std::pair{name(choice.status), name(choice.scores.front())};
}

std::string shortestText(double value) {
    std::array<char, 32> buffer{};
    // to_chars without a format writes the shortest text that reads back as the same double, and
    // 32 characters hold any such form.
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
    // The size cap is checked before decoding.
    if (bytes.size() > kTableFileMaxBytes)
        return failure(0, 0, "the file is larger than 1 MB, too large for a table of counts");
    const DecodedText decoded = decodeText(bytes);
    if (!decoded.problem.empty()) return failure(0, 0, "the file " + decoded.problem);
    const std::string& text = decoded.text;
    // The separator is guessed once over the whole decoded text.
    const char separator = guessSeparator(text);

    std::optional<std::string> title;
    std::vector<Line> lines;
    CsvSplitter splitter(separator);
    CsvRecord record;
    std::size_t pos = 0;
    // A title line may come anywhere and is matched with letter case aside; a second one is
    // refused. A record's problem stops the reading at once.
    while (splitter.next(text, pos, true, record) == CsvSplitter::Step::Record) {
        if (!record.problem.empty()) return failure(record.line, 0, record.problem);
        Line line{record.line, {record.cells.begin(), record.cells.end()}, record.raw};
        if (equalsNoCase(line.cells[0], "title")) {
            if (title) return failure(line.line, 1, "a second title line");
            title.emplace();
            if (auto r = titleFrom(line, separator, *title); failed(r)) return r;
            continue;
        }
        lines.push_back(std::move(line));
    }

    // A labelled row anywhere decides the layout; failing that, a first line naming both groups
    // makes a header; otherwise the lines are unlabelled.
    const bool byLabelledRows = std::any_of(lines.begin(), lines.end(), isLabelledRow);
    const bool byHeader = !byLabelledRows && !lines.empty() && namesBothGroups(lines.front());
    TableFileResult result;
    if (byHeader) {
        ColumnPlaces at;
        result = columnHeader(lines.front(), at);
        if (!failed(result)) {
            result = fromColumns({lines.begin() + 1, lines.end()}, at);
            result.layout = "columns named in the header: " + columnsLayout(at);
        }
    } else if (byLabelledRows) {
        result = labelledRows(lines);
    } else {
        result = unlabelled(lines);
    }
    // The title goes only onto a table read whole.
    if (result.table && title) result.table->title = *title;
    if (!result.table) {
        result.layout.clear();
        // A header of a status and a score over the lines: cases, whatever else is wrong.
        const auto scores = !byHeader && !byLabelledRows && !lines.empty() && isNames(lines.front())
                                ? scoreColumns(bytes)
                                : std::nullopt;
        if (scores)
            result.error = {lines.front().line, 0,
                            "the columns " + quotedForMessage(scores->first) + " and " +
                                quotedForMessage(scores->second) +
                                " look like a status and a score: a file of cases, not a table "
                                "of counts"};
        result.looksLikeScores = scores || shapedLikeScores(lines);
    }
    return result;
}

std::string writeTable(const CategoryTable& table) {
    std::string title = table.title;
    std::replace_if(
        title.begin(), title.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    // Quoted when plain text would not read back as itself.
    const bool plain = title.empty() || (title.find_first_of("\",;\t") == std::string::npos &&
                                         title.front() != ' ' && title.back() != ' ');
    if (!plain) {
        std::string quoted = "\"";
        for (char c : title) {
            // Quotes are doubled: A "B" becomes "A ""B""".
            quoted += c;
            if (c == '"') quoted += '"';
        }
        title = quoted + "\"";
    }
    // The longer group sets the categories, and the shorter one is padded with zero counts.
    const std::size_t n = std::max(table.normal.size(), table.abnormal.size());
    // Ranges are written only when both from and to have an entry for each category.
    const bool ranges = table.from.size() == n && table.to.size() == n && n > 0;
    // Always the header layout with commas, "category,normal,abnormal", which readTable takes back
    // through its header path.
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
