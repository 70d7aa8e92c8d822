/*
 * Reads a delimited text of cases into rows of cells, guesses which column holds the status and
 * which the score, picks the abnormal and normal status values, and sorts each row's score into
 * the normal or abnormal list. The calls go in order: readScoreSheet, then guessColumns, then
 * columnValues on the status column feeding guessStatusValues, then readCases with the resulting
 * ScoreChoice. Rows that fit neither status value or lack a finite score are kept only as line
 * numbers.
 */
#include "score_cases.h"

#include "table_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

namespace dalvira::core {
namespace {

// tolower is given an unsigned char value because passing it a negative char is undefined
// behaviour.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// One line split into trimmed cells. A cell may be quoted, with "" standing for a quote, so
// that spreadsheet exports with quoted labels read as typed.
std::vector<std::string> splitLine(std::string_view line, char delimiter) {
    std::vector<std::string> cells;
    std::size_t at = 0;
    while (true) {
        std::string cell;
        const std::size_t start = at;
        // Blanks before an opening quote are skipped, so a cell written with a blank before "a,b"
        // is still read as quoted.
        while (at < line.size() && line[at] == ' ')
            ++at;
        if (at < line.size() && line[at] == '"') {
            ++at;
            // Inside quotes a delimiter is ordinary text: x,"a,b",y gives x, a,b and y. A quote
            // with no closing partner takes the rest of the line.
            while (at < line.size()) {
                if (line[at] == '"') {
                    if (at + 1 < line.size() && line[at + 1] == '"') {
                        cell += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                cell += line[at++];
            }
            // Any text between the closing quote and the next delimiter is trimmed and appended to
            // the cell.
            const std::size_t end = std::min(line.find(delimiter, at), line.size());
            cell += trimmedCell(line.substr(at, end - at));
            at = end;
        } else {
            // The cell starts at `start`, not `at`, so its leading blanks are taken here and left
            // to trimmedCell.
            const std::size_t end = std::min(line.find(delimiter, start), line.size());
            cell = trimmedCell(line.substr(start, end - start));
            at = end;
        }
        cells.push_back(std::move(cell));
        // A line ending in a delimiter yields one more, empty cell: "a," gives "a" and "".
        if (at >= line.size()) break;
        ++at; // past the delimiter
    }
    return cells;
}

bool isBlank(std::string_view line) {
    return trimmedCell(line).empty();
}

// One parseable cell is enough, so a header line must hold no number at all.
bool holdsNumber(const std::vector<std::string>& cells) {
    double value = 0;
    return std::any_of(cells.begin(), cells.end(),
                       [&](const std::string& cell) { return parseScore(cell, value); });
}

// Names match by substring after lowering, so "Subgroup" matches "group"; the first matching
// column from the left wins, and `skip` keeps the score search off the status column.
int findColumn(const std::vector<std::string>& header, std::initializer_list<const char*> words,
               int skip) {
    for (int column = 0; column < static_cast<int>(header.size()); ++column) {
        if (column == skip) continue;
        const std::string name = lower(header[column]);
        for (const char* word : words)
            if (name.find(word) != std::string::npos) return column;
    }
    return -1;
}

bool isOneOf(const std::string& value, std::initializer_list<const char*> words) {
    const std::string name = lower(value);
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return name == w; });
}

} // namespace

int ScoreSheet::columnCount() const {
    std::size_t widest = header.size();
    for (const Row& row : rows)
        widest = std::max(widest, row.cells.size());
    return static_cast<int>(widest);
}

// from_chars rejects a leading '+', so one is dropped first; trailing text, out-of-range values
// and a parsed inf or nan all fail, and `value` is written only on success.
bool parseScore(std::string_view text, double& value) {
    text = trimmedCell(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    double parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

ScoreSheet readScoreSheet(std::string_view text) {
    ScoreSheet sheet;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3); // byte order mark
    bool first = true;
    int lineNumber = 0;
    while (!text.empty()) {
        // Blank lines are skipped but still counted, so line numbers match the file.
        ++lineNumber;
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        // When the last line has no newline, end equals the size and the min keeps the prefix
        // removal in range.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (isBlank(line)) continue;
        // Only the first non-blank line decides the delimiter for the whole sheet.
        if (first) sheet.delimiter = line.find('\t') != std::string_view::npos ? '\t' : ',';
        std::vector<std::string> cells = splitLine(line, sheet.delimiter);
        // A first line without a single number names the columns.
        if (first && !holdsNumber(cells)) {
            sheet.header = std::move(cells);
        } else {
            sheet.rows.push_back({lineNumber, std::move(cells)});
        }
        first = false;
    }
    return sheet;
}

// Header {"group","value"} gives status 0 and score 1; a header with only "score" in column 0
// gives score 0 and status 1; an empty header falls back to 0 and 1.
void guessColumns(const ScoreSheet& sheet, ScoreChoice& choice) {
    int status = findColumn(sheet.header, {"status", "class", "group", "truth"}, -1);
    int score = findColumn(sheet.header, {"score", "rating", "value"}, status);
    // With only one of the two named, the other is the first column left over.
    if (status < 0 && score < 0) {
        status = 0;
        score = 1;
    } else if (status < 0) {
        status = score == 0 ? 1 : 0;
    } else if (score < 0) {
        score = status == 0 ? 1 : 0;
    }
    choice.statusColumn = status;
    choice.scoreColumn = score;
}

std::vector<std::string> columnValues(const ScoreSheet& sheet, int column) {
    std::vector<std::string> values;
    for (const ScoreSheet::Row& row : sheet.rows) {
        // Rows too short for the column add nothing; duplicates are found by linear search, exact
        // and case-sensitive.
        if (column < 0 || column >= static_cast<int>(row.cells.size())) continue;
        const std::string& value = row.cells[column];
        if (!value.empty() && std::find(values.begin(), values.end(), value) == values.end())
            values.push_back(value);
    }
    return values;
}

void guessStatusValues(const std::vector<std::string>& values, ScoreChoice& choice) {
    choice.abnormalValue.clear();
    choice.normalValue.clear();
    if (values.empty()) return;
    // Working on a sorted copy makes the guess independent of the order in which values appear.
    std::vector<std::string> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const auto find = [&](std::initializer_list<const char*> words, const std::string& not_) {
        for (const std::string& v : sorted)
            if (v != not_ && isOneOf(v, words)) return v;
        return std::string();
    };
    // Words match whole values case-insensitively; among several matches the first in sort order
    // wins.
    choice.abnormalValue = find({"abnormal", "nonnormal", "1", "yes", "y", "true", "t", "positive",
                                 "pos", "+", "diseased", "disease", "case", "malignant"},
                                std::string());
    // With {"A","B"} no word matches, so the abnormal value is "B" and the normal one "A"; with a
    // single value the normal value stays empty.
    if (choice.abnormalValue.empty()) choice.abnormalValue = sorted.back();
    choice.normalValue = find({"normal", "0", "no", "n", "false", "f", "negative", "neg", "-",
                               "healthy", "control", "benign"},
                              choice.abnormalValue);
    if (choice.normalValue.empty())
        for (const std::string& v : sorted)
            if (v != choice.abnormalValue) {
                choice.normalValue = v;
                break;
            }
}

// The status is compared exactly with the chosen texts, and an empty status is never taken, even
// when a chosen value is empty.
ScoreCases readCases(const ScoreSheet& sheet, const ScoreChoice& choice) {
    ScoreCases cases;
    for (const ScoreSheet::Row& row : sheet.rows) {
        const int width = static_cast<int>(row.cells.size());
        double score = 0;
        const bool scoreRead = choice.scoreColumn >= 0 && choice.scoreColumn < width &&
                               parseScore(row.cells[choice.scoreColumn], score);
        const std::string status = choice.statusColumn >= 0 && choice.statusColumn < width
                                       ? row.cells[choice.statusColumn]
                                       : std::string();
        if (scoreRead && !status.empty() && status == choice.abnormalValue)
            cases.abnormal.push_back(score);
        else if (scoreRead && !status.empty() && status == choice.normalValue)
            cases.normal.push_back(score);
        else
            cases.unreadableLines.push_back(row.line);
    }
    return cases;
}

} // namespace dalvira::core
