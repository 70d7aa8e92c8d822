#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// The one way Dalvira reads delimited text, for tables and for scores alike: how the bytes are
// decoded, where a line ends, which separator splits it, what a quote means.
namespace dalvira::core {

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE, Windows1252 };

// The encoding as a person would name it ("UTF-16", "Windows-1252").
std::string encodingName(TextEncoding encoding);

// What the first bytes of a file say about its encoding: a byte-order mark (and its length),
// else NUL bytes at every other place (UTF-16 without a mark), else UTF-8 when the bytes are
// valid UTF-8, else Windows-1252, the encoding spreadsheets on Windows write plain text in.
struct EncodingGuess {
    TextEncoding encoding = TextEncoding::Utf8;
    std::size_t markLength = 0;
    std::string problem; // NUL bytes that no encoding explains
};
EncodingGuess guessEncoding(std::string_view firstBytes);

// Turns bytes of one encoding into UTF-8, piece by piece: a character split between two pieces
// is finished with the next one. Bytes that cannot be decoded become U+FFFD.
class Utf8Decoder {
public:
    explicit Utf8Decoder(TextEncoding encoding) : encoding_(encoding) {}
    void decode(std::string_view bytes, std::string& out);
    // Whatever is left of a last, incomplete character.
    void finish(std::string& out);

private:
    void decodeUnits(std::string& out);
    TextEncoding encoding_;
    std::string pending_;
};

// The whole of `bytes` decoded to UTF-8 (a byte-order mark dropped); `problem` as above.
struct DecodedText {
    std::string text;
    TextEncoding encoding = TextEncoding::Utf8;
    std::string problem;
};
DecodedText decodeText(std::string_view bytes);

// The separator of a delimited text: tab, semicolon or comma, whichever stands outside quotes
// on the most of its first lines, in that order of preference on a tie (a comma in a file split
// by semicolons or tabs is a decimal comma). Comma when none does.
char guessSeparator(std::string_view text);

// One record of delimited text: its cells without the blanks around them, quotes taken off.
// Cells point into the text or into the record's own storage; they stay valid until the next
// record is read into it.
struct CsvRecord {
    int line = 0; // the line it starts on, from 1
    std::vector<std::string_view> cells;
    std::string problem;        // a quote left open, or text after a closing quote
    bool unclosedQuote = false; // a quote left open: the record ran to the end of the text
    std::string_view raw;       // the record's text as it stands, without its line end

    std::deque<std::string> owned; // cells that had to be unescaped
};

// Splits text into records. Lines end with CR LF, LF or CR. A cell that starts with a quote
// runs to the matching quote, separators and line ends included, "" standing for one quote;
// after it only blanks may stand. Empty cells at the end of a record are dropped, as are
// records of blank or empty cells only, so spreadsheet padding is never data.
class CsvSplitter {
public:
    explicit CsvSplitter(char separator) : separator_(separator) {}

    enum class Step { Record, NeedMore, End };
    // Reads the next record of `text` from `pos`. Without `atEnd`, a record that may go on
    // past the end of `text` gives NeedMore and `pos` stays where it was.
    Step next(std::string_view text, std::size_t& pos, bool atEnd, CsvRecord& record);

    int linesRead() const { return line_; }

private:
    char separator_;
    int line_ = 0;
};

// A text from a file shown in a message: control characters escaped ("\t", "\x1b"), cut to
// about 40 characters with an ellipsis, within quotes.
std::string quotedForMessage(std::string_view text);

// A number in a cell: blanks around it allowed, a leading '+', and with `decimalComma` one
// comma standing for the decimal point. Only finite numbers.
bool parseNumber(std::string_view text, double& value, bool decimalComma = false);

// The mark that separates a number's decimals; the other one may group its thousands.
enum class DecimalMark { Point, Comma };

// The two ways a cell may be read as a number: with a decimal point (commas grouping thousands,
// "1,200.5") and with a decimal comma (points grouping thousands, "1.200,5"). "1,200" is 1200
// one way and 1.2 the other; "0,5" reads only with a decimal comma; "950" reads alike both ways.
// A grouping is taken only as spreadsheets write it: one to three digits, not starting with 0,
// then groups of three, and no exponent.
struct NumberReading {
    bool valid = false;
    double value = 0;
    bool grouped = false;      // the thousands are grouped
    int integerDigits = 0;     // digits before the decimal mark
    int decimals = 0;          // digits after it
    bool trailingZero = false; // the decimals end in 0, as a fixed number of decimals writes them
};
struct NumberReadings {
    std::array<NumberReading, 2> by; // by DecimalMark

    const NumberReading& operator[](DecimalMark mark) const {
        return by[static_cast<std::size_t>(mark)];
    }
    bool any() const { return by[0].valid || by[1].valid; }
    // Both marks read it, as different numbers.
    bool twoWays() const { return by[0].valid && by[1].valid && by[0].value != by[1].value; }
};
NumberReadings numberReadings(std::string_view text);

// A number read with `mark` for its decimals (and the other mark grouping its thousands).
bool parseNumber(std::string_view text, double& value, DecimalMark mark);

// Text with letter case set aside, so that "YES", "Yes" and "yes" compare equal: ASCII and the
// Latin, Greek and Cyrillic letters of Europe's languages.
std::string caseFolded(std::string_view text);

} // namespace dalvira::core
