#include "core/report/report_writing.h"

#include "core/report/report_format.h"
#include "core/text/csv_text.h"
#include "core/text/number_text.h"

#include <algorithm>
#include <cmath>

namespace dalvira::core {
namespace {

// The length of the well-formed UTF-8 sequence at s[i], or 0 if there is none.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    // ASCII takes one byte. Lead bytes 0x80 to 0xC1 and 0xF5 upward are never valid and give
    // length 0; 0xC0 and 0xC1 could only start overlong two-byte forms.
    if (lead < 0x80) return 1;
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    // A sequence cut off by the end of the text counts as invalid, not as short.
    if (length == 0 || i + length > s.size()) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    const unsigned char second = byte(i + 1);
    // Example: the euro sign E2 82 AC passes every check and gives 3, while E0 80 80 is rejected
    // here as an overlong zero.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

// Plain ASCII with no control character: the text every medium takes as it is (numbers, keys,
// most names), told apart before any copy is made.
bool plainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x20 && b < 0x7F;
    });
}

// Calls `plain(c)` for each byte of the UTF-8 form of `text` that is no control character, and
// `control(code)` for each control character (C0, DEL or C1) in its place.
template <class Plain, class Control>
void eachCharacter(std::string_view text, Plain&& plain, Control&& control) {
    // Converting first means text that is not UTF-8 is judged as the Windows-1252 characters it
    // decodes to.
    const std::string s = asUtf8(text);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // C1 controls U+0080 to U+009F are encoded as C2 followed by 80..9F, and that second byte
        // equals the code point, so it is handed on and skipped. Any other C2 pair goes through as
        // two plain bytes.
        if (c < 0x20 || c == 0x7F)
            control(unsigned{c});
        else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0)
            control(unsigned{static_cast<unsigned char>(s[++i])}); // U+0080 to U+009F
        else
            plain(static_cast<char>(c));
    }
}

// Only the low byte of `code` is written, as two lowercase hex digits; every code passed here is
// below 0xA0.
void appendHex(std::string& out, const char* prefix, unsigned code) {
    static const char kHex[] = "0123456789abcdef";
    out += prefix;
    out += kHex[(code >> 4) & 0xF];
    out += kHex[code & 0xF];
}

} // namespace

// Empty text counts as UTF-8; the walk stops at the first byte that starts no well-formed
// sequence.
bool isUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8Length(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string asUtf8(std::string_view text) {
    if (isUtf8(text)) return std::string(text);
    std::string out;
    Utf8Decoder(TextEncoding::Windows1252).decode(text, out);
    return out;
}

std::string plainText(std::string_view text) {
    // Printable ASCII needs no escape, so it is copied without the character walk.
    if (plainAscii(text)) return std::string(text);
    std::string out;
    eachCharacter(
        text, [&](char c) { out += c; },
        [&](unsigned code) {
            switch (code) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                appendHex(out, code < 0x80 ? "\\x" : "\\u00", code);
            }
        });
    return out;
}

std::string delimitedCell(std::string_view text, char separator) {
    std::string cell;
    // A pasted tab or line break would split the cell, and a paste has no quoting, so these become
    // blanks before plainText could escape them; other controls are still escaped.
    if (separator == '\t') {
        cell = text;
        std::replace_if(
            cell.begin(), cell.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; },
            ' ');
        return plainText(cell);
    }
    // plainText leaves no raw line break, so only the separator, a quote or an outer blank forces
    // quoting.
    cell = plainText(text);
    if (cell.find_first_of(std::string{separator, '"'}) == std::string::npos &&
        (cell.empty() || (cell.front() != ' ' && cell.back() != ' ')))
        return cell;
    // Quotes inside are doubled: say "hi", ok becomes "say ""hi"", ok". An empty cell stays empty
    // and unquoted.
    std::string quoted = "\"";
    for (char c : cell)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    eachCharacter(
        text,
        [&](char c) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        },
        [&](unsigned code) { appendHex(out, "\\u00", code); });
    return out + "\"";
}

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

std::string alignedLines(const std::vector<ReportLine>& lines) {
    // The width is that of the longest label after escaping, so an escaped label is measured as it
    // will be shown.
    std::size_t width = 0;
    std::vector<ReportLine> shown;
    for (const ReportLine& line : lines) {
        shown.push_back({plainText(line.label), plainText(line.value)});
        width = std::max(width, shown.back().label.size());
    }
    std::string out;
    for (const ReportLine& line : shown)
        out += line.label + std::string(width + 3 - line.label.size(), ' ') + line.value + "\n";
    return out;
}

std::string alignedTable(const std::vector<std::string>& rawHeader,
                         const std::vector<std::vector<std::string>>& rawRows) {
    const auto shown = [](const std::vector<std::string>& cells) {
        std::vector<std::string> out;
        for (const std::string& cell : cells)
            out.push_back(plainText(cell));
        return out;
    };
    const std::vector<std::string> header = shown(rawHeader);
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : rawRows)
        rows.push_back(shown(row));
    // Every row is read up to the header's width, so each row needs at least as many cells as the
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
            // The min keeps the padding from going negative.
            const std::string pad(widths[c] - std::min(widths[c], cells[c].size()), ' ');
            // The first column is padded on its right and the rest on their left, so numbers line
            // up by their last digit.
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
        // The separator goes only between cells; an empty list gives just a newline.
        if (c) out += separator;
        out += delimitedCell(cells[c], separator);
    }
    out += '\n';
    return out;
}

std::string jsonNumber(double value) {
    // JSON has no NaN or infinity, so those become null.
    return std::isfinite(value) ? fullPrecision(value) : "null";
}

std::string jsonInterval(const Interval& ci) {
    // Appended piece by piece: GCC 12 at -O3 takes "[" + a temporary for overlapping copies
    // (-Wrestrict), a false alarm that would fail a build with warnings as errors.
    std::string out = "[";
    out.append(jsonNumber(ci.low)).append(", ").append(jsonNumber(ci.high)).append("]");
    return out;
}

std::string jsonRatio(const Ratio& ratio) {
    switch (ratio.kind) {
    // An infinite ratio becomes a JSON string because no JSON number can hold it; an undefined one
    // is null, like any non-finite number.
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
