#pragma once

#include "core/text/csv_text.h"
#include "core/text/data_file.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Reading a file of cases (one a line: a status and one or more scores) into numbers, for the
// import dialog and the command line alike. The file is read as a stream: once to see its
// columns, then to take the cases from the columns chosen, or both in one reading when the
// first megabyte settles the choice. Nothing is guessed that the content does not bear out;
// what cannot be told is asked for.
namespace dalvira::core {

// Score files larger than this are refused: about 300 million cases.
inline constexpr std::uint64_t kScoreFileMaxBytes = std::uint64_t{4} << 30;
// A line longer than this is no line of a data file.
inline constexpr std::size_t kScoreLineMaxBytes = std::size_t{1} << 20;
inline constexpr std::size_t kScorePreviewRows = 300;

// "NA", "?", "." and the like: a cell left empty on purpose.
bool isMissingMark(std::string_view cell);

// How the numbers of one column were written, tallied over the whole column for each decimal
// mark: which cells the mark cannot read, and whether the column's layout is one a spreadsheet
// writes with that mark.
struct NumberLayout {
    std::int64_t cells = 0;                // cells that read as a number one way or both
    std::array<std::int64_t, 2> misfits{}; // by DecimalMark: of those, the ones it cannot read
    std::int64_t twoWays = 0;              // cells read as different numbers by the two marks
    bool anyComma = false;                 // a cell holds a comma
    struct Example {
        int line = 0;
        std::string text;
        double asPoint = 0;
        double asComma = 0;
    };
    std::vector<Example> examples; // the first few cells read two ways, different texts
    struct Layout {
        bool grouped = false;        // some number has its thousands grouped
        bool ungroupedLarge = false; // some number of four digits or more has them not grouped
        int decimals = -1;           // the number of decimals of the first number; -1 before it
        bool mixedDecimals = false;  // numbers with different numbers of decimals
        bool trailingZero = false; // decimals ending in 0, which only a fixed number of them writes
        // A spreadsheet groups all large numbers or none, and writes either a fixed number of
        // decimals or no trailing zeros.
        bool plausible() const {
            return (!grouped || !ungroupedLarge) && !(mixedDecimals && trailingZero);
        }
    };
    std::array<Layout, 2> layout; // by DecimalMark

    void add(const NumberReadings& readings, std::string_view text, int line);
};

// How a column's numbers are read: the mark, and how that was settled, in words for a report.
struct ColumnNumbers {
    DecimalMark mark = DecimalMark::Point;
    bool settled = true;  // false: the column can be read two ways, and someone must say which
    bool marked = false;  // some number has a decimal mark or grouping (else nothing to say)
    bool grouped = false; // thousands are grouped
    std::string how;      // "the only reading", "given"...

    // "decimal comma, points grouping thousands (the only reading)", as a report says it.
    std::string description() const;
};

// How a column's numbers are read, as far as the column itself settles it (a file's separator
// breaking ties); unsettled where both marks read every number of it as well as the other.
ColumnNumbers settledNumbers(const NumberLayout& layout, char separator);

// The cells a column reads two ways, each with its line and both readings, for a message.
std::string twoWaysText(const std::vector<NumberLayout::Example>& examples);

// Why a line of more fields than the header names (or, without a header, than the first line
// holds) is refused: a field more shifts no value into another's column; it is most often a
// separator inside a value, such as a decimal comma.
std::string moreFieldsThanHeader(const CsvRecord& record, std::size_t columns, char separator,
                                 bool hasHeader = true);

// What one column of the file holds, as seen over the whole file.
struct ColumnSummary {
    std::string name; // the header's text; empty without a header
    // Its different values, letter case aside ("Yes" and "YES" are one), as first written, in
    // the order they first come; at most kKeptValues of them.
    std::vector<std::string> values;
    std::vector<std::int64_t> valueCounts;           // how many cells hold each
    std::vector<int> valueLines;                     // the line each first comes on
    std::vector<std::vector<std::string>> spellings; // each one's other letter cases
    std::vector<std::string> foldedValues;           // each one with letter case set aside
    bool moreValues = false;                         // it holds more different values than are kept
    std::int64_t filled = 0;                         // cells not empty
    std::int64_t sampled = 0;                        // cells looked at as numbers
    std::int64_t numbers = 0;                        // of those, the ones that hold a number
    bool identifier = true; // whole numbers counting up by one, line after line
    NumberLayout layout;
    ColumnNumbers reading; // as the column settles it

    bool twoValued() const { return values.size() == 2 && !moreValues; }
    bool numeric() const { return sampled > 0 && numbers * 2 > sampled; }
    // The index of the value `text` is, letter case aside; -1 when none.
    int valueIndex(std::string_view text) const;
    // "status (column 2)" or "column 2", as messages and reports call it.
    std::string shownName(int index) const;
};

// A status column holds this many different values at most, some beside the two of a coding.
inline constexpr std::size_t kKeptValues = 8;

// The two values a status column codes its cases with, as indices into its values, and the
// others it holds beside them: a coding Dalvira knows, else the two most frequent when every
// other value is rarer. None when the column cannot be a status.
struct StatusValues {
    int first = -1;
    int second = -1;
    std::vector<int> others;
};
std::optional<StatusValues> statusValues(const ColumnSummary& column);

// A status value with the number of lines that hold it and the first of them.
struct StatusValueCount {
    std::string text;
    std::int64_t lines = 0;
    int firstLine = 0;
};
// The values a status column holds beside the two of its coding: what the command line and the
// import dialog ask about before their lines are left out.
std::vector<StatusValueCount> valuesBeside(const ColumnSummary& column);
// Status values with their lines, for messages: "\"A\" (3 lines, the first on line 2)".
std::string valuesWithCounts(const std::vector<StatusValueCount>& values);
// All the values a column holds (as far as they are kept), each with its lines.
std::vector<StatusValueCount> valueCounts(const ColumnSummary& column);

// A file of cases looked over.
struct ScoreSheet {
    TextEncoding encoding = TextEncoding::Utf8;
    char separator = ',';
    bool hasHeader = false;
    std::vector<ColumnSummary> columns;
    struct Row {
        int line = 0;
        std::vector<std::string> cells;
    };
    std::vector<Row> preview; // the first lines of cases as they stand, kPreviewColumns cells
    std::int64_t dataLines = 0;
    // What the second reading must find again: the file as it was, every byte and line of it.
    std::optional<FileStamp> stamp;
    std::uint64_t bytes = 0;
    std::int64_t lines = 0;
    std::string error;    // why the file could not be read; nothing else is meaningful then
    bool changed = false; // the error is that the file changed while it was read
};

// The preview keeps this many columns of a line; a file may have thousands.
inline constexpr std::size_t kPreviewColumns = 200;
// What a file that changed under the reading is called in messages.
inline constexpr std::string_view kChangedWhileRead = "changed while it was read";

// Called as the file is read with the bytes read so far; returning false stops the reading.
using ReadProgress = std::function<bool(std::uint64_t bytesRead)>;

ScoreSheet surveyScores(ByteSource& source, const ReadProgress& progress = {});

// A column as given: typed, by its header name or its 1-based number; or picked from a list,
// by its 0-based index, which no header can be mistaken for (a header named "2" is not the
// second column).
struct ColumnGiven {
    std::string text;
    int index = -1;

    ColumnGiven() = default;
    ColumnGiven(std::string typed) : text(std::move(typed)) {}
    ColumnGiven(const char* typed) : text(typed) {}
    static ColumnGiven at(int index) {
        ColumnGiven column;
        column.index = index;
        return column;
    }
    bool empty() const { return text.empty() && index < 0; }
};

// Which columns hold what, as the user or the command line gives it: a column, the status
// value of the abnormal cases, the scores' direction.
struct ImportRequest {
    ColumnGiven status;
    std::vector<ColumnGiven> scores; // one, or two for comparing two tests
    std::string abnormal;
    std::optional<bool> higherIsAbnormal;
    std::optional<DecimalMark> decimal; // for score columns that can be read two ways
    bool leaveOutOther = false;         // lines whose status is neither of the two
    // Whether what is not given is taken from the columns' names and content and from a coding
    // Dalvira knows. A window whose lists show every choice turns this off: what the user has
    // not chosen is asked, never filled in behind the lists on show.
    bool guess = true;
};

// The columns and coding decided, and how each was decided, in words for the report.
struct ImportChoice {
    int status = -1;         // 0-based; -1 undecided
    std::vector<int> scores; // 0-based
    std::string abnormal;    // the status values; empty while undecided
    std::string normal;
    bool higherIsAbnormal = true;

    std::vector<ColumnNumbers> readings; // of each score column
    bool leaveOutOther = false;          // lines whose status is neither value are left out

    std::string statusHow; // "named", "given", "the only column with two values"
    std::string scoreHow;
    std::string codingHow;
    std::string directionHow;
};

// What could not be decided. A refusal (what was given cannot be used) is said in `problem`;
// a choice the file leaves open is described in `missing` and the data beside it, for the
// command line and the windows to ask in their own words.
struct ImportDecision {
    ImportChoice choice;
    enum class Missing {
        Nothing,
        Status,
        Score,
        Coding,
        OtherStatus, // the status column holds values beside the two: leave those lines out?
        Decimal,     // a score column can be read two ways: which mark is the decimal one?
    } missing = Missing::Nothing;
    std::string problem;  // why what was given cannot be used; empty unless refused
    bool refused = false; // what was given cannot be used (a column that is not there...)
    // What kind of refusal, for a window to say it in its own words.
    enum class Refusal {
        None,
        NoSuchColumn,   // a column given is not in the file
        StatusTooFew,   // the status column holds fewer than two values
        StatusTooMany,  // the status column holds more than two values, no two its coding
        SameColumn,     // the status and a score are the same column
        NoSuchAbnormal, // the abnormal value given is neither of the coding's two
    } refusal = Refusal::None;

    // Everything is decided: nothing refused, nothing open.
    bool decided() const { return problem.empty() && missing == Missing::Nothing; }

    // For Status and Score: the columns that could each be it; none when no column could, or
    // when the request does not guess.
    std::vector<int> candidates;
    // For Coding and OtherStatus: the two values of the status column's coding, as it first
    // holds them.
    std::array<std::string, 2> coding;

    // The values beside the two, for OtherStatus: each with its count and first line.
    std::vector<StatusValueCount> otherStatus;
    // The column and the cells read two ways, for Decimal.
    int twoWaysColumn = -1;
    std::vector<NumberLayout::Example> twoWays;
};

ImportDecision decideImport(const ScoreSheet& sheet, const ImportRequest& request);

// The two status values when they are a coding Dalvira knows in either order (0/1, 1/2,
// no/yes, negative/positive, healthy/diseased...): {abnormal, normal}.
std::optional<std::pair<std::string, std::string>> knownCoding(const std::string& a,
                                                               const std::string& b);

// The cases, by group, one list of scores per score column; the n-th score of every list
// belongs to the same case. A line is left out unless its status is one of the two values and
// every chosen score is a number.
struct ScoreCases {
    struct Scores {
        std::vector<double> normal;
        std::vector<double> abnormal;
    };
    std::vector<Scores> columns;
    std::int64_t linesSkipped = 0;
    struct Skipped {
        int line = 0;
        std::string reason;
    };
    std::vector<Skipped> firstSkipped; // the first few, for messages
    // The lines left out by reason ("with no score"), each with its count and first line.
    struct LeftOut {
        std::string reason;
        std::int64_t lines = 0;
        int firstLine = 0;
    };
    std::vector<LeftOut> byReason;
    std::string error;    // the file could not be read again
    bool changed = false; // the error is that it changed since it was looked over
    bool cancelled = false;

    std::int64_t casesRead() const;
    // Most lines of cases could not be read: the file is not what the columns say.
    bool mostSkipped() const { return linesSkipped > casesRead(); }
};

ScoreCases readScoreCases(ByteSource& source, const ScoreSheet& sheet, const ImportChoice& choice,
                          const ReadProgress& progress = {});

// A file looked over and its cases read in the same reading: the choice is decided from its
// first megabyte (all of a smaller file), and the cases read with it. The choice the whole
// sheet decides may differ (a later line can show a decimal comma or a third status): then
// the cases must be read again with that one.
// A file of `splitFrom` bytes or more (and a header) has its later half read side by side on a
// second core, the two halves joined as one reading would have read them; where they cannot be,
// the file is read again on one core.
struct SurveyedCases {
    ScoreSheet sheet;
    std::optional<ImportChoice> readWith; // none: the first megabyte decided nothing
    ScoreCases cases;                     // read with `readWith`
    int readings = 1;                     // 2: its halves could not be joined, it was read again
    int parts = 1;                        // 2: its halves were read side by side
};
inline constexpr std::uint64_t kSplitReadingFrom = std::uint64_t{4} << 20;
SurveyedCases surveyAndReadScores(ByteSource& source, const ImportRequest& request,
                                  const ReadProgress& progress = {},
                                  std::uint64_t splitFrom = kSplitReadingFrom);
// Whether two choices take the same cases from a file: the same columns, coding and marks.
bool readsAlike(const ImportChoice& a, const ImportChoice& b);

// What a report on scores says it read: the file, the columns, the coding, the direction,
// the cases and the lines left out. Labels for reading, keys for CSV and JSON.
struct SourceField {
    std::string key;
    std::string label;
    std::string value;
};
std::vector<SourceField> sourceFields(const std::string& fileName, const ScoreSheet& sheet,
                                      const ImportChoice& choice, const ScoreCases& cases);

} // namespace dalvira::core
