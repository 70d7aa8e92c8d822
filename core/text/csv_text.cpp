/*
 * Turns a file's bytes into UTF-8 text, then into records of cells, then into numbers. decodeText
 * asks guessEncoding about the first 64 KiB, then runs one Utf8Decoder over the rest; the decoder
 * keeps an unfinished character in pending_ until the next piece or finish. guessSeparator picks
 * the character a CsvSplitter splits on. CsvSplitter::next hands out one record per call and
 * rewinds pos and its line count on NeedMore, so the caller can add text and call again.
 * numberReadings and parseNumber read a cell with a decimal point and with a decimal comma, trying
 * a fast path before the general one.
 */
#include "core/text/csv_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

namespace dalvira::core {
namespace {

// Written wherever bytes or code units cannot be decoded, and by finish for a character the input
// leaves unfinished.
constexpr char32_t kReplacement = 0xFFFD;

// Picks 1 to 4 bytes by range and does no range check itself; every caller here passes a value
// below 0x110000 that is not a surrogate. Example: 0xE9 is below 0x800, so it becomes 0xC0|3 =
// 0xC3 and 0x80|0x29 = 0xA9.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The characters Windows-1252 puts at 0x80..0x9F (0 where it has none).
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// How long the UTF-8 sequence starting at `s[0]` is when it is a valid one and complete within
// `s`; 0 when invalid, -1 when valid so far but cut short by the end of `s`.
int utf8SequenceLength(std::string_view s) {
    // `s` must hold at least one byte: b(0) is read unchecked, while later bytes are checked
    // against the size in the loop first.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = b(0);
    int length = 0;
    // Narrowed for four leads to reject overlong forms, surrogates and values past 0x10FFFF: E0
    // needs A0 or more, ED at most 9F, F0 needs 90 or more, F4 at most 8F.
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        // The size is checked before each byte, so "\xE2\x82" gives -1 but "\xE2\x41" gives 0: a
        // bad byte before the cut still counts as invalid.
        if (static_cast<std::size_t>(i) >= s.size()) return -1;
        const unsigned char c = b(static_cast<std::size_t>(i));
        if (i == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return 0;
    }
    return length;
}

// Accepts a sequence cut by the end, since the sample guessEncoding is given may end in the middle
// of a character.
bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const int length = utf8SequenceLength(s.substr(i));
        if (length < 0) return true; // cut off by the sample's end, not wrong
        if (length == 0) return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

// A tab is blank only when it is not the separator, so empty cells between tabs are not trimmed
// away.
bool isBlank(char c, char separator) {
    return c == ' ' || (c == '\t' && separator != '\t');
}

std::string_view trimmed(std::string_view cell, char separator) {
    while (!cell.empty() && isBlank(cell.front(), separator))
        cell.remove_prefix(1);
    while (!cell.empty() && isBlank(cell.back(), separator))
        cell.remove_suffix(1);
    return cell;
}

} // namespace

// Each enumerator returns inside the switch; the empty string is reached only for a value outside
// the enum.
std::string encodingName(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8:
        return "UTF-8";
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return "UTF-16";
    case TextEncoding::Utf32LE:
    case TextEncoding::Utf32BE:
        return "UTF-32";
    case TextEncoding::Windows1252:
        return "Windows-1252";
    }
    return {};
}

EncodingGuess guessEncoding(std::string_view first) {
    struct Mark {
        std::string_view bytes;
        TextEncoding encoding;
    };
    // UTF-32 LE before UTF-16 LE: its mark begins with the other's.
    static const Mark marks[] = {
        {{"\xEF\xBB\xBF", 3}, TextEncoding::Utf8},
        {{"\xFF\xFE\x00\x00", 4}, TextEncoding::Utf32LE},
        {{"\x00\x00\xFE\xFF", 4}, TextEncoding::Utf32BE},
        {{"\xFF\xFE", 2}, TextEncoding::Utf16LE},
        {{"\xFE\xFF", 2}, TextEncoding::Utf16BE},
    };
    // Marks are tried in table order and the first match wins; its length lets decodeText skip it.
    // Once a mark matches, the NUL count below is not made.
    for (const Mark& mark : marks)
        if (first.substr(0, mark.bytes.size()) == mark.bytes)
            return {mark.encoding, mark.bytes.size(), {}};

    // In UTF-16 LE an ASCII character is its byte then a zero, so its NULs fall on odd offsets; in
    // BE on even ones.
    std::size_t evenNuls = 0, oddNuls = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
        if (first[i] == '\0') ++(i % 2 ? oddNuls : evenNuls);
    if (evenNuls + oddNuls > 0) {
        // Text in UTF-16 without a mark: every character of the Latin alphabet, digits and
        // separators has a zero byte on the same side.
        const std::size_t half = first.size() / 2;
        // For a 100-byte sample, half is 50: LE needs at least 45 NULs at odd offsets and at most
        // 5 at even ones. Mostly non-ASCII UTF-16 fails both tests and falls to the problem below.
        if (oddNuls * 10 >= half * 9 && evenNuls * 10 <= half)
            return {TextEncoding::Utf16LE, 0, {}};
        if (evenNuls * 10 >= half * 9 && oddNuls * 10 <= half)
            return {TextEncoding::Utf16BE, 0, {}};
        // The encoding field stays Utf8 here, but decodeText returns no text once a problem is
        // set.
        return {TextEncoding::Utf8, 0, "holds NUL bytes, so it is not a text file"};
    }
    // Without NULs: any text that is valid UTF-8, plain ASCII included, is UTF-8; anything else is
    // taken as Windows-1252.
    return {validUtf8(first) ? TextEncoding::Utf8 : TextEncoding::Windows1252, 0, {}};
}

// Appends to `out`; may be called for successive pieces of one text, then finish once at the end.
void Utf8Decoder::decode(std::string_view bytes, std::string& out) {
    // One byte per character, so nothing is kept between pieces. 0xA0..0xFF map to the code point
    // of the same value; 0x80..0x9F go through the table, where a 0 gives U+FFFD.
    if (encoding_ == TextEncoding::Windows1252) {
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x80) {
                out += c;
            } else if (b < 0xA0) {
                const char16_t mapped = kWindows1252High[b - 0x80];
                appendUtf8(out, mapped ? mapped : kReplacement);
            } else {
                appendUtf8(out, b);
            }
        }
        return;
    }
    // UTF-16 and UTF-32 bytes go through pending_, since a code unit or a surrogate pair may be
    // split between pieces.
    if (encoding_ != TextEncoding::Utf8) {
        pending_.append(bytes);
        decodeUnits(out);
        return;
    }
    // The piece is decoded where it stands; only a character it leaves unfinished is kept, so
    // that the bytes are copied once, into the text.
    const bool fromPending = !pending_.empty();
    // Only when an earlier piece left bytes is the new piece appended, so that the split character
    // is joined again; otherwise `bytes` is read where it stands.
    if (fromPending) pending_.append(bytes);
    std::string_view rest = fromPending ? std::string_view(pending_) : bytes;
    while (!rest.empty()) {
        // Runs of plain ASCII, the bulk of any data file, are copied whole.
        const auto ascii = std::find_if(
            rest.begin(), rest.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        const std::size_t run = static_cast<std::size_t>(ascii - rest.begin());
        out.append(rest.substr(0, run));
        rest.remove_prefix(run);
        if (rest.empty()) break;
        // -1 leaves the cut character in `rest` to be kept; 0 replaces one byte and tries again
        // from the next, so one bad byte costs one U+FFFD.
        const int length = utf8SequenceLength(rest);
        if (length < 0) break; // finished by the next piece
        if (length == 0) {
            appendUtf8(out, kReplacement);
            rest.remove_prefix(1);
        } else {
            // A valid sequence is already UTF-8 and is copied as it is.
            out.append(rest.substr(0, static_cast<std::size_t>(length)));
            rest.remove_prefix(static_cast<std::size_t>(length));
        }
    }
    // From pending_, `rest` is its tail, so the decoded front is erased; otherwise `rest` points
    // into the caller's bytes and must be copied before they go.
    if (fromPending)
        pending_.erase(0, pending_.size() - rest.size());
    else
        pending_.assign(rest);
}

// Decodes every whole code unit in pending_ and leaves a partial unit, or a high surrogate still
// waiting for its pair.
void Utf8Decoder::decodeUnits(std::string& out) {
    const bool wide = encoding_ == TextEncoding::Utf32LE || encoding_ == TextEncoding::Utf32BE;
    const bool little = encoding_ == TextEncoding::Utf16LE || encoding_ == TextEncoding::Utf32LE;
    const std::size_t size = wide ? 4 : 2;
    // Builds the unit most significant byte first; for little endian it reads the bytes from the
    // unit's end back. UTF-16 LE bytes 41 00: i=0 reads 00, i=1 reads 41, giving 0x0041.
    const auto unit = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const auto b = static_cast<unsigned char>(pending_[at + (little ? size - 1 - i : i)]);
            value = value << 8 | b;
        }
        return value;
    };
    std::size_t at = 0;
    while (at + size <= pending_.size()) {
        const std::uint32_t u = unit(at);
        if (wide) {
            // A UTF-32 value past 0x10FFFF or in the surrogate range becomes U+FFFD.
            appendUtf8(out, u <= 0x10FFFF && (u < 0xD800 || u > 0xDFFF) ? u : kReplacement);
            at += size;
        } else if (u >= 0xD800 && u <= 0xDBFF) {
            // Breaking here keeps the high surrogate in pending_ for the next call.
            if (at + 2 * size > pending_.size()) break; // its pair comes with the next piece
            const std::uint32_t low = unit(at + size);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                at += 2 * size;
            } else {
                appendUtf8(out, kReplacement);
                // Only the unpaired high surrogate is used up; the unit after it is decoded on its
                // own.
                at += size;
            }
        } else {
            // A low surrogate with no high one before it is replaced.
            appendUtf8(out, u >= 0xDC00 && u <= 0xDFFF ? kReplacement : u);
            at += size;
        }
    }
    pending_.erase(0, at);
}

void Utf8Decoder::finish(std::string& out) {
    // One U+FFFD stands for the whole leftover, however many bytes it holds; pending_ is then
    // cleared.
    if (!pending_.empty()) appendUtf8(out, kReplacement);
    pending_.clear();
}

DecodedText decodeText(std::string_view bytes) {
    // The sample is 64 KiB; the mark is skipped before decoding, and the whole text is decoded as
    // one piece.
    const EncodingGuess guess = guessEncoding(bytes.substr(0, 64 * 1024));
    DecodedText decoded;
    decoded.encoding = guess.encoding;
    decoded.problem = guess.problem;
    // On a problem `text` stays empty.
    if (!guess.problem.empty()) return decoded;
    bytes.remove_prefix(guess.markLength);
    Utf8Decoder decoder(guess.encoding);
    decoded.text.reserve(bytes.size());
    decoder.decode(bytes, decoded.text);
    decoder.finish(decoded.text);
    // A NUL character is no part of any text, whatever its byte-order mark claims.
    if (decoded.text.find('\0') != std::string::npos) {
        decoded.text.clear();
        decoded.problem = "holds NUL bytes, so it is not a text file";
    }
    return decoded;
}

// Counts up to 20 lines; blank lines, lines of only separator characters and title lines are
// skipped and do not count.
char guessSeparator(std::string_view text) {
    constexpr std::array<char, 3> candidates = {'\t', ';', ','};
    std::array<int, 3> linesWith = {0, 0, 0};
    int lines = 0;
    std::size_t pos = 0;
    while (pos < text.size() && lines < 20) {
        // With CR LF the LF yields an empty line, which the blank check then skips.
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // A title may hold any of them in its words.
        const std::string_view start = trimmed(line, ',').substr(0, 5);
        if (line.find_first_not_of(" \t,;") == std::string_view::npos) continue;
        // Each character of the line is or-ed with 0x20, so "Title" and "TITLE" match the
        // lowercase literal.
        if (start.size() == 5 && std::equal(start.begin(), start.end(), "title",
                                            [](char a, char b) { return (a | 0x20) == b; }))
            continue;
        ++lines;
        std::array<bool, 3> seen = {false, false, false};
        bool quoted = false;
        // A quote toggles, so separators inside quoted text don't vote; each candidate counts at
        // most once per line, however often it stands there.
        for (const char c : line) {
            if (c == '"') quoted = !quoted;
            for (std::size_t k = 0; k < candidates.size(); ++k)
                if (!quoted && c == candidates[k]) seen[k] = true;
        }
        for (std::size_t k = 0; k < candidates.size(); ++k)
            linesWith[k] += seen[k] ? 1 : 0;
    }
    // Starts from comma and lets a lower index win ties: tab, then semicolon, then comma. Ten
    // lines with commas and ten with semicolons give a semicolon; no candidate on any line gives a
    // comma.
    std::size_t best = candidates.size() - 1;
    for (std::size_t k = 0; k < candidates.size(); ++k)
        if (linesWith[k] > linesWith[best] || (linesWith[k] == linesWith[best] && k < best))
            best = k;
    return linesWith[best] > 0 ? candidates[best] : ',';
}

CsvSplitter::Step CsvSplitter::next(std::string_view text, std::size_t& pos, bool atEnd,
                                    CsvRecord& record) {
    const char sep = separator_;
    // Loops past records that end with no cells once trailing empty cells are dropped, so the
    // caller never sees an empty one.
    while (true) {
        // Saved so needMore can rewind both pos and the line count; the caller then adds text and
        // calls again from the same record start.
        const std::size_t start = pos;
        const int startLine = line_;
        record.cells.clear();
        record.owned.clear();
        record.problem.clear();
        record.unclosedQuote = false;
        // End only when the caller says no text is to follow; otherwise more may come.
        if (pos >= text.size()) return atEnd ? Step::End : Step::NeedMore;
        record.line = line_ + 1;
        const auto needMore = [&] {
            pos = start;
            line_ = startLine;
            return Step::NeedMore;
        };
        // Past one line end at `at` (CR LF, LF or CR); false when a CR ends the text so far.
        const auto endLine = [&](std::size_t at) {
            // A CR as the last byte may be the first half of CR LF, so it waits for more unless
            // atEnd.
            if (text[at] == '\r' && at + 1 >= text.size() && !atEnd) return false;
            // CR LF steps two bytes, a lone CR or LF one.
            pos = at + (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
            ++line_;
            return true;
        };
        bool recordEnds = false;
        while (!recordEnds) {
            // Blanks are skipped to see whether the cell starts with a quote, so "  \"a\"" is a
            // quoted cell.
            std::size_t at = pos;
            while (at < text.size() && isBlank(text[at], sep))
                ++at;
            std::size_t cellEnd; // where the separator or line end after the cell stands
            if (at < text.size() && text[at] == '"') {
                std::string value;
                bool escaped = false, closed = false;
                std::size_t i = at + 1;
                for (; i < text.size(); ++i) {
                    if (text[i] == '"') {
                        // A quote as the last byte may start an escaped pair, so it waits for the
                        // next piece.
                        if (i + 1 >= text.size() && !atEnd) return needMore();
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            escaped = true;
                            ++i;
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    // Counts line ends inside the quotes, CR LF only once: a CR followed by LF is
                    // not counted, its LF is.
                    if (text[i] == '\n' ||
                        (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
                        ++line_;
                }
                // With no closing quote the rest of the text belongs to the cell. At the end, the
                // record comes back with the problem set, and pos is put at the end, so the next
                // call gives End.
                if (!closed) {
                    if (!atEnd) return needMore();
                    record.problem = "a quote is not closed";
                    record.unclosedQuote = true;
                    pos = text.size();
                    return Step::Record;
                }
                const std::string_view inner = text.substr(at + 1, i - at - 1);
                // The unescaped copy lives in `owned`; push_back on a deque keeps earlier elements
                // where they are, so views to them in `cells` stay valid.
                if (escaped) {
                    // Skips the second quote of each pair: inner text a""b becomes a"b.
                    for (std::size_t k = 0; k < inner.size(); ++k) {
                        value += inner[k];
                        if (inner[k] == '"') ++k;
                    }
                    record.owned.push_back(std::move(value));
                    record.cells.emplace_back(record.owned.back());
                } else {
                    record.cells.push_back(inner);
                }
                cellEnd = i + 1;
                while (cellEnd < text.size() && isBlank(text[cellEnd], sep))
                    ++cellEnd;
                // Anything but blanks after the closing quote: the rest of the line is dropped and
                // the record comes back with the cells read so far and the problem set.
                if (cellEnd < text.size() && text[cellEnd] != sep && text[cellEnd] != '\n' &&
                    text[cellEnd] != '\r') {
                    record.problem = "text follows a closing quote";
                    const std::size_t lineEnd = text.find_first_of("\r\n", cellEnd);
                    if (lineEnd == std::string_view::npos) {
                        if (!atEnd) return needMore();
                        pos = text.size();
                    } else if (!endLine(lineEnd)) {
                        return needMore();
                    }
                    return Step::Record;
                }
            } else {
                // An unquoted cell runs to the separator or line end, quotes included as text; it
                // is trimmed from pos, its leading blanks included.
                cellEnd = at;
                while (cellEnd < text.size() && text[cellEnd] != sep && text[cellEnd] != '\n' &&
                       text[cellEnd] != '\r')
                    ++cellEnd;
                record.cells.push_back(trimmed(text.substr(pos, cellEnd - pos), sep));
            }
            // A cell that reaches the end of the text may go on in the next piece unless atEnd.
            if (cellEnd >= text.size()) {
                if (!atEnd) return needMore();
                pos = text.size();
                recordEnds = true;
            } else if (text[cellEnd] == sep) {
                pos = cellEnd + 1;
            } else {
                if (!endLine(cellEnd)) return needMore();
                recordEnds = true;
            }
            // Runs from the record's first byte up to its line end, so a quoted cell's inner line
            // ends are part of it.
            if (recordEnds) record.raw = text.substr(start, std::min(cellEnd, text.size()) - start);
        }
        // "a,b,," gives two cells; a record of empty cells only gives none and the loop above
        // reads the next.
        while (!record.cells.empty() && record.cells.back().empty())
            record.cells.pop_back();
        if (!record.cells.empty()) return Step::Record;
    }
}

// Counts characters, not bytes, by skipping continuation bytes; an escape such as "\t" writes two
// bytes but counts as one character.
std::string quotedForMessage(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string out = "\"";
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (characters == kShown) {
            out += "\u2026";
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) ++characters; // a continuation byte is not a character
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            // Other control characters become two lowercase hex digits: 0x1B gives "\x1b".
            static const char digits[] = "0123456789abcdef";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// A leading '+' is dropped before parsing, since from_chars takes only '-'. With decimalComma a
// single comma becomes a point in a local copy: "1,5" reads 1.5, while "1.000,5" and "1,2,3" fail.
// Without it a comma stops from_chars early and the end check fails.
bool parseNumber(std::string_view text, double& value, bool decimalComma) {
    text = trimmed(text, ',');
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // The 64-character limit matches the buffer the comma case copies into.
    if (text.empty() || text.size() > 64) return false;
    std::array<char, 64> buffer{};
    if (decimalComma) {
        const std::size_t comma = text.find(',');
        if (comma != std::string_view::npos) {
            if (text.find(',', comma + 1) != std::string_view::npos ||
                text.find('.') != std::string_view::npos)
                return false;
            std::copy(text.begin(), text.end(), buffer.begin());
            buffer[comma] = '.';
            text = std::string_view(buffer.data(), text.size());
        }
    }
    double parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Text left over after the number, a range error, or an infinity or NaN all fail.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// True for empty text; callers check emptiness where it matters.
bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), isDigit);
}

// A number's text taken apart: its sign, the digits and marks before any exponent, the exponent.
struct NumberParts {
    bool negative = false;
    std::string_view mantissa;
    std::string_view exponent;
    bool marked = false; // the mantissa holds a point or a comma
};

// Cells are read by the million: one pass over the characters, no searching for sets.
std::optional<NumberParts> numberParts(std::string_view text, char blankSeparator) {
    text = trimmed(text, blankSeparator);
    NumberParts parts;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        parts.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The sign is off by now, so the limit bounds what readWith copies into its buffer.
    if (text.empty() || text.size() > 64) return std::nullopt;
    std::size_t k = 0;
    for (; k < text.size(); ++k) {
        const char c = text[k];
        if (isDigit(c)) continue;
        if (c == '.' || c == ',') {
            parts.marked = true;
            continue;
        }
        if (c == 'e' || c == 'E') break;
        return std::nullopt;
    }
    parts.mantissa = text.substr(0, k);
    if (k < text.size()) {
        parts.exponent = text.substr(k + 1);
        std::string_view digits = parts.exponent;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
            digits.remove_prefix(1);
        // An exponent needs at least one digit after its optional sign: "1e" and "1e+" fail.
        if (digits.empty() || !allDigits(digits)) return std::nullopt;
    }
    return parts;
}

// Rebuilds the number in the plain form from_chars reads and parses it; any broken rule returns
// the reading with valid still false.
NumberReading readWith(const NumberParts& parts, DecimalMark mark) {
    NumberReading reading;
    const char decimal = mark == DecimalMark::Point ? '.' : ',';
    const char group = mark == DecimalMark::Point ? ',' : '.';
    const std::string_view mantissa = parts.mantissa;
    // The number as from_chars reads it: sign, the digits without their grouping, a point, the
    // decimals, the exponent. The text is at most 64 characters, so it fits with the "0" added.
    std::array<char, 72> plain{};
    std::size_t length = 0;
    if (parts.negative) plain[length++] = '-';
    const std::size_t wholeStart = length;
    std::size_t at = 0;
    // The digits before the mark; grouped only as spreadsheets write it: one to three digits,
    // not starting with 0, then groups of three.
    std::size_t block = 0;
    bool firstBlock = true;
    // Walks up to the first decimal mark, copying digits; the other mark is taken as a thousands
    // group.
    for (; at < mantissa.size() && mantissa[at] != decimal; ++at) {
        const char c = mantissa[at];
        if (c == group) {
            // The first block needs one to three digits and no leading 0, later ones exactly
            // three. With a point mark, "12,345,678" gives 12345678, while "0,123" and "1234,567"
            // fail.
            if (firstBlock ? block == 0 || block > 3 || mantissa[0] == '0' : block != 3)
                return reading;
            reading.grouped = true;
            firstBlock = false;
            block = 0;
            continue;
        }
        plain[length++] = c;
        ++block;
    }
    // The block after the last group must be three digits too: "1,23" fails with a point mark.
    if (reading.grouped && block != 3) return reading;
    const std::size_t wholeDigits = length - wholeStart;
    std::size_t decimals = 0;
    if (at < mantissa.size()) {
        // Only digits after the mark: a second mark or a group there is no number.
        const std::string_view fraction = mantissa.substr(at + 1);
        // A group mark after the decimal mark fails here: "1.234,5" read with a point gives
        // fraction "234,5".
        if (!allDigits(fraction)) return reading;
        decimals = fraction.size();
        reading.trailingZero = decimals > 0 && fraction.back() == '0';
    }
    // A mantissa of marks alone, such as ".", has no digits and fails.
    if (wholeDigits == 0 && decimals == 0) return reading;
    if (reading.grouped && !parts.exponent.empty()) return reading;
    if (wholeDigits == 0) plain[length++] = '0';
    // The decimals are written after a point whichever mark the text used, since from_chars reads
    // only a point; "12." with no decimals leaves the point out.
    if (decimals > 0) {
        plain[length++] = '.';
        for (const char c : mantissa.substr(at + 1))
            plain[length++] = c;
    }
    if (!parts.exponent.empty()) {
        plain[length++] = 'e';
        for (const char c : parts.exponent)
            plain[length++] = c;
    }
    const char* end = plain.data() + length;
    const auto [stop, error] = std::from_chars(plain.data(), end, reading.value);
    if (error != std::errc() || stop != end || !std::isfinite(reading.value)) return reading;
    reading.valid = true;
    reading.integerDigits = static_cast<int>(wholeDigits);
    reading.decimals = static_cast<int>(decimals);
    return reading;
}

// The cell most files hold, [-]digits[.digits] with nothing around it, read in one pass without
// taking it apart: the readings the general way below gives, sooner. False for any other text.
bool plainReadings(std::string_view text, NumberReadings& readings) {
    if (text.empty() || text.size() > 64) return false;
    const bool negative = text[0] == '-';
    std::size_t i = negative ? 1 : 0;
    const std::size_t wholeStart = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    const std::size_t whole = i - wholeStart;
    std::size_t decimals = 0;
    const bool point = i < text.size() && text[i] == '.';
    if (point) {
        const std::size_t fractionStart = ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        decimals = i - fractionStart;
    }
    // Fails on any other character, and on "-" or "." alone, which hold no digit.
    if (i != text.size() || whole + decimals == 0) return false;
    NumberReading& byPoint = readings.by[0];
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, byPoint.value);
    if (error != std::errc() || stop != end) return false;
    byPoint.valid = true;
    byPoint.integerDigits = static_cast<int>(whole);
    byPoint.decimals = static_cast<int>(decimals);
    byPoint.trailingZero = decimals > 0 && text.back() == '0';
    NumberReading& byComma = readings.by[1];
    // Without a point both marks read the text alike.
    if (!point) {
        byComma = byPoint;
        return true;
    }
    // With a decimal comma the point groups thousands: one to three digits, not starting with 0,
    // then three. At most six digits: the whole number is exact.
    if (whole >= 1 && whole <= 3 && text[wholeStart] != '0' && decimals == 3) {
        double value = 0;
        for (const char c : text.substr(wholeStart))
            if (c != '.') value = value * 10 + (c - '0');
        byComma.valid = true;
        byComma.value = negative ? -value : value;
        byComma.grouped = true;
        byComma.integerDigits = static_cast<int>(whole + decimals);
    }
    return true;
}

} // namespace

NumberReadings numberReadings(std::string_view text) {
    NumberReadings readings;
    // On false the fast path may have filled part of `readings`, so it is reset before the general
    // path.
    if (plainReadings(text, readings)) return readings;
    readings = {};
    const auto parts = numberParts(text, ',');
    if (!parts) return readings;
    readings.by[0] = readWith(*parts, DecimalMark::Point);
    // Without a mark the two readings are one.
    readings.by[1] = parts->marked ? readWith(*parts, DecimalMark::Comma) : readings.by[0];
    return readings;
}

// Same two paths as numberReadings, for one mark only; `value` is left as it was when the reading
// fails.
bool parseNumber(std::string_view text, double& value, DecimalMark mark) {
    if (NumberReadings plain; plainReadings(text, plain)) {
        if (plain[mark].valid) value = plain[mark].value;
        return plain[mark].valid;
    }
    const auto parts = numberParts(text, ',');
    if (!parts) return false;
    const NumberReading reading = readWith(*parts, mark);
    if (reading.valid) value = reading.value;
    return reading.valid;
}

// ASCII A–Z are lowered; a valid two-byte sequence is decoded, mapped by range and encoded again;
// three- and four-byte sequences are copied as they are, and an invalid byte is copied on its own.
std::string caseFolded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead >= 'A' && lead <= 'Z' ? lead + 0x20 : lead);
            ++i;
            continue;
        }
        const int length = utf8SequenceLength(text.substr(i));
        if (length != 2) { // beyond the two-byte letters: kept as written
            const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 1;
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        // Five bits from the lead byte and six from the next: C3 89 gives (3 << 6) | 9 = 0xC9,
        // which the first range maps to 0xE9.
        char32_t cp = (static_cast<char32_t>(lead & 0x1F) << 6) |
                      (static_cast<unsigned char>(text[i + 1]) & 0x3F);
        // Ranges shifted by 0x20 skip U+00D7; 0x400..0x40F shift by 0x50, so U+0401 becomes
        // U+0451. In the paired ranges the upper letter is the even one (U+0100 to U+0101) or the
        // odd one (U+0139 to U+013A).
        if ((cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) || (cp >= 0x391 && cp <= 0x3AB) ||
            (cp >= 0x410 && cp <= 0x42F))
            cp += 0x20;
        else if (cp >= 0x400 && cp <= 0x40F)
            cp += 0x50;
        else if (((cp >= 0x100 && cp <= 0x137) || (cp >= 0x14A && cp <= 0x177)) && cp % 2 == 0)
            cp += 1;
        else if (((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E)) && cp % 2 == 1)
            cp += 1;
        appendUtf8(out, cp);
        i += 2;
    }
    return out;
}

} // namespace dalvira::core
