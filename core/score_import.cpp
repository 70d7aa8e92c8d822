/*
 * Turns a file of cases into score lists in two passes that share one record loop. surveyScores
 * reads every record once to summarise each column: up to three distinct values with their counts,
 * how many sampled cells are numbers, and whether the column counts lines. decideImport then
 * chooses the status column, the score columns and which status value is abnormal, from the
 * request where given and otherwise from column names and the survey. readScoreCases reads the
 * records with the survey's separator and sorts each line's scores by its status, counting and
 * naming skipped lines; sourceFields describes the outcome for a report.
 */
#include "score_import.h"

#include "number_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace dalvira::core {
namespace {

// Bytes are fetched in pieces of 2^20, and each piece is decoded before the splitter sees it.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
constexpr std::int64_t kSampledLines = 10000; // enough lines to tell numbers from words
// Only the first five skipped lines keep their reason; the rest are only counted.
constexpr std::size_t kSkippedKept = 5;

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A header name in its words: "True_Class" is {"true", "class"}.
std::vector<std::string> wordsOf(std::string_view name) {
    // Any non-alphanumeric character ends a word and repeated separators add nothing: "Score
    // (mg/L)" gives {"score","mg","l"}.
    std::vector<std::string> words;
    std::string word;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// Joining with single blanks lets "True_Class" equal the two-word entry "true class".
std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// Words are compared whole, so "class" matches the words of "true class" but not "classification".
bool hasAnyWord(const std::vector<std::string>& words,
                std::initializer_list<std::string_view> list) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) {
        return std::find(list.begin(), list.end(), w) != list.end();
    });
}

// Names that mark the truth of each case, and words that, standing in a name, never do.
const std::initializer_list<std::string_view> kStatusNames = {
    "status",    "true class",    "truth",     "class", "label",  "outcome",
    "diagnosis", "disease",       "diseased",  "group", "actual", "target",
    "reference", "gold standard", "condition", "y"};
// Any of these words marks a status column at the word stage, unless a word of kNotStatusWords
// also stands in the name: "predicted_class" is ruled out.
const std::initializer_list<std::string_view> kStatusWords = {
    "status", "truth",  "true",      "diagnosis", "disease",   "outcome", "label",
    "class",  "actual", "reference", "gold",      "condition", "group"};
const std::initializer_list<std::string_view> kNotStatusWords = {"predicted", "prediction", "pred",
                                                                 "id",        "score",      "age"};
// Matched against a whole name; a column so named need not hold numbers, as decideScores explains.
const std::initializer_list<std::string_view> kScoreNames = {
    "score",       "rating",        "value",       "result", "marker",     "biomarker",
    "measurement", "level",         "probability", "prob",   "prediction", "predicted",
    "test",        "concentration", "index",       "x"};
const std::initializer_list<std::string_view> kScoreWords = {
    "score", "rating", "marker", "biomarker",   "prob", "probability",
    "level", "value",  "result", "measurement", "test", "concentration"};
// These rule a column out as a score at the word and content stages: "p_value" holds "value" but
// also "p".
const std::initializer_list<std::string_view> kNotScoreWords = {
    "p", "pval", "pvalue", "id", "identifier", "no", "number", "class", "status"};

// Runs `onRecord` over every record of `source`. Returns why the file could not be read, or
// nothing; `reading` is filled from the first piece when it comes empty.
struct Reading {
    // The encoding guessed from the first piece of the file, kept so that it can be reported.
    TextEncoding encoding = TextEncoding::Utf8;
    // Taken from a Reading passed in rather than guessed again, so the second pass splits records
    // as the survey did.
    char separator = ',';
};
// The first piece alone decides the encoding, from at most its first 64 KiB, and without a Reading
// also the separator; later pieces are decoded in the same encoding. An empty result means every
// record was delivered or the read was cancelled.
template <class OnRecord>
std::string eachRecord(ByteSource& source, std::optional<Reading>& reading,
                       const ReadProgress& progress, bool& cancelled, OnRecord&& onRecord) {
    std::string bytes, text;
    // A first read that fails without an error means there was nothing to read.
    if (!source.read(bytes, kPieceBytes))
        return source.error().empty() ? "is empty" : source.error();
    const EncodingGuess guess = guessEncoding(std::string_view(bytes).substr(0, 64 * 1024));
    if (!guess.problem.empty()) return guess.problem;
    Utf8Decoder decoder(guess.encoding);
    // The first guess.markLength bytes are left out before decoding.
    decoder.decode(std::string_view(bytes).substr(guess.markLength), text);
    // Only the separator of a Reading passed in steers the split; the decoder always uses this
    // file's own guess.
    if (!reading) reading = Reading{guess.encoding, guessSeparator(text)};
    CsvSplitter splitter(reading->separator);
    CsvRecord record;
    std::size_t pos = 0;
    bool atEnd = false;
    while (true) {
        const CsvSplitter::Step step = splitter.next(text, pos, atEnd, record);
        // The same record object is refilled for each record, so the callback must copy whatever
        // it keeps.
        if (step == CsvSplitter::Step::Record) {
            onRecord(record);
            continue;
        }
        // Any step other than Record and End means the splitter needs more text.
        if (step == CsvSplitter::Step::End) return {};
        // Consumed text is dropped, so what remains is only the unfinished record, whose size the
        // next check bounds.
        text.erase(0, pos);
        pos = 0;
        if (text.size() > kScoreLineMaxBytes)
            return "has a line longer than 1 MB (line " + integerText(splitter.linesRead() + 1) +
                   "), so it is not a file of cases";
        // bytesRead counts the whole source so far, so this bounds the file, not the piece.
        if (source.bytesRead() > kScoreFileMaxBytes)
            return "is larger than 4 GB, more than Dalvira reads";
        // A progress callback returning false stops the read with cancelled set and no error;
        // callers turn that into their own message.
        if (progress && !progress(source.bytesRead())) {
            cancelled = true;
            return {};
        }
        if (source.read(bytes, kPieceBytes)) {
            decoder.decode(bytes, text);
        } else {
            if (!source.error().empty()) return source.error();
            // A read failing with no error marks the end: the decoder's last bytes are flushed and
            // atEnd lets the splitter finish the final record and then report End.
            decoder.finish(text);
            atEnd = true;
        }
    }
}

// A text of digits only is a 1-based position, at most four digits so stoi cannot overflow; "0" or
// a number past the last column finds nothing, and such a text never falls back to a name. Any
// other text matches a column's name case-insensitively, the first match winning.
std::optional<int> columnGiven(const ScoreSheet& sheet, const std::string& given) {
    const int count = static_cast<int>(sheet.columns.size());
    if (!given.empty() &&
        std::all_of(given.begin(), given.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        if (given.size() <= 4 && std::stoi(given) >= 1 && std::stoi(given) <= count)
            return std::stoi(given) - 1;
        return std::nullopt;
    }
    for (int k = 0; k < count; ++k)
        if (lower(sheet.columns[static_cast<std::size_t>(k)].name) == lower(given)) return k;
    return std::nullopt;
}

std::string columnList(const ScoreSheet& sheet) {
    std::string out;
    for (std::size_t k = 0; k < sheet.columns.size(); ++k)
        out += (k ? ", " : "") + sheet.columns[k].shownName(static_cast<int>(k));
    return out;
}

// The best column by name: an exact name earlier in `names` first, then a column with one of
// `words` in its name; each must pass `fits`. -1 when none does.
template <class Fits>
int byName(const ScoreSheet& sheet, std::initializer_list<std::string_view> names,
           std::initializer_list<std::string_view> words,
           std::initializer_list<std::string_view> notWords, Fits&& fits) {
    // The outer loop runs over names, so the order of `names` is the priority: with columns
    // "class" and "status" both fitting, "status" wins because it comes first in kStatusNames.
    for (const std::string_view name : names)
        for (std::size_t k = 0; k < sheet.columns.size(); ++k)
            if (joined(wordsOf(sheet.columns[k].name)) == name && fits(static_cast<int>(k)))
                return static_cast<int>(k);
    // The word stage takes the first fitting column from the left; an empty `words` list makes it
    // find nothing.
    for (std::size_t k = 0; k < sheet.columns.size(); ++k) {
        const auto w = wordsOf(sheet.columns[k].name);
        if (hasAnyWord(w, words) && !hasAnyWord(w, notWords) && fits(static_cast<int>(k)))
            return static_cast<int>(k);
    }
    return -1;
}

// The columns passing `fits` whose names do not rule them out.
template <class Fits>
std::vector<int> byContent(const ScoreSheet& sheet,
                           std::initializer_list<std::string_view> notWords, Fits&& fits) {
    // All fitting columns are returned; callers accept the result only when exactly one fits.
    std::vector<int> found;
    for (std::size_t k = 0; k < sheet.columns.size(); ++k)
        if (!hasAnyWord(wordsOf(sheet.columns[k].name), notWords) && fits(static_cast<int>(k)))
            found.push_back(static_cast<int>(k));
    return found;
}

// Why no column was taken as `what`: none could be it (`none` says what it would hold), or
// several could, named so that the user can pick one with `option`.
std::string noSingleColumn(const ScoreSheet& sheet, const std::vector<int>& found,
                           const std::string& what, const std::string& option,
                           const std::string& none) {
    if (found.empty()) return none + "; give " + option + " COLUMN";
    std::string names;
    for (const int k : found)
        names +=
            (names.empty() ? "" : ", ") + sheet.columns[static_cast<std::size_t>(k)].shownName(k);
    return "more than one column could hold " + what + " (" + names + "); give " + option +
           " COLUMN";
}

// A given status column is only looked up here; whether it holds two values is checked in
// decideCoding. An unknown name sets refused, a status that cannot be guessed sets missing; both
// leave a problem that stops decideImport.
void decideStatus(const ScoreSheet& sheet, const ImportRequest& request, ImportDecision& d) {
    ImportChoice& c = d.choice;
    if (!request.status.empty()) {
        const auto given = columnGiven(sheet, request.status);
        if (!given) {
            d.refused = true;
            d.problem = "there is no column " + quotedForMessage(request.status) +
                        " (the columns: " + columnList(sheet) + ")";
            return;
        }
        c.status = *given;
        c.statusHow = "given";
        return;
    }
    const auto twoValued = [&](int k) {
        return sheet.columns[static_cast<std::size_t>(k)].twoValued();
    };
    // Named columns are tried first, by exact name and then by word, each having to pass
    // twoValued.
    c.status = byName(sheet, kStatusNames, kStatusWords, kNotStatusWords, twoValued);
    if (c.status >= 0) {
        c.statusHow = "named, and holds two values";
        return;
    }
    // Failing a name, a unique two-valued column not ruled out by its name is taken; two such
    // columns leave the choice to the user.
    const std::vector<int> found = byContent(sheet, kNotStatusWords, twoValued);
    if (found.size() == 1) {
        c.status = found.front();
        c.statusHow = "the only column with two values";
        return;
    }
    d.missing = ImportDecision::Missing::Status;
    d.problem = noSingleColumn(sheet, found, "the status", "--status",
                               "no column holds a status (two values, one for the normal cases "
                               "and one for the abnormal)");
}

void decideScores(const ScoreSheet& sheet, const ImportRequest& request, ImportDecision& d) {
    ImportChoice& c = d.choice;
    // Given columns are kept in the order given, each having to exist; no numeric check is made on
    // them.
    if (!request.scores.empty()) {
        for (const std::string& name : request.scores) {
            const auto given = columnGiven(sheet, name);
            if (!given) {
                d.refused = true;
                d.problem = "there is no column " + quotedForMessage(name) +
                            " (the columns: " + columnList(sheet) + ")";
                return;
            }
            c.scores.push_back(*given);
        }
        c.scoreHow = "given";
        return;
    }
    // A score is a number on (nearly) every line, neither the status nor a count of lines.
    const auto scoreLike = [&](int k) {
        const ColumnSummary& s = sheet.columns[static_cast<std::size_t>(k)];
        // numeric and identifier come from the survey; a column that counts lines is never taken
        // as a score.
        return k != c.status && s.numeric() && !s.identifier;
    };
    // A column named as the score is taken even when most of it is not numbers, so that the
    // lines it spoils are counted and named rather than the column passed over in silence.
    int named = byName(sheet, kScoreNames, {}, {}, [&](int k) {
        return k != c.status && !sheet.columns[static_cast<std::size_t>(k)].identifier;
    });
    // Only when no column has an exact score name does the word stage run, and it requires
    // scoreLike.
    if (named < 0) named = byName(sheet, {}, kScoreWords, kNotScoreWords, scoreLike);
    if (named >= 0) {
        c.scores = {named};
        c.scoreHow = "named";
        return;
    }
    // At the content stage a two-valued column is passed over, so a second 0/1 column is not
    // mistaken for scores.
    const std::vector<int> found = byContent(sheet, kNotScoreWords, [&](int k) {
        return scoreLike(k) && !sheet.columns[static_cast<std::size_t>(k)].twoValued();
    });
    if (found.size() == 1) {
        c.scores = found;
        c.scoreHow = "the only other column of numbers";
        return;
    }
    d.missing = ImportDecision::Missing::Score;
    d.problem = noSingleColumn(sheet, found, "the score", "--score",
                               "no column holds scores (a number on every line)");
}

void decideCoding(const ScoreSheet& sheet, const ImportRequest& request, ImportDecision& d) {
    ImportChoice& c = d.choice;
    // Runs only after a status column was chosen, so c.status indexes a real column.
    const ColumnSummary& status = sheet.columns[static_cast<std::size_t>(c.status)];
    const std::string column = status.shownName(c.status);
    const auto valuesText = [&] {
        std::string out;
        // The values are joined with commas and a final "and".
        for (std::size_t k = 0; k < status.values.size(); ++k)
            out += (k ? (k + 1 == status.values.size() ? " and " : ", ") : "") +
                   quotedForMessage(status.values[k]);
        return out;
    };
    // The survey keeps at most three distinct values, so more than two here means at least three,
    // hence the trailing "..." in the message.
    if (status.values.size() < 2) {
        d.refused = true;
        d.problem = status.values.empty()
                        ? "the status column " + column + " is empty"
                        : "the status column " + column + " holds only " + valuesText() +
                              ": both normal and abnormal cases are needed";
        return;
    }
    if (status.values.size() > 2) {
        d.refused = true;
        d.problem = "the status column " + column + " holds more than two values (" + valuesText() +
                    ", ...); a status is one of two";
        return;
    }
    const std::string& a = status.values[0];
    const std::string& b = status.values[1];
    // A given abnormal value must equal one of the two exactly, case included; the other becomes
    // the normal value.
    if (!request.abnormal.empty()) {
        if (request.abnormal != a && request.abnormal != b) {
            d.refused = true;
            d.problem = "the status column " + column + " holds " + valuesText() + ", not " +
                        quotedForMessage(request.abnormal);
            return;
        }
        c.abnormal = request.abnormal;
        c.normal = request.abnormal == a ? b : a;
        c.codingHow = "given";
        return;
    }
    // Without a given value a known pair decides; otherwise the user is asked, as Missing::Coding.
    if (const auto known = knownCoding(a, b)) {
        c.abnormal = known->first;
        c.normal = known->second;
        c.codingHow = "a coding Dalvira knows";
        return;
    }
    d.missing = ImportDecision::Missing::Coding;
    d.problem = "the status column " + column + " holds " + valuesText() +
                "; give --abnormal VALUE to say which marks the abnormal cases";
}

} // namespace

// Every mark begins with one of . ? n N m M and none is longer than seven characters, so most
// cells are rejected before any copy; the rest match case-insensitively, so "N/A" and "NaN" are
// marks.
bool isMissingMark(std::string_view cell) {
    static constexpr std::string_view marks[] = {"na",   "n/a",     "nan", "null",
                                                 "none", "missing", ".",   "?"};
    // Most cells are numbers: told apart by their first character before any work.
    if (cell.empty() || cell.size() > 7 ||
        std::string_view(".?nNmM").find(cell[0]) == std::string_view::npos)
        return false;
    const std::string text = lower(cell);
    return std::find(std::begin(marks), std::end(marks), text) != std::end(marks);
}

// index is 0-based and shown from 1: column index 2 without a name reads "column 3".
std::string ColumnSummary::shownName(int index) const {
    const std::string number = "column " + integerText(index + 1);
    return name.empty() ? number : quotedForMessage(name) + " (" + number + ")";
}

// A line is kept only when every score column parses, so the first column's counts stand for all
// of them.
std::int64_t ScoreCases::casesRead() const {
    return columns.empty()
               ? 0
               : static_cast<std::int64_t>(columns[0].normal.size() + columns[0].abnormal.size());
}

// The first record becomes the header only when it has no problem and not one cell reads as a
// number; otherwise it is the first data line. Every later record, with or without a problem,
// counts as a data line, but only records without one feed the summaries and the preview.
ScoreSheet surveyScores(ByteSource& source, const ReadProgress& progress) {
    ScoreSheet sheet;
    std::vector<double> last; // each column's last whole number, for telling identifiers
    bool first = true;
    bool cancelled = false;
    std::optional<Reading> reading;
    sheet.error = eachRecord(source, reading, progress, cancelled, [&](const CsvRecord& record) {
        if (first) {
            sheet.separator = reading->separator;
            sheet.encoding = reading->encoding;
            // Numbers are read with the decimal-comma flag on whenever the separator is not a
            // comma.
            sheet.decimalComma = sheet.separator != ',';
        }
        double value = 0;
        if (first && record.problem.empty() &&
            std::none_of(record.cells.begin(), record.cells.end(), [&](std::string_view cell) {
                return parseNumber(cell, value, sheet.decimalComma);
            })) {
            first = false;
            sheet.hasHeader = true;
            sheet.columns.resize(record.cells.size());
            last.resize(record.cells.size());
            for (std::size_t k = 0; k < record.cells.size(); ++k)
                sheet.columns[k].name = std::string(record.cells[k]);
            return;
        }
        first = false;
        ++sheet.dataLines;
        if (!record.problem.empty()) return;
        // A record wider than any before grows the columns; earlier lines had no cell in them.
        if (record.cells.size() > sheet.columns.size()) {
            const std::size_t before = sheet.columns.size();
            sheet.columns.resize(record.cells.size());
            last.resize(record.cells.size());
            // A column that starts late has been empty so far: no count of lines.
            for (std::size_t k = before; k < sheet.columns.size(); ++k)
                sheet.columns[k].identifier = sheet.dataLines == 1;
        }
        for (std::size_t k = 0; k < sheet.columns.size(); ++k) {
            ColumnSummary& column = sheet.columns[k];
            const std::string_view cell =
                k < record.cells.size() ? record.cells[k] : std::string_view();
            // A blank or missing cell is not counted as filled and ends any claim that the column
            // counts lines.
            if (cell.empty() || isMissingMark(cell)) {
                column.identifier = false;
                continue;
            }
            ++column.filled;
            // Values compare as exact texts, so "1" and "1.0" are two values.
            const auto seen = std::find(column.values.begin(), column.values.end(), cell);
            if (seen != column.values.end()) {
                ++column.valueCounts[static_cast<std::size_t>(seen - column.values.begin())];
            } else if (column.values.size() < 3) {
                column.values.emplace_back(cell);
                column.valueCounts.push_back(1);
            }
            // Numbers are counted only over the first kSampledLines data lines; after that a cell
            // is parsed only while its column may still count lines.
            const bool sample = sheet.dataLines <= kSampledLines;
            if (!sample && !column.identifier) continue;
            const bool number = parseNumber(cell, value, sheet.decimalComma);
            if (sample) {
                ++column.sampled;
                column.numbers += number ? 1 : 0;
            }
            // A column counts lines while each cell is a whole number one above the last: 1, 2, 3
            // keeps it, 1, 2, 4 ends it for good.
            if (column.identifier)
                column.identifier = number && value == std::floor(value) &&
                                    (sheet.dataLines == 1 || value == last[k] + 1);
            last[k] = value;
        }
        // The preview copies the record's cells into its own row.
        if (sheet.preview.size() < kScorePreviewRows)
            sheet.preview.push_back({record.line, {record.cells.begin(), record.cells.end()}});
    });
    // Cancellation sets the message here, since eachRecord returns none when cancelled.
    if (cancelled) sheet.error = "reading was cancelled";
    if (sheet.error.empty() && sheet.dataLines == 0) sheet.error = "holds no cases";
    // A few lines cannot show a column counting lines.
    if (sheet.dataLines < 5)
        for (ColumnSummary& column : sheet.columns)
            column.identifier = false;
    return sheet;
}

// Returns {abnormal, normal} in the texts' own spelling. Pairs match case-insensitively in either
// order: ("No", "Yes") gives {"Yes", "No"}.
std::optional<std::pair<std::string, std::string>> knownCoding(const std::string& a,
                                                               const std::string& b) {
    static const std::pair<std::string_view, std::string_view> pairs[] = {
        {"normal", "abnormal"},
        {"false", "true"},
        {"no", "yes"},
        {"n", "y"},
        {"negative", "positive"},
        {"neg", "pos"},
        {"healthy", "diseased"},
        {"control", "case"},
        {"benign", "malignant"},
        {"absent", "present"},
        {"well", "sick"},
        {"unaffected", "affected"},
        {"-", "+"},
        {"f", "t"},
    };
    const std::string la = lower(a), lb = lower(b);
    for (const auto& [normal, abnormal] : pairs) {
        if (la == normal && lb == abnormal) return std::pair{b, a};
        if (lb == normal && la == abnormal) return std::pair{a, b};
    }
    // Numbers: 0 and 1, or 1 and 2, the higher marking the abnormal cases.
    double x = 0, y = 0;
    // ("1", "0") gives {"1", "0"} and ("1", "2") gives {"2", "1"}; a pair such as 0 and 2 is not
    // known.
    if (parseNumber(a, x) && parseNumber(b, y)) {
        const double low = std::min(x, y), high = std::max(x, y);
        if ((low == 0 && high == 1) || (low == 1 && high == 2))
            return x > y ? std::pair{a, b} : std::pair{b, a};
    }
    return std::nullopt;
}

ImportDecision decideImport(const ScoreSheet& sheet, const ImportRequest& request) {
    ImportDecision d;
    // Without a direction in the request, higher scores are taken as more abnormal.
    d.choice.higherIsAbnormal = request.higherIsAbnormal.value_or(true);
    d.choice.directionHow = request.higherIsAbnormal ? "given" : "the usual direction";
    // Status comes first because the score guesses leave the status column out, and coding last
    // because it reads the chosen status column; each step's problem ends the decision.
    decideStatus(sheet, request, d);
    if (!d.problem.empty()) return d;
    decideScores(sheet, request, d);
    if (!d.problem.empty()) return d;
    // Given score columns are not checked against the status by decideScores, so a clash is caught
    // here.
    for (const int score : d.choice.scores)
        if (score == d.choice.status) {
            d.refused = true;
            d.problem = "the status and the score cannot be the same column";
            return d;
        }
    decideCoding(sheet, request, d);
    return d;
}

ScoreCases readScoreCases(ByteSource& source, const ScoreSheet& sheet, const ImportChoice& choice,
                          const ReadProgress& progress) {
    ScoreCases cases;
    cases.columns.resize(choice.scores.size());
    // The survey counted each status: the lists are made at their size once.
    const ColumnSummary& status = sheet.columns[static_cast<std::size_t>(choice.status)];
    // Each list is reserved at the survey's count for its status value; these are the coding's two
    // values, since decideCoding refuses any other count.
    for (std::size_t v = 0; v < status.values.size(); ++v)
        for (ScoreCases::Scores& column : cases.columns)
            (status.values[v] == choice.abnormal ? column.abnormal : column.normal)
                .reserve(static_cast<std::size_t>(status.valueCounts[v]));
    // The survey's separator is passed in so the records split as they did in the survey.
    std::optional<Reading> reading = Reading{sheet.encoding, sheet.separator};
    bool first = true;
    std::vector<double> scores(choice.scores.size());
    const auto skip = [&](int line, std::string reason) {
        ++cases.linesSkipped;
        if (cases.firstSkipped.size() < kSkippedKept)
            cases.firstSkipped.push_back({line, std::move(reason)});
    };
    cases.error =
        eachRecord(source, reading, progress, cases.cancelled, [&](const CsvRecord& record) {
            // std::exchange clears `first` on the first record, so only that record can be the
            // header skipped here.
            if (std::exchange(first, false) && sheet.hasHeader) return;
            if (!record.problem.empty()) return skip(record.line, record.problem);
            const auto cell = [&](int k) {
                return k < static_cast<int>(record.cells.size())
                           ? record.cells[static_cast<std::size_t>(k)]
                           : std::string_view();
            };
            std::string_view status = cell(choice.status);
            // A missing mark counts as no status at all.
            if (isMissingMark(status)) status = {};
            const bool abnormal = status == choice.abnormal;
            if (!abnormal && status != choice.normal)
                return skip(record.line, status.empty() ? "no status"
                                                        : "the status " + quotedForMessage(status) +
                                                              " is neither of the two");
            // One bad score cell skips the whole line, so all score columns stay paired line for
            // line.
            for (std::size_t s = 0; s < scores.size(); ++s) {
                const std::string_view text = cell(choice.scores[s]);
                if (!parseNumber(text, scores[s], sheet.decimalComma))
                    return skip(record.line, text.empty()
                                                 ? "no score"
                                                 : quotedForMessage(text) + " is not a number");
            }
            // Scores are pushed only after all of them parsed, so no list gets a value from a
            // skipped line.
            for (std::size_t s = 0; s < scores.size(); ++s)
                (abnormal ? cases.columns[s].abnormal : cases.columns[s].normal)
                    .push_back(scores[s]);
        });
    if (cases.cancelled) cases.error = "reading was cancelled";
    return cases;
}

// Lists what the import read and chose, each field as three texts with a short key first; counts
// come from the first score column, which holds as many cases as any.
std::vector<SourceField> sourceFields(const std::string& fileName, const ScoreSheet& sheet,
                                      const ImportChoice& choice, const ScoreCases& cases) {
    const auto columnName = [&](int k) {
        const ColumnSummary& c = sheet.columns[static_cast<std::size_t>(k)];
        return c.name.empty() ? "column " + integerText(k + 1) : c.name;
    };
    std::string scores;
    for (const int k : choice.scores)
        scores += (scores.empty() ? "" : ", ") + columnName(k);
    std::string skipped;
    for (const auto& s : cases.firstSkipped)
        skipped +=
            (skipped.empty() ? "" : "; ") + ("line " + integerText(s.line) + ": " + s.reason);
    // Any separator other than tab or semicolon is named "comma".
    const char* separator = sheet.separator == '\t'  ? "tab"
                            : sheet.separator == ';' ? "semicolon"
                                                     : "comma";
    const auto count = [](std::size_t n) { return integerText(static_cast<std::int64_t>(n)); };
    // The reason follows in parentheses only when there is one; the normal value has none of its
    // own, being whatever the abnormal one leaves.
    const auto with = [](const std::string& value, const std::string& how) {
        return how.empty() ? value : value + " (" + how + ")";
    };
    std::vector<SourceField> fields = {
        {"file", "File", fileName},
        {"encoding", "Read as",
         encodingName(sheet.encoding) + ", " + separator + "-separated" +
             (sheet.decimalComma ? ", decimal comma" : "")},
        {"status_column", "Status column", with(columnName(choice.status), choice.statusHow)},
        {"score_column", choice.scores.size() > 1 ? "Score columns" : "Score column",
         with(scores, choice.scoreHow)},
        {"abnormal_status", "Abnormal cases", with(choice.abnormal, choice.codingHow)},
        {"normal_status", "Normal cases", choice.normal},
        {"higher_scores", "Higher scores",
         with(choice.higherIsAbnormal ? "more abnormal" : "more normal", choice.directionHow)},
        {"n_normal", "Normal cases read",
         count(cases.columns.empty() ? 0 : cases.columns[0].normal.size())},
        {"n_abnormal", "Abnormal cases read",
         count(cases.columns.empty() ? 0 : cases.columns[0].abnormal.size())},
        {"lines_skipped", "Lines left out", integerText(cases.linesSkipped)},
    };
    // A trailing "; ..." shows that more lines were left out than are named.
    if (!skipped.empty())
        fields.push_back(
            {"first_lines_skipped", "First left out",
             skipped + (cases.linesSkipped > static_cast<std::int64_t>(cases.firstSkipped.size())
                            ? "; ..."
                            : "")});
    return fields;
}

} // namespace dalvira::core
