/*
 * Checks the CSV text layer. CsvSplitter splits decoded text into records of trimmed cells, and
 * guessSeparator picks the separator. decodeText and Utf8Decoder turn file bytes into UTF-8, and
 * quotedForMessage prepares text for messages. parseNumber and numberReadings read numbers with a
 * decimal point or a decimal comma, and caseFolded lowers letter case. The splitter is driven
 * through next(text, pos, atEnd, record), which moves pos forward and returns Record, NeedMore or
 * End. The records helper feeds the whole text at once; the piece test appends more text whenever
 * NeedMore asks for it.
 */
#include "core/text/csv_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace dalvira::core;

namespace {

// atEnd is true, so the loop stops at the first step that is not Record. A record's problem
// becomes a last cell starting with "!", so an expected row shows the cells read before the
// problem next to its text.
std::vector<std::vector<std::string>> records(std::string_view text, char separator) {
    std::vector<std::vector<std::string>> out;
    CsvSplitter splitter(separator);
    CsvRecord record;
    std::size_t pos = 0;
    while (splitter.next(text, pos, true, record) == CsvSplitter::Step::Record) {
        std::vector<std::string> cells(record.cells.begin(), record.cells.end());
        if (!record.problem.empty()) cells.push_back("!" + record.problem);
        out.push_back(std::move(cells));
    }
    return out;
}

using Records = std::vector<std::vector<std::string>>;

// Blanks around cells are trimmed. Empty cells at a record's end are dropped, and so are lines
// holding only blanks and separators, but an empty cell between two others stays, as the tab case
// shows. After a bad record, the next line is still read.
TEST(CsvText, SplitsRecordsWhateverTheLineEndsAndQuotes) {
    struct Case {
        const char* what;
        std::string_view text;
        char separator;
        Records expected;
    };
    // clang-format off
    const Case cases[] = {
        {"LF, CR LF and CR", "a,b\nc,d\r\ne,f\rg,h", ',', {{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", "h"}}},
        {"blanks trimmed, padding and blank lines dropped", " a , b ,,\n\n , ,\nc\n", ',', {{"a", "b"}, {"c"}}},
        {"quotes hold separators, line ends and doubled quotes", "\"x, \"\"y\"\"\nz\",1\n", ',', {{"x, \"y\"\nz", "1"}}},
        {"padding after a quoted cell", "title,\"CT, MR\",\n", ',', {{"title", "CT, MR"}}},
        {"a quote left open", "a,\"b\nc\n", ',', {{"a", "!a quote is not closed"}}},
        {"text after a closing quote", "\"a\"b,c\nd\n", ',', {{"a", "!text follows a closing quote"}, {"d"}}},
        {"tabs split a tab file and are kept out of cells", "a\t b \t\tc\n", '\t', {{"a", "b", "", "c"}}},
        {"semicolons", "1;0,9\n0;0,1\n", ';', {{"1", "0,9"}, {"0", "0,1"}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(records(c.text, c.separator), c.expected);
    }
}

TEST(CsvText, RecordsSplitAcrossPiecesComeOutWhole) {
    const std::string text = "status,score\n1,\"0.5\"\r\n0,0.25\r";
    // Every cut of the text into two pieces gives the same records as the whole.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(cut);
        CsvSplitter splitter(',');
        CsvRecord record;
        std::string buffer = text.substr(0, cut);
        std::size_t pos = 0;
        Records got;
        bool atEnd = false;
        while (true) {
            // atEnd stays false until the rest is appended, so the splitter can ask for more
            // instead of closing a record early.
            const auto step = splitter.next(buffer, pos, atEnd, record);
            if (step == CsvSplitter::Step::End) break;
            if (step == CsvSplitter::Step::NeedMore) {
                ASSERT_FALSE(atEnd);
                // The text from pos on is not yet consumed and is kept ahead of the rest; pos
                // restarts at 0 in the new buffer.
                buffer = buffer.substr(pos) + text.substr(cut);
                pos = 0;
                atEnd = true;
                continue;
            }
            got.emplace_back(record.cells.begin(), record.cells.end());
            got.back().push_back(std::to_string(record.line));
        }
        EXPECT_EQ(got, (Records{{"status", "score", "1"}, {"1", "0.5", "2"}, {"0", "0.25", "3"}}));
    }
}

// The expected results show that a separator inside quotes or in one stray cell does not decide
// the guess, and that text with no separator at all gives ','.
TEST(CsvText, GuessesTheSeparator) {
    EXPECT_EQ(guessSeparator("a,b\n1,2\n"), ',');
    EXPECT_EQ(guessSeparator("status;score\n1;0,9\n0;0,1\n"), ';');
    EXPECT_EQ(guessSeparator("status\tscore\n1\t0,9\n"), '\t');
    EXPECT_EQ(guessSeparator("title,a; b\n1,2\n3,4\n"), ',');
    EXPECT_EQ(guessSeparator("\"a;b\",c\n1,2\n"), ',');
    EXPECT_EQ(guessSeparator("12\n13\n"), ',');
}

// Byte order marks are removed from the text, bytes that are not valid UTF-8 are read as
// Windows-1252, and UTF-16 is also recognized without a mark. Each decode must report an empty
// problem.
TEST(CsvText, DecodesTheEncodingsSpreadsheetsWrite) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
        TextEncoding encoding;
    };
    // clang-format off
    const Case cases[] = {
        {"UTF-8", "caf\xC3\xA9,1", "caf\xC3\xA9,1", TextEncoding::Utf8},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" "a,1", "a,1", TextEncoding::Utf8},
        {"UTF-16 LE with a mark", std::string("\xFF\xFE" "a\0,\0\xE9\0", 8), "a,\xC3\xA9", TextEncoding::Utf16LE},
        {"UTF-16 BE with a mark", std::string("\xFE\xFF\0a\0,\xD8\x3D\xDE\x00", 10), "a,\xF0\x9F\x98\x80", TextEncoding::Utf16BE},
        {"UTF-16 LE without a mark", std::string("1\0,\0" "2\0\n\0", 8), "1,2\n", TextEncoding::Utf16LE},
        {"UTF-32 LE with a mark", std::string("\xFF\xFE\0\0" "a\0\0\0", 8), "a", TextEncoding::Utf32LE},
        {"Windows-1252", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC", TextEncoding::Windows1252},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedText decoded = decodeText(c.bytes);
        EXPECT_EQ(decoded.problem, "");
        EXPECT_EQ(decoded.text, c.text);
        EXPECT_EQ(decoded.encoding, c.encoding);
    }
    // Strings are built with explicit lengths so that the NUL bytes are kept. NULs that fit none
    // of the recognized encodings make the file fail, even behind a UTF-8 mark.
    EXPECT_EQ(decodeText(std::string("a\0\0\0\0b", 6)).problem,
              "holds NUL bytes, so it is not a text file");
    EXPECT_EQ(decodeText(std::string("\xEF\xBB\xBFtitle,a\0b\n1,2\n", 17)).problem,
              "holds NUL bytes, so it is not a text file");
}

TEST(CsvText, DecodesCharactersSplitBetweenPieces) {
    const std::string utf8 = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    // Cuts fall inside every multi-byte character, so the decoder must hold a partial sequence
    // until the next decode; finish then writes what is left.
    for (std::size_t cut = 0; cut <= utf8.size(); ++cut) {
        Utf8Decoder decoder(TextEncoding::Utf8);
        std::string out;
        decoder.decode(std::string_view(utf8).substr(0, cut), out);
        decoder.decode(std::string_view(utf8).substr(cut), out);
        decoder.finish(out);
        EXPECT_EQ(out, utf8) << cut;
    }
}

// Control characters become escapes, text over 40 characters is cut and ends in an ellipsis inside
// the quotes, and valid non-ASCII UTF-8 passes through unchanged.
TEST(CsvText, MessagesShowTextEscapedAndShort) {
    EXPECT_EQ(quotedForMessage("a\tb\x1b[31m"), "\"a\\tb\\x1b[31m\"");
    EXPECT_EQ(quotedForMessage(std::string(100000, 'x')),
              std::string("\"") + std::string(40, 'x') + "\u2026\"");
    EXPECT_EQ(quotedForMessage("\xC3\xA9t\xC3\xA9"), "\"\xC3\xA9t\xC3\xA9\"");
}

// The boolean allows a decimal comma. Surrounding blanks are ignored, and mixed marks, infinities,
// overflow, hex, inner blanks and doubled signs are rejected.
TEST(CsvText, ReadsNumbersWithADecimalCommaOnlyWhenAsked) {
    double v = 0;
    EXPECT_TRUE(parseNumber(" 0,9 ", v, true));
    EXPECT_DOUBLE_EQ(v, 0.9);
    EXPECT_FALSE(parseNumber("0,9", v, false));
    EXPECT_FALSE(parseNumber("1,000.5", v, true));
    EXPECT_TRUE(parseNumber("+1e3", v));
    EXPECT_DOUBLE_EQ(v, 1000);
    for (const char* bad : {"", "inf", "nan", "1e999", "0x10", "1 2", "--1"})
        EXPECT_FALSE(parseNumber(bad, v, true)) << bad;
}

TEST(CsvText, ReadsANumberWithEitherMarkOnlyAsSpreadsheetsWriteIt) {
    struct Case {
        const char* text;
        // std::nullopt means the text must be rejected under that mark.
        std::optional<double> point; // with a decimal point, commas grouping thousands
        std::optional<double> comma; // with a decimal comma, points grouping thousands
    };
    const std::optional<double> none;
    // clang-format off
    const Case cases[] = {
        {"950", 950, 950}, {"-3e2", -300, -300},
        {"1,200", 1200, 1.2}, {"1.200", 1.2, 1200}, {" -1,476 ", -1476, -1.476},
        {"1.621,5", none, 1621.5}, {"1,621.5", 1621.5, none},
        {"0,5", none, 0.5}, {"0.500", 0.5, none}, {"0,500", none, 0.5}, {"10,00", none, 10},
        {"12,345,678", 12345678, none}, {"1.234.567,25", none, 1234567.25},
        {"1,5e-3", none, 0.0015}, {"1,200e3", none, 1200}, {".5", 0.5, none}, {",5", none, 0.5},
        {"1,2,3", none, none}, {"1.2.3", none, none}, {"1,2345", none, 1.2345},
        {"2020-01-01", none, none}, {"x", none, none}, {"inf", none, none}, {"", none, none},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const NumberReadings readings = numberReadings(c.text);
        for (const auto& [mark, expected] :
             {std::pair{DecimalMark::Point, c.point}, std::pair{DecimalMark::Comma, c.comma}}) {
            // numberReadings and the DecimalMark overload of parseNumber must agree on every cell.
            EXPECT_EQ(readings[mark].valid, expected.has_value());
            double value = 0;
            EXPECT_EQ(parseNumber(c.text, value, mark), expected.has_value());
            if (expected) {
                EXPECT_DOUBLE_EQ(readings[mark].value, *expected);
                EXPECT_DOUBLE_EQ(value, *expected);
            }
        }
    }
    // twoWays holds when both readings are valid, as for "1,200".
    EXPECT_TRUE(numberReadings("1,200").twoWays());
    EXPECT_FALSE(numberReadings("950").twoWays());
    EXPECT_TRUE(numberReadings("1,200")[DecimalMark::Point].grouped);
    EXPECT_TRUE(numberReadings("1.200")[DecimalMark::Point].trailingZero);
}

// Plain cells ("-12.5", "1.200") are read on a short path; a blank before one sends it the long
// way, which must read every such cell alike, down to its layout.
TEST(CsvText, ReadsPlainNumbersAsTheGeneralReadingDoes) {
    // The fixed seed makes the 20000 random cells the same on every run.
    std::mt19937 rng(11);
    const std::string alphabet = "0123456789.-";
    std::vector<std::string> cells = {"5.",     "-.5",      "-0",    "0.123",   "123.456",
                                      "-1.200", "1234.567", "007",   "100.000", "0.000",
                                      "-",      ".",        "1.2.3", "--1"};
    for (int i = 0; i < 20000; ++i) {
        // Each cell is 1 to 8 characters long and starts as blanks.
        std::string cell(1 + rng() % 8, ' ');
        for (char& c : cell)
            c = alphabet[rng() % (c == cell.front() ? alphabet.size() : 11)];
        cells.push_back(cell);
    }
    for (const std::string& cell : cells) {
        SCOPED_TRACE(cell);
        const NumberReadings shortWay = numberReadings(cell);
        const NumberReadings longWay = numberReadings(std::string(" ") + cell);
        for (const DecimalMark mark : {DecimalMark::Point, DecimalMark::Comma}) {
            const NumberReading& a = shortWay[mark];
            const NumberReading& b = longWay[mark];
            ASSERT_EQ(a.valid, b.valid);
            if (!a.valid) continue;
            // == treats -0 and 0 as equal, so signbit is compared separately, for cells such as
            // "-0".
            EXPECT_EQ(std::signbit(a.value), std::signbit(b.value));
            EXPECT_EQ(a.value, b.value);
            EXPECT_EQ(a.grouped, b.grouped);
            EXPECT_EQ(a.integerDigits, b.integerDigits);
            EXPECT_EQ(a.decimals, b.decimals);
            EXPECT_EQ(a.trailingZero, b.trailingZero);
            double parsed = 0;
            // parseNumber on the short path must give the same value as the reading.
            EXPECT_TRUE(parseNumber(cell, parsed, mark));
            EXPECT_EQ(parsed, a.value);
        }
    }
}

TEST(CsvText, FoldsLetterCase) {
    // ASCII letters and letters outside ASCII are lowered, and symbols are left unchanged.
    EXPECT_EQ(caseFolded("YES Yes yes"), "yes yes yes");
    EXPECT_EQ(caseFolded("\xC3\x89T\xC3\x89 \xC5\x81\xC3\x93"
                         "D\xC5\xB9"),
              "\xC3\xA9t\xC3\xA9 \xC5\x82\xC3\xB3"
              "d\xC5\xBA"); // ÉTÉ ŁÓDŹ
    EXPECT_EQ(caseFolded("\xD0\x94\xD0\x90 \xCE\x9D\xCE\x91\xCE\x99"),
              "\xD0\xB4\xD0\xB0 \xCE\xBD\xCE\xB1\xCE\xB9");                // ДА ΝΑΙ
    EXPECT_EQ(caseFolded("\xC3\x97\xE2\x82\xAC"), "\xC3\x97\xE2\x82\xAC"); // × and € stay
}

} // namespace
