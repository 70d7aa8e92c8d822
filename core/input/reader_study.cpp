/*
 * Reads a delimited text file of reader-study ratings, one line per reading of a case by a reader
 * with a test, into a fully crossed ReaderStudy. StudyReader::read runs fixed steps that share
 * out_ and lines_. readBytes gathers the bytes, the text is decoded and split, and takeHeader and
 * decideColumns find the five columns. readLines then reads every line and settles the decimal
 * mark, decideCoding picks the abnormal truth value, checkDesign renumbers, sorts and checks the
 * readings, and buildStudy stores the ratings. A failing step sets out_'s outcome and problem and
 * stops the rest; describe then records what was read.
 */
#include "core/input/reader_study.h"

#include "core/text/csv_text.h"
#include "core/text/number_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace dalvira::core {
namespace {

constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
constexpr std::size_t kExamples = 5; // the first few of a kind of fault, named in the message
// Progress is reported, and cancellation checked, once per 65,536 records rather than on every
// line.
constexpr std::size_t kRecordsPerProgress = 1 << 16;

// Each column: how messages call it, its key and label in what a report says it read, and the
// header names that mark it.
struct ColumnRow {
    StudyColumn column;
    const char* name;
    const char* key;
    const char* label;
    std::vector<std::string> headers;
};
// The rows must follow StudyColumn's order, because indexOf(column) indexes this table; a row out
// of place would give one column another's names.
const ColumnRow kColumnRows[kStudyColumns] = {
    {StudyColumn::Reader, "reader", "reader_column", "Reader column", {"reader"}},
    {StudyColumn::Test, "test", "test_column", "Test column", {"test", "treatment", "modality"}},
    {StudyColumn::Case, "case", "case_column", "Case column", {"case"}},
    {StudyColumn::Status, "truth", "status_column", "Truth column", {"truth", "status"}},
    {StudyColumn::Rating, "rating", "rating_column", "Rating column", {"rating", "score"}},
};

std::size_t indexOf(StudyColumn column) {
    return static_cast<std::size_t>(column);
}

// Lowers letters byte by byte, so header names match whatever their letter case.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string count(std::size_t n) {
    return integerText(static_cast<std::int64_t>(n));
}

// "a", "a or b", "a, b or c".
std::string alternatives(const std::vector<std::string>& words, const char* last = " or ") {
    std::string out;
    for (std::size_t k = 0; k < words.size(); ++k)
        out += (k == 0 ? "" : k + 1 == words.size() ? last : ", ") + words[k];
    return out;
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const std::string& part : parts)
        out += (out.empty() ? "" : separator) + part;
    return out;
}

// The first few of a list of faults, then how many more there are.
class Examples {
public:
    // Every fault is counted, but only the first kExamples are kept; seven faults give five
    // examples followed by "; ...".
    void add(std::string example) {
        if (kept_.size() < kExamples) kept_.push_back(std::move(example));
        ++total_;
    }
    std::size_t total() const { return total_; }
    std::string text() const {
        return joined(kept_, "; ") + (total_ > kept_.size() ? "; ..." : "");
    }

private:
    std::vector<std::string> kept_;
    std::size_t total_ = 0;
};

// Names met in the file, each given a number in the order of first appearance.
class Names {
public:
    std::uint32_t add(std::string_view name) {
        // Looked up as it stands in the line: a name is copied only when it is new.
        if (const auto at = index_.find(name); at != index_.end()) return at->second;
        // Numbers are dense, 0 for the first distinct name, so they can index names_ and any
        // vector kept alongside, such as Lines::caseStatus.
        const auto number = static_cast<std::uint32_t>(names_.size());
        index_.emplace(std::string(name), number);
        names_.emplace_back(name);
        return number;
    }
    const std::vector<std::string>& names() const { return names_; }

private:
    // The transparent hash, together with std::equal_to<>, lets find take a string_view without
    // building a std::string.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>()(s);
        }
    };
    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> index_;
    std::vector<std::string> names_;
};

// The order names are listed in: numeric when every one is a number (readers 1 to 12, not 1,
// 10, 11, 12, 2), else as they first appear. order[k] is the name listed k-th.
std::vector<std::uint32_t> listingOrder(const std::vector<std::string>& names) {
    // Starts as the first-appearance order 0, 1, 2, ...; a single name that does not read as a
    // number returns it unchanged.
    std::vector<std::uint32_t> order(names.size());
    std::iota(order.begin(), order.end(), 0u);
    std::vector<double> values(names.size());
    for (std::size_t k = 0; k < names.size(); ++k)
        if (!parseNumber(names[k], values[k])) return order;
    // The sort is stable, so names of equal value keep their first-appearance order. For example,
    // names "2", "10", "1" give order {2, 0, 1}, listing "1", "2", "10".
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return values[a] < values[b]; });
    return order;
}

// The new number of each old one when listed in `order`.
std::vector<std::uint32_t> renumbering(const std::vector<std::uint32_t>& order) {
    // The inverse permutation: for order {2, 0, 1}, old name 2 becomes 0, old 0 becomes 1 and old
    // 1 becomes 2.
    std::vector<std::uint32_t> to(order.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        to[order[k]] = static_cast<std::uint32_t>(k);
    return to;
}

std::vector<std::string> inOrder(const std::vector<std::string>& names,
                                 const std::vector<std::uint32_t>& order) {
    std::vector<std::string> out;
    out.reserve(order.size());
    for (const std::uint32_t k : order)
        out.push_back(names[k]);
    return out;
}

// One line's reading, naming its test, reader and case by the numbers Names gave them; checkDesign
// later replaces these with listing positions.
struct Reading {
    std::uint32_t test;
    std::uint32_t reader;
    std::uint32_t caseIndex;
    int line;
    double rating;  // read with a decimal point; NaN where that cannot read it
    double asComma; // read with a decimal comma; NaN likewise

    // Sorting by this key puts the readings in order by test, then reader, then case, which is the
    // order of the study's ratings.
    auto key() const { return std::tuple(test, reader, caseIndex); }
};

// Everything the lines of readings hold, before the design is checked.
struct Lines {
    Names tests, readers, cases, statuses;
    std::vector<std::uint32_t> caseStatus; // the status number each case was first given
    std::vector<int> caseLine;             // where it was first given
    std::vector<Reading> readings;
    Examples unreadable;   // lines without a reading
    Examples truthChanges; // cases whose truth differs between lines
};

class StudyReader {
public:
    // Holds references to the file name, request and progress callback, which must outlive the
    // reader.
    StudyReader(const std::string& fileName, const StudyRequest& request,
                const StudyProgress& progress, std::uint64_t expectedBytes)
        : fileName_(fileName), request_(request), progress_(progress),
          expectedBytes_(expectedBytes) {}

    StudyFile read(ByteSource& source);

private:
    bool readBytes(ByteSource& source, std::string& bytes);
    void takeHeader(const CsvRecord& first);
    void decideColumns();
    int columnGiven(const std::string& given) const;
    bool readLines(std::string_view text, CsvSplitter& splitter, std::size_t pos);
    void readLine(const CsvRecord& record);
    bool settleRatings();
    bool decideCoding();
    bool checkDesign();
    void buildStudy();
    void describe(TextEncoding encoding, char separator);
    std::string columnName(int k) const;
    std::string columnList() const;

    const std::string& fileName_;
    const StudyRequest& request_;
    const StudyProgress& progress_;
    std::uint64_t expectedBytes_;
    StudyFile out_;
    bool hasHeader_ = false;
    char separator_ = ',';
    NumberLayout ratingLayout_; // how the ratings are written, over the whole column
    ColumnNumbers ratingNumbers_;
    std::string tooManyFields_; // a line of more fields than the first one: the file is refused
    std::array<std::string, kStudyColumns> how_; // how each column was decided, in words
    std::string codingHow_;
    std::uint32_t abnormal_ = 0; // the status number of the abnormal cases
    Lines lines_;
    std::vector<Reading> sorted_; // the readings in the order of the study's ratings
    std::vector<std::uint32_t> testOrder_, readerOrder_, caseOrder_;
    // The normal cases take the first nNormal_ places of caseOrder_, and the abnormal ones follow.
    std::size_t nNormal_ = 0;
};

bool StudyReader::readBytes(ByteSource& source, std::string& bytes) {
    std::string piece;
    // NUL bytes belong only to the wider encodings: in any other the file is no text, and it is
    // refused at the first of them rather than read whole (standard input may never end).
    bool nulsAreText = false;
    while (source.read(piece, kPieceBytes)) {
        if (bytes.empty()) {
            // The encoding is guessed once, from the first 64 KiB of the first piece. Encodings
            // other than UTF-8 and Windows-1252 may hold NUL bytes as part of their text.
            const EncodingGuess guess = guessEncoding(std::string_view(piece).substr(0, 64 * 1024));
            if (!guess.problem.empty()) {
                out_.problem = guess.problem;
                return false;
            }
            nulsAreText =
                guess.encoding != TextEncoding::Utf8 && guess.encoding != TextEncoding::Windows1252;
        }
        if (!nulsAreText && piece.find('\0') != std::string::npos) {
            out_.problem = "holds NUL bytes, so it is not a text file";
            return false;
        }
        bytes += piece;
        // The size is checked after each piece is appended, so an oversized file is refused as
        // soon as its total passes kReaderStudyMaxBytes, not read to its end.
        if (bytes.size() > kReaderStudyMaxBytes) {
            out_.problem = "is larger than 1 GB, more than Dalvira reads as a reader study";
            return false;
        }
        // Reading the bytes is the first quarter of the work.
        const double share = expectedBytes_ > 0
                                 ? std::min(1.0, static_cast<double>(bytes.size()) /
                                                     static_cast<double>(expectedBytes_))
                                 : 0.0;
        // With no expected size the share stays 0; a callback that returns false cancels the
        // reading.
        if (progress_ && !progress_(0.25 * share)) {
            out_.outcome = StudyFile::Outcome::Cancelled;
            out_.problem = "reading was cancelled";
            return false;
        }
    }
    // A failed read also ends the loop, so the source's error is checked before the bytes are
    // taken as the whole file.
    if (!source.error().empty()) {
        out_.problem = source.error();
        return false;
    }
    if (bytes.empty()) {
        out_.problem = "is empty";
        return false;
    }
    return true;
}

// The first line is a header only when it splits without a problem and no cell reads as a number.
// header gets one entry per cell either way, empty names when there is no header, so its size is
// the first line's field count.
void StudyReader::takeHeader(const CsvRecord& first) {
    hasHeader_ = first.problem.empty() &&
                 std::none_of(first.cells.begin(), first.cells.end(),
                              [](std::string_view cell) { return numberReadings(cell).any(); });
    for (const std::string_view cell : first.cells)
        out_.header.emplace_back(hasHeader_ ? cell : std::string_view());
}

// An unnamed column is called by its 1-based number, as in "column 3".
std::string StudyReader::columnName(int k) const {
    const std::string& name = out_.header[static_cast<std::size_t>(k)];
    return name.empty() ? "column " + integerText(k + 1) : name;
}

std::string StudyReader::columnList() const {
    std::string out;
    for (std::size_t k = 0; k < out_.header.size(); ++k)
        out += (k ? ", " : "") + quotedForMessage(columnName(static_cast<int>(k)));
    return out;
}

// A column given by its header name (letter case aside) or its 1-based number; -1 when the
// file has no such column.
int StudyReader::columnGiven(const std::string& given) const {
    const int columns = static_cast<int>(out_.header.size());
    // A string of up to six digits is always taken as a column number, so a header made of digits
    // cannot be chosen by name. The length limit keeps std::stoi within int.
    if (!given.empty() && given.size() <= 6 &&
        std::all_of(given.begin(), given.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const int k = std::stoi(given);
        return k >= 1 && k <= columns ? k - 1 : -1;
    }
    for (int k = 0; k < columns; ++k)
        if (lower(out_.header[static_cast<std::size_t>(k)]) == lower(given)) return k;
    return -1;
}

void StudyReader::decideColumns() {
    std::vector<std::string> problems;
    for (const ColumnRow& row : kColumnRows) {
        const std::size_t c = indexOf(row.column);
        int& column = out_.columns[c];
        const std::string& given = request_.column(row.column);
        // A column the request gives is looked up as given. Otherwise the first of the row's
        // header names that matches is taken, at its leftmost column.
        if (!given.empty()) {
            column = columnGiven(given);
            how_[c] = "given";
            if (column < 0)
                problems.push_back("there is no column " + quotedForMessage(given) + " for the " +
                                   row.name);
        } else {
            for (const std::string& name : row.headers)
                for (std::size_t k = 0; k < out_.header.size() && column < 0; ++k)
                    if (lower(out_.header[k]) == name) column = static_cast<int>(k);
            how_[c] = "named";
            if (column < 0) {
                std::vector<std::string> quoted;
                for (const std::string& name : row.headers)
                    quoted.push_back(quotedForMessage(name));
                problems.push_back(std::string("no column is named ") + alternatives(quoted));
            }
        }
        if (column < 0) out_.undecided.push_back(row.column);
    }
    // Duplicates are sought only when every column was found. The search stops at the first pair,
    // and that pair's later column is marked undecided.
    for (std::size_t a = 0; a < kStudyColumns && problems.empty(); ++a)
        for (std::size_t b = a + 1; b < kStudyColumns && problems.empty(); ++b)
            if (out_.columns[a] == out_.columns[b]) {
                problems.push_back(std::string("the ") + kColumnRows[a].name + " and the " +
                                   kColumnRows[b].name + " cannot be the same column");
                out_.undecided.push_back(kColumnRows[b].column);
            }
    if (problems.empty()) return;
    out_.outcome = StudyFile::Outcome::Undecided;
    // The message lists every fault, then the file's column names, or a note that the file has no
    // header.
    out_.problem =
        joined(problems, "; ") + (hasHeader_ ? " (the columns: " + columnList() + ")"
                                             : " (the file has no header line naming its columns)");
}

void StudyReader::readLine(const CsvRecord& record) {
    const auto unreadable = [&](const std::string& why) {
        lines_.unreadable.add("line " + integerText(record.line) + ": " + why);
    };
    // Each refusal is kept as an example and ends only this line; readLines refuses the file once
    // all lines are read.
    if (!record.problem.empty()) return unreadable(record.problem);
    // Only the first line longer than the first record is described, and readLines refuses the
    // file on it before any other check.
    if (record.cells.size() > out_.header.size() && tooManyFields_.empty())
        tooManyFields_ = moreFieldsThanHeader(record, out_.header.size(), separator_, hasHeader_);
    // The line's cell of each column, empty where it is missing or marked missing.
    std::array<std::string_view, kStudyColumns> cells;
    for (std::size_t c = 0; c < kStudyColumns; ++c) {
        const auto k = static_cast<std::size_t>(out_.columns[c]);
        // A line too short for a chosen column has an empty cell there, and a missing mark also
        // counts as empty. Any of the five cells empty makes the line unreadable.
        cells[c] = k < record.cells.size() ? record.cells[k] : std::string_view();
        if (isMissingMark(cells[c])) cells[c] = {};
        if (cells[c].empty()) return unreadable(std::string("no ") + kColumnRows[c].name);
    }
    const auto cell = [&](StudyColumn c) { return cells[indexOf(c)]; };
    // Read both ways for now: which mark is the decimal one is settled by the whole column.
    const NumberReadings readings = numberReadings(cell(StudyColumn::Rating));
    if (!readings.any())
        return unreadable("the rating " + quotedForMessage(cell(StudyColumn::Rating)) +
                          " is not a number");
    // Every rating that reads as a number joins the column's layout, from which settleRatings
    // picks the mark.
    ratingLayout_.add(readings, cell(StudyColumn::Rating), record.line);
    const auto value = [&](DecimalMark mark) {
        return readings[mark].valid ? readings[mark].value : std::nan("");
    };

    // Names are numbered only for lines whose cells and rating passed the checks above.
    const std::uint32_t caseIndex = lines_.cases.add(cell(StudyColumn::Case));
    const std::uint32_t status = lines_.statuses.add(cell(StudyColumn::Status));
    // A case number equal to the count so far marks a new case, and its first status and line are
    // kept. A later line with another status becomes a changed-truth example quoting both lines.
    if (caseIndex == lines_.caseStatus.size()) {
        lines_.caseStatus.push_back(status);
        lines_.caseLine.push_back(record.line);
    } else if (lines_.caseStatus[caseIndex] != status) {
        const auto& truths = lines_.statuses.names();
        lines_.truthChanges.add("case " + quotedForMessage(cell(StudyColumn::Case)) + " is " +
                                quotedForMessage(truths[lines_.caseStatus[caseIndex]]) +
                                " on line " + integerText(lines_.caseLine[caseIndex]) + " and " +
                                quotedForMessage(truths[status]) + " on line " +
                                integerText(record.line));
    }
    lines_.readings.push_back({lines_.tests.add(cell(StudyColumn::Test)),
                               lines_.readers.add(cell(StudyColumn::Reader)), caseIndex,
                               record.line, value(DecimalMark::Point), value(DecimalMark::Comma)});
}

bool StudyReader::readLines(std::string_view text, CsvSplitter& splitter, std::size_t pos) {
    CsvRecord record;
    std::size_t records = 0;
    // pos moves past each record, so it measures how far through the text the reading is.
    while (splitter.next(text, pos, true, record) == CsvSplitter::Step::Record) {
        readLine(record);
        // Reading the lines fills progress from 0.25 to 0.85, by position in the text.
        if (++records % kRecordsPerProgress == 0 && progress_ &&
            !progress_(0.25 + 0.6 * static_cast<double>(pos) / static_cast<double>(text.size()))) {
            out_.outcome = StudyFile::Outcome::Cancelled;
            out_.problem = "reading was cancelled";
            return false;
        }
    }
    // The checks run in this order: extra fields, then the decimal mark, then unreadable lines,
    // then no readings at all. The mark must be settled first, because settleRatings adds the
    // lines its mark cannot read to the unreadable ones.
    if (!tooManyFields_.empty()) {
        out_.outcome = StudyFile::Outcome::Refused;
        out_.problem = tooManyFields_;
        return false;
    }
    if (!settleRatings()) return false;
    if (lines_.unreadable.total() > 0) {
        out_.outcome = StudyFile::Outcome::Refused;
        out_.problem = count(lines_.unreadable.total()) +
                       (lines_.unreadable.total() == 1 ? " line holds" : " lines hold") +
                       " no reading that can be used: " + lines_.unreadable.text();
        return false;
    }
    if (lines_.readings.empty()) {
        out_.outcome = StudyFile::Outcome::Refused;
        out_.problem = "holds no readings";
        return false;
    }
    return true;
}

// The ratings' decimal mark, as given or as the whole column settles it; the lines whose
// rating that mark cannot read have no reading.
bool StudyReader::settleRatings() {
    // A mark given in the request overrides the column's own evidence, but its grouping is still
    // taken from the layout seen for that mark.
    ratingNumbers_ = settledNumbers(ratingLayout_, separator_);
    if (request_.decimal) {
        ratingNumbers_.mark = *request_.decimal;
        ratingNumbers_.settled = true;
        ratingNumbers_.grouped =
            ratingLayout_.layout[static_cast<std::size_t>(*request_.decimal)].grouped;
        ratingNumbers_.how = "given";
    }
    // When the column reads equally well both ways, the outcome is Undecided and the message shows
    // examples of both readings.
    if (!ratingNumbers_.settled) {
        out_.outcome = StudyFile::Outcome::Undecided;
        out_.decimalUndecided = true;
        out_.problem = "the rating column " +
                       quotedForMessage(columnName(out_.columns[indexOf(StudyColumn::Rating)])) +
                       " can be read two ways: " + twoWaysText(ratingLayout_.examples);
        return false;
    }
    // rating already holds the decimal-point reading, and with a comma mark the comma reading
    // replaces it. A rating the chosen mark cannot read is NaN, and its line joins the unreadable
    // ones.
    const bool comma = ratingNumbers_.mark == DecimalMark::Comma;
    for (Reading& r : lines_.readings) {
        if (comma) r.rating = r.asComma;
        if (std::isnan(r.rating))
            lines_.unreadable.add("line " + integerText(r.line) + ": the rating is not a number " +
                                  (comma ? "with a decimal comma" : "with a decimal point") +
                                  ", as the rest of its column");
    }
    return true;
}

bool StudyReader::decideCoding() {
    // The truth values come in the order they first appear; messages quote at most the first
    // three.
    const std::vector<std::string>& values = lines_.statuses.names();
    const std::string column =
        quotedForMessage(columnName(out_.columns[indexOf(StudyColumn::Status)]));
    std::vector<std::string> quoted;
    for (std::size_t k = 0; k < std::min<std::size_t>(values.size(), 3); ++k)
        quoted.push_back(quotedForMessage(values[k]));
    // Refused is set first and stands for every failing return below except the undecided coding.
    out_.outcome = StudyFile::Outcome::Refused;
    // values holds at least one name here, because readLines refused a file without readings.
    if (values.size() < 2) {
        out_.problem = "the truth column " + column + " holds only " + quoted.front() +
                       ": a study needs both normal and abnormal cases";
        return false;
    }
    if (values.size() > 2) {
        out_.problem = "the truth column " + column + " holds more than two values (" +
                       alternatives(quoted, ", ") + ", ...); a truth is one of two";
        return false;
    }
    if (!request_.abnormal.empty()) {
        // A given abnormal value must match one of the two exactly, letter case included.
        if (request_.abnormal != values[0] && request_.abnormal != values[1]) {
            out_.problem = "the truth column " + column + " holds " +
                           alternatives(quoted, " and ") + ", not " +
                           quotedForMessage(request_.abnormal);
            return false;
        }
        abnormal_ = request_.abnormal == values[0] ? 0 : 1;
        codingHow_ = "given";
    } else if (const auto known = knownCoding(values[0], values[1])) {
        abnormal_ = known->first == values[0] ? 0 : 1;
        codingHow_ = "a coding Dalvira knows";
    } else {
        out_.outcome = StudyFile::Outcome::Undecided;
        out_.codingUndecided = true;
        out_.statusValues = values;
        out_.problem = "the truth column " + column + " holds " + alternatives(quoted, " and ") +
                       ": which marks the abnormal cases cannot be told";
        return false;
    }
    // A case whose truth differs between lines refuses the file even once the coding is settled.
    if (lines_.truthChanges.total() > 0) {
        out_.problem = "the truth of " + count(lines_.truthChanges.total()) +
                       (lines_.truthChanges.total() == 1 ? " case differs" : " cases differ") +
                       " between its lines: " + lines_.truthChanges.text();
        return false;
    }
    return true;
}

bool StudyReader::checkDesign() {
    out_.outcome = StudyFile::Outcome::Refused;
    const auto& tests = lines_.tests.names();
    if (tests.size() < 2) {
        out_.problem = "the file holds one test (" + quotedForMessage(tests.front()) +
                       "); a reader study compares two or more on the same cases";
        return false;
    }
    // The cases listed normal ones first, then abnormal ones, each in the order they came.
    const std::size_t nCases = lines_.cases.names().size();
    for (const bool abnormal : {false, true})
        for (std::uint32_t k = 0; k < nCases; ++k)
            if ((lines_.caseStatus[k] == abnormal_) == abnormal) caseOrder_.push_back(k);
    // A case counts as normal when its first status is not the abnormal value.
    nNormal_ = static_cast<std::size_t>(
        std::count_if(lines_.caseStatus.begin(), lines_.caseStatus.end(),
                      [&](std::uint32_t status) { return status != abnormal_; }));
    if (nNormal_ < 2 || nCases - nNormal_ < 2) {
        out_.problem = "a study needs at least two normal and two abnormal cases; this one has " +
                       count(nNormal_) + " normal and " + count(nCases - nNormal_) + " abnormal";
        return false;
    }
    // Tests and readers are listed numerically when all their names are numbers, and cases keep
    // the normal-first order. Each reading's numbers are then replaced by these listing positions.
    testOrder_ = listingOrder(tests);
    readerOrder_ = listingOrder(lines_.readers.names());
    const auto testTo = renumbering(testOrder_), readerTo = renumbering(readerOrder_),
               caseTo = renumbering(caseOrder_);
    sorted_ = std::move(lines_.readings);
    for (Reading& r : sorted_) {
        r.test = testTo[r.test];
        r.reader = readerTo[r.reader];
        r.caseIndex = caseTo[r.caseIndex];
    }
    // The sort is stable, so readings with the same key stay in file order and the first two of
    // each repeated key are its earliest lines.
    std::stable_sort(sorted_.begin(), sorted_.end(),
                     [](const Reading& a, const Reading& b) { return a.key() < b.key(); });

    const std::vector<std::string> testNames = inOrder(tests, testOrder_);
    const std::vector<std::string> readerNames = inOrder(lines_.readers.names(), readerOrder_);
    const std::vector<std::string> caseNames = inOrder(lines_.cases.names(), caseOrder_);
    const auto reading = [&](std::uint32_t test, std::uint32_t reader, std::uint32_t c) {
        return "reader " + quotedForMessage(readerNames[reader]) + ", test " +
               quotedForMessage(testNames[test]) + ", case " + quotedForMessage(caseNames[c]);
    };

    Examples repeated;
    // Each repeated key is reported once, at its second reading; the k - 2 check skips the third
    // and later readings of a run.
    for (std::size_t k = 1; k < sorted_.size(); ++k)
        if (sorted_[k].key() == sorted_[k - 1].key() &&
            (k < 2 || sorted_[k - 2].key() != sorted_[k].key()))
            repeated.add(reading(sorted_[k].test, sorted_[k].reader, sorted_[k].caseIndex) +
                         " (lines " + integerText(sorted_[k - 1].line) + " and " +
                         integerText(sorted_[k].line) + ")");
    if (repeated.total() > 0) {
        out_.problem = count(repeated.total()) +
                       (repeated.total() == 1 ? " reading is" : " readings are") +
                       " given more than once: " + repeated.text();
        return false;
    }

    // Every (test, reader, case) in order, against the readings there are.
    const auto nTests = static_cast<std::uint32_t>(testNames.size());
    const auto nReaders = static_cast<std::uint32_t>(readerNames.size());
    const auto cases = static_cast<std::uint32_t>(nCases);
    // The product is taken in double, so it cannot overflow 32 bits. With no key repeated and
    // every key inside the grid, as many readings as cells means every cell is filled.
    const double cells = static_cast<double>(nTests) * nReaders * cases;
    if (cells == static_cast<double>(sorted_.size())) return true;
    Examples missing;
    std::uint32_t t = 0, r = 0, c = 0;
    // step advances (t, r, c) through the grid in the same test, reader, case order as the sorted
    // keys.
    const auto step = [&] {
        if (++c < cases) return;
        c = 0;
        if (++r < nReaders) return;
        r = 0;
        ++t;
    };
    // For each reading, the grid cells before its key are missing, and the counter then steps past
    // it. The sentinel (nTests, 0, 0) after the last reading catches cells at the end of the grid,
    // and the walk stops at kExamples examples.
    for (std::size_t k = 0; k <= sorted_.size() && missing.total() < kExamples; ++k) {
        const auto until = k < sorted_.size() ? sorted_[k].key() : std::tuple(nTests, 0u, 0u);
        for (; std::tuple(t, r, c) < until && missing.total() < kExamples; step())
            missing.add(reading(t, r, c));
        if (k < sorted_.size()) step();
    }
    // The count comes from the sizes, since the walk stops early, and it is capped before
    // converting to int64. "; ..." is added here because missing never holds more examples than it
    // keeps.
    const double absent = cells - static_cast<double>(sorted_.size());
    out_.problem = "the design is not fully crossed (every reader rates every case with every "
                   "test): " +
                   integerText(static_cast<std::int64_t>(std::min(absent, 9e18))) +
                   (absent == 1 ? " reading is" : " readings are") + " missing: " + missing.text() +
                   (absent > static_cast<double>(kExamples) ? "; ..." : "");
    return false;
}

// Ratings are stored in sorted key order: test 0 and reader 0 across all cases, normal ones first,
// then the next reader, then the next test. sorted_ is released once copied.
void StudyReader::buildStudy() {
    ReaderStudy study;
    study.tests = inOrder(lines_.tests.names(), testOrder_);
    study.readers = inOrder(lines_.readers.names(), readerOrder_);
    study.cases = inOrder(lines_.cases.names(), caseOrder_);
    study.nNormal = nNormal_;
    study.ratings.reserve(sorted_.size());
    for (const Reading& r : sorted_)
        study.ratings.push_back(r.rating);
    sorted_ = {};
    out_.study = std::move(study);
    out_.outcome = StudyFile::Outcome::Read;
}

void StudyReader::describe(TextEncoding encoding, char separator) {
    const char* separatorName = separator == '\t'  ? "tab"
                                : separator == ';' ? "semicolon"
                                                   : "comma";
    // The usual reading of a comma-separated file goes without saying.
    const bool saysMark =
        ratingNumbers_.marked && (ratingNumbers_.mark == DecimalMark::Comma ||
                                  ratingNumbers_.grouped || ratingNumbers_.how == "given");
    out_.source = {
        {"file", "File", fileName_},
        {"encoding", "Read as",
         encodingName(encoding) + ", " + separatorName + "-separated" +
             (saysMark ? ", " + ratingNumbers_.description() : "")},
    };
    // Undecided columns are left out; each other entry names the column and how it was chosen.
    for (const ColumnRow& row : kColumnRows) {
        const int k = out_.columns[indexOf(row.column)];
        if (k < 0) continue;
        out_.source.push_back(
            {row.key, row.label, columnName(k) + " (" + how_[indexOf(row.column)] + ")"});
    }
    // The truth values are listed only when a study was built, so exactly two values exist and 1 -
    // abnormal_ picks the normal one.
    if (!out_.study) return;
    const std::vector<std::string>& truths = lines_.statuses.names();
    const ReaderStudy& s = *out_.study;
    out_.source.push_back(
        {"abnormal_status", "Abnormal cases", truths[abnormal_] + " (" + codingHow_ + ")"});
    out_.source.push_back({"normal_status", "Normal cases", truths[1 - abnormal_]});
    out_.source.push_back({"n_readings", "Readings", count(s.ratings.size())});
}

StudyFile StudyReader::read(ByteSource& source) {
    std::string bytes;
    if (!readBytes(source, bytes)) return std::move(out_);
    DecodedText decoded = decodeText(bytes);
    // The raw bytes are released once decoded; text views decoded.text, which lives until read
    // returns.
    bytes = {};
    if (!decoded.problem.empty()) {
        out_.problem = decoded.problem;
        return std::move(out_);
    }
    const std::string_view text = decoded.text;
    const char separator = guessSeparator(text);
    separator_ = separator;
    CsvSplitter splitter(separator);
    CsvRecord first;
    std::size_t pos = 0;
    if (splitter.next(text, pos, true, first) != CsvSplitter::Step::Record) {
        out_.problem = "holds no readings";
        return std::move(out_);
    }
    takeHeader(first);
    decideColumns();
    // Every later exit, refusals included, goes through describe, so the report of what was read
    // comes with the problem.
    const auto finish = [&] {
        describe(decoded.encoding, separator);
        return std::move(out_);
    };
    if (!out_.problem.empty()) return finish();
    // Without a header the first line is data, so a fresh splitter reads again from the start of
    // the text.
    if (!hasHeader_) {
        pos = 0;
        splitter = CsvSplitter(separator);
    }
    // Each step runs only if every step before it succeeded.
    if (readLines(text, splitter, pos) && decideCoding() && checkDesign()) buildStudy();
    return finish();
}

} // namespace

std::string studyColumnName(StudyColumn column) {
    return kColumnRows[indexOf(column)].name;
}

std::vector<std::string> studyColumnHeaders(StudyColumn column) {
    return kColumnRows[indexOf(column)].headers;
}

StudyFile readReaderStudy(ByteSource& source, const std::string& fileName,
                          const StudyRequest& request, const StudyProgress& progress,
                          std::uint64_t expectedBytes) {
    // The reader lives only for this call, so the references it holds stay valid throughout.
    return StudyReader(fileName, request, progress, expectedBytes).read(source);
}

bool looksLikeReaderStudy(std::string_view firstBytes) {
    // Only the given first bytes are decoded, and a decoding problem means no.
    const DecodedText decoded = decodeText(firstBytes);
    if (!decoded.problem.empty()) return false;
    CsvSplitter splitter(guessSeparator(decoded.text));
    CsvRecord header;
    std::size_t pos = 0;
    // The piece may end inside a later line: only the first record is wanted.
    if (splitter.next(decoded.text, pos, true, header) != CsvSplitter::Step::Record) return false;
    // The first record must have a cell named as a reader, a test and a case column; truth and
    // rating headers are not needed for this test.
    for (const StudyColumn column : {StudyColumn::Reader, StudyColumn::Test, StudyColumn::Case}) {
        const auto& names = kColumnRows[indexOf(column)].headers;
        if (std::none_of(header.cells.begin(), header.cells.end(), [&](std::string_view cell) {
                return std::find(names.begin(), names.end(), lower(cell)) != names.end();
            }))
            return false;
    }
    return true;
}

// Each score column becomes a test read by a single reader "1", over cases numbered from 1 with
// the normal ones first. The case count comes from the first column, so every column must hold the
// same numbers of normal and abnormal cases.
ReaderStudy studyOfScoreColumns(const ScoreCases& cases, const std::vector<std::string>& names,
                                bool higherIsAbnormal) {
    ReaderStudy study;
    study.tests = names;
    study.readers = {"1"};
    // With no score columns the study has its tests and reader but no cases or ratings.
    if (cases.columns.empty()) return study;
    study.nNormal = cases.columns.front().normal.size();
    const std::size_t n = study.nNormal + cases.columns.front().abnormal.size();
    for (std::size_t k = 0; k < n; ++k)
        study.cases.push_back(integerText(static_cast<std::int64_t>(k + 1)));
    // When lower scores mark abnormal cases the scores are negated, so higher ratings mean more
    // abnormal in the study.
    const double sign = higherIsAbnormal ? 1.0 : -1.0;
    study.ratings.reserve(n * cases.columns.size());
    for (const ScoreCases::Scores& column : cases.columns) {
        for (const double score : column.normal)
            study.ratings.push_back(sign * score);
        for (const double score : column.abnormal)
            study.ratings.push_back(sign * score);
    }
    return study;
}

} // namespace dalvira::core
