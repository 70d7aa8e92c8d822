#pragma once

#include "csv_text.h"
#include "data_file.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Reading a file of cases (one a line: a status and one or more scores) into numbers, for the
// import dialog and the command line alike. The file is read as a stream, twice: once to see
// its columns, once to take the cases from the columns chosen. Nothing is guessed that the
// content does not bear out; what cannot be told is asked for.
namespace dalvira::core {

// Score files larger than this are refused: about 300 million cases.
inline constexpr std::uint64_t kScoreFileMaxBytes = std::uint64_t{4} << 30;
// A line longer than this is no line of a data file.
inline constexpr std::size_t kScoreLineMaxBytes = std::size_t{1} << 20;
inline constexpr std::size_t kScorePreviewRows = 300;

// "NA", "?", "." and the like: a cell left empty on purpose.
bool isMissingMark(std::string_view cell);

// What one column of the file holds, as seen over the whole file.
struct ColumnSummary {
    std::string name;                      // the header's text; empty without a header
    std::vector<std::string> values;       // its first three different texts
    std::vector<std::int64_t> valueCounts; // how many cells hold each of them
    std::int64_t filled = 0;               // cells not empty
    std::int64_t sampled = 0;              // cells looked at as numbers (the first lines)
    std::int64_t numbers = 0;              // of those, the ones that hold a number
    bool identifier = true;                // whole numbers counting up by one, line after line

    bool twoValued() const { return values.size() == 2; }
    bool numeric() const { return sampled > 0 && numbers * 2 > sampled; }
    // "status (column 2)" or "column 2", as messages and reports call it.
    std::string shownName(int index) const;
};

// A file of cases looked over.
struct ScoreSheet {
    TextEncoding encoding = TextEncoding::Utf8;
    char separator = ',';
    bool decimalComma = false; // with semicolons or tabs, "0,9" is nine tenths
    bool hasHeader = false;
    std::vector<ColumnSummary> columns;
    struct Row {
        int line = 0;
        std::vector<std::string> cells;
    };
    std::vector<Row> preview; // the first lines of cases as they stand
    std::int64_t dataLines = 0;
    std::string error; // why the file could not be read; nothing else is meaningful then
};

// Called as the file is read with the bytes read so far; returning false stops the reading.
using ReadProgress = std::function<bool(std::uint64_t bytesRead)>;

ScoreSheet surveyScores(ByteSource& source, const ReadProgress& progress = {});

// Which columns hold what, as the user or the command line gives it: a column by its header
// name or its 1-based number, the status value of the abnormal cases, the scores' direction.
struct ImportRequest {
    std::string status;
    std::vector<std::string> scores; // one, or two for comparing two tests
    std::string abnormal;
    std::optional<bool> higherIsAbnormal;
};

// The columns and coding decided, and how each was decided, in words for the report.
struct ImportChoice {
    int status = -1;         // 0-based; -1 undecided
    std::vector<int> scores; // 0-based
    std::string abnormal;    // the status values; empty while undecided
    std::string normal;
    bool higherIsAbnormal = true;

    std::string statusHow; // "named", "given", "the only column with two values"
    std::string scoreHow;
    std::string codingHow;
    std::string directionHow;
};

// What could not be decided: the column or coding missing, and the message saying which
// option gives it ("give --status COLUMN").
struct ImportDecision {
    ImportChoice choice;
    enum class Missing { Nothing, Status, Score, Coding } missing = Missing::Nothing;
    std::string problem;  // empty when everything is decided
    bool refused = false; // what was given cannot be used (a column that is not there...)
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
    std::string error;                 // the file could not be read again
    bool cancelled = false;

    std::int64_t casesRead() const;
    // Most lines of cases could not be read: the file is not what the columns say.
    bool mostSkipped() const { return linesSkipped > casesRead(); }
};

ScoreCases readScoreCases(ByteSource& source, const ScoreSheet& sheet, const ImportChoice& choice,
                          const ReadProgress& progress = {});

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
