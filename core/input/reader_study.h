#pragma once

#include "core/input/score_import.h"
#include "core/text/data_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Reading a reader study: several readers rate the same cases once with each test, one line a
// reading, with columns for the reader, the test, the case, its truth and the rating. The
// design must be fully crossed: every reader rates every case with every test, exactly once.
namespace dalvira::core {

// A reader-study file is held whole while it is read: one of this size holds tens of millions
// of readings.
inline constexpr std::uint64_t kReaderStudyMaxBytes = std::uint64_t{1} << 30;

// The columns a reader study needs, in the order they are asked for.
enum class StudyColumn { Reader, Test, Case, Status, Rating };
inline constexpr std::size_t kStudyColumns = 5;

// How a column is called in messages ("reader", "test", "case", "status", "rating") and the
// header names that mark it, exactly (letter case aside).
std::string studyColumnName(StudyColumn column);
std::vector<std::string> studyColumnHeaders(StudyColumn column);

// What the user or the command line says of the file: each column by its header name or its
// 1-based number (empty: found by its name), and the truth value of the abnormal cases (empty:
// a coding Dalvira knows, such as 0/1).
struct StudyRequest {
    std::array<std::string, kStudyColumns> columns;
    std::string abnormal;
    // The ratings' decimal mark, where the column itself reads two ways.
    std::optional<DecimalMark> decimal;

    std::string& column(StudyColumn c) { return columns[static_cast<std::size_t>(c)]; }
    const std::string& column(StudyColumn c) const { return columns[static_cast<std::size_t>(c)]; }
};

// A fully crossed study. Tests and readers are named as the file names them: in numeric order
// when every name is a number, else in the order they first appear. The cases are the normal
// ones first, then the abnormal ones, each in the order they first appear.
struct ReaderStudy {
    std::vector<std::string> tests;
    std::vector<std::string> readers;
    std::vector<std::string> cases;
    std::size_t nNormal = 0;
    // Every rating: test by test, within a test reader by reader, within a reader case by case.
    std::vector<double> ratings;

    std::size_t nAbnormal() const { return cases.size() - nNormal; }
    // One reader's ratings with one test, case by case.
    std::span<const double> ratingsOf(std::size_t test, std::size_t reader) const {
        return std::span<const double>(ratings).subspan(
            (test * readers.size() + reader) * cases.size(), cases.size());
    }
};

// What became of reading a study file.
struct StudyFile {
    enum class Outcome {
        Read,       // `study` holds the study
        Unreadable, // the file cannot be read as text
        Undecided,  // a column, or which truth marks the abnormal cases, must be given
        Refused,    // the file is read but is no study that can be analysed
        Cancelled,
    };
    Outcome outcome = Outcome::Unreadable;
    std::optional<ReaderStudy> study;
    // Why there is no study, in words ("reader 2 rated case 17 with test 1 twice (lines 5 and
    // 9)"); empty when the study was read.
    std::string problem;

    // The columns of the file as its header names them (empty names when it has none), and
    // which column holds what, 0-based (-1 where it was not found).
    std::vector<std::string> header;
    std::array<int, kStudyColumns> columns = {-1, -1, -1, -1, -1};
    // The columns that must be given: none matched by name, or one given that is not there.
    std::vector<StudyColumn> undecided;
    // The truth column's values, as the file writes them, when their coding must be given.
    std::vector<std::string> statusValues;
    bool codingUndecided = false;
    // The ratings read two ways, and the decimal mark must be given.
    bool decimalUndecided = false;

    // What was read, in words, for a report: the file, its encoding, the columns, the coding,
    // the design.
    std::vector<SourceField> source;
};

// Called as the file is read with the share done, 0 to 1; returning false stops the reading.
using StudyProgress = std::function<bool(double done)>;

// Reads a reader study from `source` (named `fileName` in what it reports) through the one CSV
// reader: any encoding and separator a score file may have, a header line naming the columns,
// one reading a line. `expectedBytes`, the file's size when known, lets the progress move while
// the bytes come in.
StudyFile readReaderStudy(ByteSource& source, const std::string& fileName,
                          const StudyRequest& request, const StudyProgress& progress = {},
                          std::uint64_t expectedBytes = 0);

// Whether the first bytes of a file begin with a header naming a reader, a test and a case
// column, as a reader study's does (a table or a file of scores has none of them).
bool looksLikeReaderStudy(std::string_view firstBytes);

// The columns of a score file compared as tests of one reader on the same cases: one test per
// column, named by `names`, higher scores the more abnormal unless `higherIsAbnormal` says
// otherwise (the scores are then turned round, so that the areas read alike).
ReaderStudy studyOfScoreColumns(const ScoreCases& cases, const std::vector<std::string>& names,
                                bool higherIsAbnormal);

} // namespace dalvira::core
