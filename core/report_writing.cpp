/*
 * Formats report values as text: a ratio as a word or a number, label/value lines with the values
 * in one column, a table with a left-aligned first column and right-aligned others, one delimited
 * line, and JSON numbers, intervals and ratios. The functions share no state; the line writers end
 * every line with a newline, the JSON writers return bare values.
 */
#include "report_writing.h"

#include <algorithm>
#include <cmath>

namespace dalvira::core {

// Only a finite ratio reaches the number formatting below; the other two kinds return their word
// at once.
std::string ratioText(const Ratio& ratio, bool fullPrecisionNumbers) {
    switch (ratio.kind) {
    case Ratio::Kind::Infinite:
        return "infinite";
    case Ratio::Kind::Undefined:
        return "undefined";
    case Ratio::Kind::Finite:
        break;
    }
    return fullPrecisionNumbers ? fullPrecision(ratio.value) : readable(ratio.value);
}

// With labels "n" and "Area" the width is 4, so "n" gets 6 blanks and "Area" 3, and both values
// start in the eighth column.
std::string alignedLines(const std::vector<ReportLine>& lines) {
    std::size_t width = 0;
    for (const ReportLine& line : lines)
        width = std::max(width, line.label.size());
    std::string out;
    for (const ReportLine& line : lines)
        out += line.label + std::string(width + 3 - line.label.size(), ' ') + line.value + "\n";
    return out;
}

std::string alignedTable(const std::vector<std::string>& header,
                         const std::vector<std::vector<std::string>>& rows) {
    // Every row is indexed at each header column, so each row needs at least as many cells as the
    // header.
    std::vector<std::size_t> widths(header.size());
    for (std::size_t c = 0; c < header.size(); ++c) {
        widths[c] = header[c].size();
        for (const auto& row : rows)
            widths[c] = std::max(widths[c], row[c].size());
    }
    const auto line = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            // A width-5 column and the cell "12" give 3 blanks, after the cell in the first column
            // and before it in the others.
            const std::string pad(widths[c] - std::min(widths[c], cells[c].size()), ' ');
            text += (c ? "  " : "") + (c == 0 ? cells[c] + pad : pad + cells[c]);
        }
        return text + "\n";
    };
    std::string out = line(header);
    for (const auto& row : rows)
        out += line(row);
    return out;
}

std::string delimitedLine(const std::vector<std::string>& cells, char separator) {
    std::string out;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        std::string cell = cells[c];
        if (separator == '\t') {
            std::replace_if(
                cell.begin(), cell.end(),
                [](char ch) { return ch == '\t' || ch == '\n' || ch == '\r'; }, ' ');
        } else if (cell.find_first_of(",\"\n\r") != std::string::npos ||
                   (!cell.empty() && (cell.front() == ' ' || cell.back() == ' '))) {
            // Each inner quote is doubled inside the surrounding quotes: a"b becomes "a""b".
            std::string quoted = "\"";
            for (char ch : cell)
                quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            cell = quoted + "\"";
        }
        // The separator goes before every cell but the first, so no separator stands before the
        // newline.
        out += (c ? std::string(1, separator) : "") + cell;
    }
    return out + "\n";
}

// JSON has no literal for NaN or infinity, so those become null.
std::string jsonNumber(double value) {
    return std::isfinite(value) ? fullPrecision(value) : "null";
}

std::string jsonNumber(const std::optional<double>& value) {
    return value ? jsonNumber(*value) : "null";
}

std::string jsonInterval(const Interval& ci) {
    return "[" + jsonNumber(ci.low) + ", " + jsonNumber(ci.high) + "]";
}

std::string jsonInterval(const std::optional<Interval>& ci) {
    return ci ? jsonInterval(*ci) : "null";
}

std::string jsonRatio(const Ratio& ratio) {
    switch (ratio.kind) {
    case Ratio::Kind::Infinite:
        return "\"infinite\"";
    case Ratio::Kind::Undefined:
        return "null";
    case Ratio::Kind::Finite:
        break;
    }
    return jsonNumber(ratio.value);
}

} // namespace dalvira::core
