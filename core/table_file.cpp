#include "table_file.h"

#include "number_text.h"

#include <algorithm>
#include <cctype>

namespace dalvira::core {
namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

struct Fields {
    std::vector<std::string> values;
    std::string problem; // a quote left open, or text after a closing quote
};

// Parses `text` as one quoted field starting at its first character; returns the position just
// after the closing quote, or npos when the quote is never closed.
std::size_t unquote(std::string_view text, std::string& out) {
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] != '"') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
            out += '"';
            ++i;
        } else {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

Fields splitFields(std::string_view line, char separator) {
    Fields fields;
    std::size_t pos = 0;
    while (true) {
        std::size_t end = line.find(separator, pos);
        std::string_view raw = line.substr(pos, end == std::string_view::npos ? end : end - pos);
        const std::string_view field = trimmedCell(raw);
        if (!field.empty() && field.front() == '"') {
            // A quoted field may hold the separator, so find its end by the quotes.
            const std::size_t start = pos + static_cast<std::size_t>(field.data() - raw.data());
            std::string value;
            const std::size_t after = unquote(line.substr(start), value);
            if (after == std::string_view::npos) {
                fields.problem = "a quote is not closed";
                return fields;
            }
            end = line.find(separator, start + after);
            const std::string_view rest = line.substr(
                start + after, end == std::string_view::npos ? end : end - start - after);
            if (!trimmedCell(rest).empty()) {
                fields.problem = "text follows a closing quote";
                return fields;
            }
            fields.values.push_back(std::move(value));
        } else {
            fields.values.emplace_back(field);
        }
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    while (!fields.values.empty() && fields.values.back().empty())
        fields.values.pop_back();
    return fields;
}

bool looksNumeric(std::string_view s) {
    if (!s.empty() && (s.front() == '-' || s.front() == '+' || s.front() == '.'))
        s.remove_prefix(1);
    return !s.empty() && std::isdigit(static_cast<unsigned char>(s.front()));
}

std::optional<std::int64_t> countValue(std::string_view s) {
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    while (s.size() > 1 && s.front() == '0')
        s.remove_prefix(1);
    if (s.size() > 4) return std::nullopt;
    return countFromText(s);
}

struct CountLine {
    int line;
    std::vector<std::int64_t> counts;
};

TableFileResult failure(int line, int field, std::string reason) {
    return {std::nullopt, {line, field, std::move(reason)}};
}

TableFileResult fromRows(const std::vector<CountLine>& lines) {
    if (lines.size() == 1)
        return failure(lines[0].line, 0,
                       "only one line of counts; a table needs the normal counts on one line "
                       "and the abnormal counts on the next");
    if (lines.size() > 2)
        return failure(lines[2].line, 0,
                       "a table written by rows has two lines of counts, normal then abnormal");
    if (lines[0].counts.size() > kTableMaxCategories)
        return failure(lines[0].line, kTableMaxCategories + 1, "more than ten categories");
    TableFile table;
    table.normal = lines[0].counts;
    table.abnormal = lines[1].counts;
    return {std::move(table), {}};
}

TableFileResult fromColumns(const std::vector<CountLine>& lines) {
    if (lines.size() > kTableMaxCategories)
        return failure(lines[kTableMaxCategories].line, 0, "more than ten categories");
    TableFile table;
    const bool numbered = lines[0].counts.size() == 3;
    std::vector<int> seenOn(kTableMaxCategories + 1, 0);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto& counts = lines[k].counts;
        std::size_t category = k + 1;
        if (numbered) {
            if (counts[0] < 1 || counts[0] > kTableMaxCategories)
                return failure(lines[k].line, 1,
                               "category " + integerText(counts[0]) + " is not from 1 to 10");
            category = static_cast<std::size_t>(counts[0]);
            if (seenOn[category])
                return failure(lines[k].line, 1,
                               "category " + integerText(counts[0]) + " is already on line " +
                                   integerText(seenOn[category]));
            seenOn[category] = lines[k].line;
        }
        if (table.normal.size() < category) {
            table.normal.resize(category, 0);
            table.abnormal.resize(category, 0);
        }
        table.normal[category - 1] = counts[numbered ? 1 : 0];
        table.abnormal[category - 1] = counts[numbered ? 2 : 1];
    }
    return {std::move(table), {}};
}

std::string titleFromLine(std::string_view rest, std::string& problem) {
    rest = trimmedCell(rest);
    if (rest.empty() || rest.front() != '"') return std::string(rest);
    std::string value;
    const std::size_t after = unquote(rest, value);
    if (after == std::string_view::npos)
        problem = "a quote is not closed";
    else if (!trimmedCell(rest.substr(after)).empty())
        problem = "text follows a closing quote";
    return value;
}

} // namespace

std::string TableFileError::text() const {
    std::string out;
    if (line > 0) out += "line " + integerText(line);
    if (field > 0) out += ", field " + integerText(field);
    if (!out.empty()) out += ": ";
    return out + reason;
}

TableFileResult readTable(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    // One separator for the whole file: whichever of comma and tab comes first.
    const std::size_t firstSep = text.find_first_of(",\t");
    const char separator = firstSep != std::string_view::npos ? text[firstSep] : ',';

    std::optional<std::string> title;
    bool header = false;
    std::vector<CountLine> counts;
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line = trimmedCell(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;
        if (line.empty()) continue;

        const Fields fields = splitFields(line, separator);
        if (!fields.problem.empty()) return failure(lineNo, 0, fields.problem);
        if (fields.values.empty()) continue; // a row of empty cells
        if (!fields.values.empty() && equalsNoCase(fields.values[0], "title")) {
            if (title) return failure(lineNo, 1, "a second title line");
            const std::size_t sep = line.find(separator);
            std::string problem;
            title = titleFromLine(
                sep == std::string_view::npos ? std::string_view{} : line.substr(sep + 1), problem);
            if (!problem.empty()) return failure(lineNo, 2, problem);
            continue;
        }
        const bool names = std::none_of(fields.values.begin(), fields.values.end(),
                                        [](const std::string& f) { return looksNumeric(f); });
        if (names && !header && counts.empty()) {
            header = true;
            continue;
        }

        CountLine parsed{lineNo, {}};
        for (std::size_t f = 0; f < fields.values.size(); ++f) {
            const std::string& value = fields.values[f];
            const int field = static_cast<int>(f) + 1;
            if (value.empty()) return failure(lineNo, field, "the field is empty");
            const auto count = countValue(value);
            if (!count)
                return failure(lineNo, field,
                               "\"" + value + "\" is not a whole number from 0 to 9999");
            parsed.counts.push_back(*count);
        }
        if (!counts.empty() && parsed.counts.size() != counts[0].counts.size())
            return failure(lineNo, 0,
                           integerText(static_cast<std::int64_t>(parsed.counts.size())) +
                               " fields where line " + integerText(counts[0].line) + " has " +
                               integerText(static_cast<std::int64_t>(counts[0].counts.size())));
        counts.push_back(std::move(parsed));
    }

    if (counts.empty()) return failure(0, 0, "no counts: the file holds no table");
    const std::size_t width = counts[0].counts.size();
    const bool columns = (width == 2 || width == 3) && (header || counts.size() != 2);
    TableFileResult result = columns ? fromColumns(counts) : fromRows(counts);
    if (result.table && title) result.table->title = *title;
    return result;
}

std::string writeTable(const TableFile& table) {
    std::string title = table.title;
    std::replace_if(
        title.begin(), title.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    // Quote only when plain text would not read back as itself.
    if (!title.empty() && (title.front() == '"' || trimmedCell(title).size() != title.size())) {
        std::string quoted = "\"";
        for (char c : title) {
            quoted += c;
            if (c == '"') quoted += '"';
        }
        title = quoted + "\"";
    }
    std::string out = "title," + title + "\ncategory,normal,abnormal\n";
    const std::size_t n = std::max(table.normal.size(), table.abnormal.size());
    for (std::size_t k = 0; k < n; ++k) {
        const std::int64_t normal = k < table.normal.size() ? table.normal[k] : 0;
        const std::int64_t abnormal = k < table.abnormal.size() ? table.abnormal[k] : 0;
        out += integerText(static_cast<std::int64_t>(k + 1)) + "," + integerText(normal) + "," +
               integerText(abnormal) + "\n";
    }
    return out;
}

std::string_view trimmedCell(std::string_view cell) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!cell.empty() && blank(cell.front()))
        cell.remove_prefix(1);
    while (!cell.empty() && blank(cell.back()))
        cell.remove_suffix(1);
    return cell;
}

} // namespace dalvira::core
