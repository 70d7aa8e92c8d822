#include "core/input/score_import.h"

#include "core/text/number_text.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <limits>
#include <thread>
#include <utility>

namespace dalvira::core {
namespace {

constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
constexpr std::size_t kSkippedKept = 5;

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A header name in its words: "True_Class" is {"true", "class"}.
std::vector<std::string> wordsOf(std::string_view name) {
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

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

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
const std::initializer_list<std::string_view> kStatusWords = {
    "status", "truth",  "true",      "diagnosis", "disease",   "outcome", "label",
    "class",  "actual", "reference", "gold",      "condition", "group"};
const std::initializer_list<std::string_view> kNotStatusWords = {"predicted", "prediction", "pred",
                                                                 "id",        "score",      "age"};
const std::initializer_list<std::string_view> kScoreNames = {
    "score",       "rating",        "value",       "result", "marker",     "biomarker",
    "measurement", "level",         "probability", "prob",   "prediction", "predicted",
    "test",        "concentration", "index",       "x"};
const std::initializer_list<std::string_view> kScoreWords = {
    "score", "rating", "marker", "biomarker",   "prob", "probability",
    "level", "value",  "result", "measurement", "test", "concentration"};
const std::initializer_list<std::string_view> kNotScoreWords = {
    "p", "pval", "pvalue", "id", "identifier", "no", "number", "class", "status"};

// Runs `onRecord` over every record of `source`, until it returns why it cannot go on. Returns
// why the file could not be read, or nothing; `reading` is filled from the first piece when it
// comes empty, and `extent` with the bytes and lines read.
struct Reading {
    TextEncoding encoding = TextEncoding::Utf8;
    char separator = ',';
    // The bytes are a later part of a file already read from its start: its encoding is not
    // guessed again, nor a byte-order mark looked for.
    bool laterPart = false;
};
struct Extent {
    std::uint64_t bytes = 0;
    std::int64_t lines = 0;
};
constexpr std::string_view kNotText = "holds NUL bytes, so it is not a text file";

template <class OnRecord>
std::string eachRecord(ByteSource& source, std::optional<Reading>& reading,
                       const ReadProgress& progress, bool& cancelled, Extent& extent,
                       OnRecord&& onRecord) {
    std::string bytes, text;
    if (!source.read(bytes, kPieceBytes))
        return source.error().empty() ? "is empty" : source.error();
    const EncodingGuess guess = reading && reading->laterPart
                                    ? EncodingGuess{reading->encoding, 0, {}}
                                    : guessEncoding(std::string_view(bytes).substr(0, 64 * 1024));
    if (!guess.problem.empty()) return guess.problem;
    Utf8Decoder decoder(guess.encoding);
    decoder.decode(std::string_view(bytes).substr(guess.markLength), text);
    // A NUL character is no part of any text, wherever it stands: the file is refused as soon
    // as one comes, not read on as cells.
    if (text.find('\0') != std::string::npos) return std::string(kNotText);
    if (!reading) reading = Reading{guess.encoding, guessSeparator(text)};
    CsvSplitter splitter(reading->separator);
    CsvRecord record;
    std::size_t pos = 0;
    bool atEnd = false;
    while (true) {
        const CsvSplitter::Step step = splitter.next(text, pos, atEnd, record);
        if (step == CsvSplitter::Step::Record) {
            if (std::string why = onRecord(record); !why.empty()) return why;
            continue;
        }
        if (step == CsvSplitter::Step::End) {
            extent = {source.bytesRead(), splitter.linesRead()};
            return {};
        }
        text.erase(0, pos);
        pos = 0;
        if (text.size() > kScoreLineMaxBytes) {
            const std::string line = integerText(splitter.linesRead() + 1);
            // A record running over line ends does so only inside quotes.
            if (text.find_first_of("\r\n") != std::string::npos)
                return "has a quote on line " + line + " that is not closed within 1 MB";
            return "has a line longer than 1 MB (line " + line + "), so it is not a file of cases";
        }
        if (source.bytesRead() > kScoreFileMaxBytes)
            return "is larger than 4 GB, more than Dalvira reads";
        if (progress && !progress(source.bytesRead())) {
            cancelled = true;
            return {};
        }
        const std::size_t before = text.size();
        if (source.read(bytes, kPieceBytes)) {
            decoder.decode(bytes, text);
        } else {
            if (!source.error().empty()) return source.error();
            decoder.finish(text);
            atEnd = true;
        }
        if (text.find('\0', before) != std::string::npos) return std::string(kNotText);
    }
}

std::optional<int> columnGiven(const ScoreSheet& sheet, const ColumnGiven& column) {
    const int count = static_cast<int>(sheet.columns.size());
    if (column.index >= 0) {
        if (column.index < count) return column.index;
        return std::nullopt;
    }
    const std::string& given = column.text;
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

void refuse(ImportDecision& d, ImportDecision::Refusal kind, std::string problem) {
    d.refused = true;
    d.refusal = kind;
    d.problem = std::move(problem);
}

// What a column not in the file was given as: its index is said as the number it is shown by.
std::string shownGiven(const ColumnGiven& column) {
    return column.index >= 0 ? integerText(column.index + 1) : column.text;
}

std::string columnList(const ScoreSheet& sheet) {
    std::string out;
    for (std::size_t k = 0; k < sheet.columns.size(); ++k)
        out += (k ? ", " : "") + sheet.columns[k].shownName(static_cast<int>(k));
    return out;
}

void refuseColumn(const ScoreSheet& sheet, ImportDecision& d, const ColumnGiven& column) {
    refuse(d, ImportDecision::Refusal::NoSuchColumn,
           "there is no column " + quotedForMessage(shownGiven(column)) +
               " (the columns: " + columnList(sheet) + ")");
}

// The best column by name: an exact name earlier in `names` first, then a column with one of
// `words` in its name; each must pass `fits`. -1 when none does.
template <class Fits>
int byName(const ScoreSheet& sheet, std::initializer_list<std::string_view> names,
           std::initializer_list<std::string_view> words,
           std::initializer_list<std::string_view> notWords, Fits&& fits) {
    for (const std::string_view name : names)
        for (std::size_t k = 0; k < sheet.columns.size(); ++k)
            if (joined(wordsOf(sheet.columns[k].name)) == name && fits(static_cast<int>(k)))
                return static_cast<int>(k);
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
    std::vector<int> found;
    for (std::size_t k = 0; k < sheet.columns.size(); ++k)
        if (!hasAnyWord(wordsOf(sheet.columns[k].name), notWords) && fits(static_cast<int>(k)))
            found.push_back(static_cast<int>(k));
    return found;
}

void decideStatus(const ScoreSheet& sheet, const ImportRequest& request, ImportDecision& d) {
    ImportChoice& c = d.choice;
    if (!request.status.empty()) {
        const auto given = columnGiven(sheet, request.status);
        if (!given) {
            refuseColumn(sheet, d, request.status);
            return;
        }
        c.status = *given;
        c.statusHow = "given";
        return;
    }
    if (!request.guess) {
        d.missing = ImportDecision::Missing::Status;
        return;
    }
    const auto column = [&](int k) -> const ColumnSummary& {
        return sheet.columns[static_cast<std::size_t>(k)];
    };
    // A column named as the status may hold a few values beside the two of its coding: those
    // are asked about, never a reason to take another column in its place.
    c.status = byName(sheet, kStatusNames, kStatusWords, kNotStatusWords,
                      [&](int k) { return statusValues(column(k)).has_value(); });
    if (c.status >= 0) {
        c.statusHow = column(c.status).twoValued() ? "named, and holds two values" : "named";
        return;
    }
    std::vector<int> found =
        byContent(sheet, kNotStatusWords, [&](int k) { return column(k).twoValued(); });
    // Else a known coding with a few stray values beside it, one line in twenty at most.
    if (found.empty())
        found = byContent(sheet, kNotStatusWords, [&](int k) {
            const ColumnSummary& s = column(k);
            const auto values = statusValues(s);
            if (!values || !knownCoding(s.values[static_cast<std::size_t>(values->first)],
                                        s.values[static_cast<std::size_t>(values->second)]))
                return false;
            std::int64_t stray = 0;
            for (const int other : values->others)
                stray += s.valueCounts[static_cast<std::size_t>(other)];
            return stray * 20 <= s.filled;
        });
    if (found.size() == 1) {
        c.status = found.front();
        c.statusHow = "the only column with two values";
        return;
    }
    d.missing = ImportDecision::Missing::Status;
    d.candidates = std::move(found);
}

void decideScores(const ScoreSheet& sheet, const ImportRequest& request, ImportDecision& d) {
    ImportChoice& c = d.choice;
    if (!request.scores.empty()) {
        for (const ColumnGiven& column : request.scores) {
            const auto given = columnGiven(sheet, column);
            if (!given) {
                refuseColumn(sheet, d, column);
                return;
            }
            c.scores.push_back(*given);
        }
        c.scoreHow = "given";
        return;
    }
    if (!request.guess) {
        d.missing = ImportDecision::Missing::Score;
        return;
    }
    // A score is a number on (nearly) every line, neither the status nor a count of lines.
    const auto scoreLike = [&](int k) {
        const ColumnSummary& s = sheet.columns[static_cast<std::size_t>(k)];
        return k != c.status && s.numeric() && !s.identifier;
    };
    // A column named as the score is taken even when most of it is not numbers, so that the
    // lines it spoils are counted and named rather than the column passed over in silence.
    int named = byName(sheet, kScoreNames, {}, {}, [&](int k) {
        return k != c.status && !sheet.columns[static_cast<std::size_t>(k)].identifier;
    });
    if (named < 0) named = byName(sheet, {}, kScoreWords, kNotScoreWords, scoreLike);
    if (named >= 0) {
        c.scores = {named};
        c.scoreHow = "named";
        return;
    }
    const std::vector<int> found = byContent(sheet, kNotScoreWords, [&](int k) {
        return scoreLike(k) && !sheet.columns[static_cast<std::size_t>(k)].twoValued();
    });
    if (found.size() == 1) {
        c.scores = found;
        c.scoreHow = "the only other column of numbers";
        return;
    }
    d.missing = ImportDecision::Missing::Score;
    d.candidates = found;
}

std::string valuesText(const std::vector<StatusValueCount>& values) {
    std::string out;
    for (std::size_t k = 0; k < values.size(); ++k)
        out += (k ? (k + 1 == values.size() ? " and " : ", ") : "") +
               quotedForMessage(values[k].text) + " (" + integerText(values[k].lines) +
               (values[k].lines == 1 ? " line, line " : " lines, the first on line ") +
               integerText(values[k].firstLine) + ")";
    return out;
}

void decideCoding(const ScoreSheet& sheet, const ImportRequest& request, ImportDecision& d) {
    ImportChoice& c = d.choice;
    const ColumnSummary& status = sheet.columns[static_cast<std::size_t>(c.status)];
    const std::string column = status.shownName(c.status);
    const auto quoted = [&](int v) {
        return quotedForMessage(status.values[static_cast<std::size_t>(v)]);
    };
    if (status.values.size() < 2) {
        refuse(d, ImportDecision::Refusal::StatusTooFew,
               status.values.empty() ? "the status column " + column + " is empty"
                                     : "the status column " + column + " holds only " + quoted(0) +
                                           ": both normal and abnormal cases are needed");
        return;
    }
    const auto values = statusValues(status);
    if (!values) {
        const std::string all = valuesText(valueCounts(status));
        refuse(d, ImportDecision::Refusal::StatusTooMany,
               "the status column " + column + " holds " +
                   (status.moreValues
                        ? "more than " + integerText(kKeptValues) + " values (" + all + ", ...)"
                        : integerText(static_cast<std::int64_t>(status.values.size())) +
                              " values (" + all + ")") +
                   "; a status is one of two");
        return;
    }
    const std::string& a = status.values[static_cast<std::size_t>(values->first)];
    const std::string& b = status.values[static_cast<std::size_t>(values->second)];
    d.coding = {a, b};
    d.otherStatus = valuesBeside(status);
    if (!request.abnormal.empty()) {
        const int given = status.valueIndex(request.abnormal);
        if (given != values->first && given != values->second) {
            refuse(d, ImportDecision::Refusal::NoSuchAbnormal,
                   "the status column " + column + " holds " + quoted(values->first) + " and " +
                       quoted(values->second) + ", not " + quotedForMessage(request.abnormal));
            return;
        }
        c.abnormal = given == values->first ? a : b;
        c.normal = given == values->first ? b : a;
        c.codingHow = "given";
    } else if (const auto known = request.guess ? knownCoding(a, b) : std::nullopt) {
        c.abnormal = known->first;
        c.normal = known->second;
        c.codingHow = "a coding Dalvira knows";
    } else {
        d.missing = ImportDecision::Missing::Coding;
        return;
    }
    if (d.otherStatus.empty()) return;
    c.leaveOutOther = request.leaveOutOther;
    if (c.leaveOutOther) return;
    d.missing = ImportDecision::Missing::OtherStatus;
}

// How each score column's numbers are read: as the column settles it, or with the mark given.
void decideNumbers(const ScoreSheet& sheet, const ImportRequest& request, ImportDecision& d) {
    ImportChoice& c = d.choice;
    for (const int k : c.scores) {
        const ColumnSummary& column = sheet.columns[static_cast<std::size_t>(k)];
        ColumnNumbers reading = column.reading;
        if (request.decimal) {
            reading.mark = *request.decimal;
            reading.settled = true;
            reading.grouped = column.layout.layout[static_cast<std::size_t>(reading.mark)].grouped;
            reading.how = "given";
        }
        c.readings.push_back(reading);
        if (reading.settled || d.missing != ImportDecision::Missing::Nothing) continue;
        d.missing = ImportDecision::Missing::Decimal;
        d.twoWaysColumn = k;
        d.twoWays = column.layout.examples;
    }
}

} // namespace

// How a column's numbers are read, as far as the column itself settles it. Only where both
// marks read every number of it as well as the other is someone asked.
ColumnNumbers settledNumbers(const NumberLayout& layout, char separator) {
    ColumnNumbers numbers;
    const auto at = [](DecimalMark mark) { return static_cast<std::size_t>(mark); };
    const auto fits = [&](DecimalMark mark) { return layout.misfits[at(mark)] == 0; };
    const auto take = [&](DecimalMark mark, const char* how) {
        numbers.mark = mark;
        numbers.grouped = layout.layout[at(mark)].grouped;
        numbers.how = how;
    };
    // The mark a file's separator suggests, where nothing else tells.
    const DecimalMark usual = separator == ',' ? DecimalMark::Point : DecimalMark::Comma;
    numbers.marked = layout.twoWays > 0 || layout.misfits[0] > 0 || layout.misfits[1] > 0;
    if (!numbers.marked) return numbers;
    // A comma-separated file can hold a decimal comma only in quotes.
    if (separator == ',' && !layout.anyComma) {
        take(DecimalMark::Point, "the file is comma-separated");
    } else if (fits(DecimalMark::Point) != fits(DecimalMark::Comma)) {
        take(fits(DecimalMark::Point) ? DecimalMark::Point : DecimalMark::Comma,
             "the only reading of its numbers");
    } else if (layout.twoWays == 0) {
        // Numbers of both kinds: the kind most of them are; those of the other are left out.
        const auto point = layout.misfits[at(DecimalMark::Point)];
        const auto comma = layout.misfits[at(DecimalMark::Comma)];
        take(point == comma  ? usual
             : point < comma ? DecimalMark::Point
                             : DecimalMark::Comma,
             "most of its numbers");
    } else if (fits(DecimalMark::Point) && layout.layout[at(DecimalMark::Point)].plausible() !=
                                               layout.layout[at(DecimalMark::Comma)].plausible()) {
        take(layout.layout[at(DecimalMark::Point)].plausible() ? DecimalMark::Point
                                                               : DecimalMark::Comma,
             "the layout of its numbers");
    } else {
        numbers.mark = usual;
        numbers.settled = false;
    }
    return numbers;
}

std::string twoWaysText(const std::vector<NumberLayout::Example>& examples) {
    std::string cells;
    for (const NumberLayout::Example& e : examples)
        cells += (cells.empty() ? "" : "; ") + quotedForMessage(e.text) + " (line " +
                 integerText(e.line) + ") reads " + fullPrecision(e.asPoint) +
                 " with a decimal point, " + fullPrecision(e.asComma) + " with a decimal comma";
    return cells;
}

std::string moreFieldsThanHeader(const CsvRecord& record, std::size_t columns, char separator,
                                 bool hasHeader) {
    return "has " + integerText(static_cast<std::int64_t>(record.cells.size())) +
           " fields on line " + integerText(record.line) + " (" + quotedForMessage(record.raw) +
           "), more than the " + integerText(static_cast<std::int64_t>(columns)) +
           (hasHeader ? " columns its header names" : " fields of its first line") +
           "; a value holding " +
           (separator == ','   ? "a comma, a decimal comma too,"
            : separator == ';' ? "a semicolon"
                               : "a tab") +
           " must be in quotes";
}

bool isMissingMark(std::string_view cell) {
    static constexpr std::string_view marks[] = {"na",   "n/a",     "nan", "null",
                                                 "none", "missing", ".",   "?"};
    // Most cells are numbers: told apart by their first character before any work.
    if (cell.empty() || cell.size() > 7) return false;
    const char first = static_cast<char>(cell[0] | 0x20); // lower case, for letters
    if (cell[0] != '.' && cell[0] != '?' && first != 'n' && first != 'm') return false;
    const std::string text = lower(cell);
    return std::find(std::begin(marks), std::end(marks), text) != std::end(marks);
}

std::string ColumnSummary::shownName(int index) const {
    const std::string number = "column " + integerText(index + 1);
    return name.empty() ? number : quotedForMessage(name) + " (" + number + ")";
}

int ColumnSummary::valueIndex(std::string_view text) const {
    for (std::size_t v = 0; v < values.size(); ++v)
        if (values[v] == text) return static_cast<int>(v);
    const std::string folded = caseFolded(text);
    for (std::size_t v = 0; v < foldedValues.size(); ++v)
        if (foldedValues[v] == folded) return static_cast<int>(v);
    return -1;
}

std::optional<StatusValues> statusValues(const ColumnSummary& column) {
    const std::size_t n = column.values.size();
    if (n < 2 || column.moreValues) return std::nullopt;
    StatusValues found;
    const auto count = [&](std::size_t v) { return column.valueCounts[v]; };
    std::int64_t most = -1;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (count(i) + count(j) > most && knownCoding(column.values[i], column.values[j])) {
                most = count(i) + count(j);
                found.first = static_cast<int>(i);
                found.second = static_cast<int>(j);
            }
    if (most < 0) {
        // The two most frequent, when every other value is rarer than both.
        std::vector<std::size_t> order(n);
        for (std::size_t v = 0; v < n; ++v)
            order[v] = v;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t x, std::size_t y) { return count(x) > count(y); });
        if (n > 2 && count(order[1]) == count(order[2])) return std::nullopt;
        found.first = static_cast<int>(std::min(order[0], order[1]));
        found.second = static_cast<int>(std::max(order[0], order[1]));
    }
    for (std::size_t v = 0; v < n; ++v)
        if (static_cast<int>(v) != found.first && static_cast<int>(v) != found.second)
            found.others.push_back(static_cast<int>(v));
    return found;
}

std::vector<StatusValueCount> valueCounts(const ColumnSummary& column) {
    std::vector<StatusValueCount> out;
    for (std::size_t v = 0; v < column.values.size(); ++v)
        out.push_back({column.values[v], column.valueCounts[v], column.valueLines[v]});
    return out;
}

std::vector<StatusValueCount> valuesBeside(const ColumnSummary& column) {
    std::vector<StatusValueCount> out;
    if (const auto values = statusValues(column))
        for (const int other : values->others) {
            const auto v = static_cast<std::size_t>(other);
            out.push_back({column.values[v], column.valueCounts[v], column.valueLines[v]});
        }
    return out;
}

void NumberLayout::add(const NumberReadings& readings, std::string_view text, int line) {
    if (!readings.any()) return;
    ++cells;
    anyComma = anyComma || text.find(',') != std::string_view::npos;
    for (const DecimalMark mark : {DecimalMark::Point, DecimalMark::Comma}) {
        const auto k = static_cast<std::size_t>(mark);
        const core::NumberReading& reading = readings[mark];
        if (!reading.valid) {
            ++misfits[k];
            continue;
        }
        Layout& l = layout[k];
        l.grouped = l.grouped || reading.grouped;
        l.ungroupedLarge = l.ungroupedLarge || (!reading.grouped && reading.integerDigits >= 4);
        if (l.decimals < 0)
            l.decimals = reading.decimals;
        else if (l.decimals != reading.decimals)
            l.mixedDecimals = true;
        l.trailingZero = l.trailingZero || reading.trailingZero;
    }
    if (!readings.twoWays()) return;
    ++twoWays;
    constexpr std::size_t kExamples = 3;
    if (examples.size() < kExamples &&
        std::none_of(examples.begin(), examples.end(),
                     [&](const Example& e) { return e.text == text; }))
        examples.push_back({line, std::string(text), readings[DecimalMark::Point].value,
                            readings[DecimalMark::Comma].value});
}

std::string ColumnNumbers::description() const {
    if (!marked) return "no decimal marks";
    const bool point = mark == DecimalMark::Point;
    std::string out = point ? "decimal point" : "decimal comma";
    if (grouped) out += point ? ", commas grouping thousands" : ", points grouping thousands";
    return how.empty() ? out : out + " (" + how + ")";
}

std::int64_t ScoreCases::casesRead() const {
    return columns.empty()
               ? 0
               : static_cast<std::int64_t>(columns[0].normal.size() + columns[0].abnormal.size());
}

namespace {

// Cells against a column's few values, on every line: most are a character or two, compared
// here rather than in a call.
bool sameText(const std::string& kept, std::string_view cell) {
    if (kept.size() != cell.size()) return false;
    for (std::size_t i = 0; i < cell.size(); ++i)
        if (kept[i] != cell[i]) return false;
    return true;
}

// Notes a column's cell among its values, letter case aside, while they are few enough for a
// status.
void noteValue(ColumnSummary& column, std::string_view cell, int line) {
    if (column.moreValues) return;
    for (std::size_t v = 0; v < column.values.size(); ++v)
        if (sameText(column.values[v], cell)) {
            ++column.valueCounts[v];
            return;
        }
    const std::string folded = caseFolded(cell);
    for (std::size_t v = 0; v < column.values.size(); ++v) {
        if (column.foldedValues[v] != folded) continue;
        ++column.valueCounts[v];
        std::vector<std::string>& spellings = column.spellings[v];
        if (spellings.size() < 3 &&
            std::find(spellings.begin(), spellings.end(), cell) == spellings.end())
            spellings.emplace_back(cell);
        return;
    }
    if (column.values.size() == kKeptValues) {
        column.moreValues = true;
        return;
    }
    column.values.emplace_back(cell);
    column.valueCounts.push_back(1);
    column.valueLines.push_back(line);
    column.spellings.emplace_back();
    column.foldedValues.push_back(folded);
}

std::string unclosedQuote(int line) {
    return "has a quote on line " + integerText(line) + " that is never closed";
}

bool stampChanged(const ByteSource& source, const std::optional<FileStamp>& stamp) {
    return stamp && source.stamp() != stamp;
}

// Looks a file over one record at a time: the header, each column's values and numbers.
class SheetSurvey {
public:
    // A later part of a file starts past its header, its columns those `sheet` holds.
    explicit SheetSurvey(ScoreSheet& sheet, bool laterPart = false)
        : sheet_(sheet), last_(sheet.columns.size()), first_(!laterPart),
          firstNumbers_(sheet.columns.size()) {}

    std::string add(const CsvRecord& record, const Reading& reading) {
        // The rest of the file would be one cell: nothing after the quote can be read.
        if (record.unclosedQuote) return unclosedQuote(record.line);
        if (first_) {
            sheet_.separator = reading.separator;
            sheet_.encoding = reading.encoding;
        }
        if (first_ && record.problem.empty() &&
            std::none_of(record.cells.begin(), record.cells.end(),
                         [](std::string_view cell) { return numberReadings(cell).any(); })) {
            first_ = false;
            sheet_.hasHeader = true;
            sheet_.columns.resize(record.cells.size());
            last_.resize(record.cells.size());
            firstNumbers_.resize(record.cells.size());
            for (std::size_t k = 0; k < record.cells.size(); ++k)
                sheet_.columns[k].name = std::string(record.cells[k]);
            return {};
        }
        first_ = false;
        ++sheet_.dataLines;
        if (!record.problem.empty()) return {};
        if (record.cells.size() > sheet_.columns.size()) {
            // A field more than the header names shifts no value into another's column: it is
            // most often a separator inside a value, such as a decimal comma.
            if (sheet_.hasHeader)
                return moreFieldsThanHeader(record, sheet_.columns.size(), sheet_.separator);
            const std::size_t before = sheet_.columns.size();
            sheet_.columns.resize(record.cells.size());
            last_.resize(record.cells.size());
            firstNumbers_.resize(record.cells.size());
            // A column that starts late has been empty so far: no count of lines.
            for (std::size_t k = before; k < sheet_.columns.size(); ++k)
                sheet_.columns[k].identifier = sheet_.dataLines == 1;
        }
        readings_.resize(sheet_.columns.size());
        for (std::size_t k = 0; k < sheet_.columns.size(); ++k)
            addCell(k, k < record.cells.size() ? record.cells[k] : std::string_view(), record.line);
        readingsLine_ = record.line;
        if (sheet_.preview.size() < kScorePreviewRows)
            sheet_.preview.push_back(
                {record.line,
                 {record.cells.begin(),
                  record.cells.begin() + static_cast<std::ptrdiff_t>(
                                             std::min(record.cells.size(), kPreviewColumns))}});
        return {};
    }

    // Each column's whole number on the last line read, and on the first data line.
    const std::vector<double>& lastNumbers() const { return last_; }
    const std::vector<double>& firstNumbers() const { return firstNumbers_; }

    // Each cell's numbers as the last record added read them, for the case reader to take
    // rather than read again; none when that record's cells were not read (a header).
    const std::vector<NumberReadings>* readingsOf(const CsvRecord& record) const {
        return readingsLine_ == record.line ? &readings_ : nullptr;
    }

private:
    void addCell(std::size_t k, std::string_view cell, int line) {
        ColumnSummary& column = sheet_.columns[k];
        NumberReadings& readings = readings_[k];
        readings = {};
        if (cell.empty() || isMissingMark(cell)) {
            column.identifier = false;
            return;
        }
        ++column.filled;
        noteValue(column, cell, line);
        readings = numberReadings(cell);
        column.layout.add(readings, cell, line);
        ++column.sampled;
        column.numbers += readings.any() ? 1 : 0;
        if (column.identifier) {
            const core::NumberReading& number = readings[DecimalMark::Point].valid
                                                    ? readings[DecimalMark::Point]
                                                    : readings[DecimalMark::Comma];
            column.identifier = number.valid && number.value == std::floor(number.value) &&
                                (sheet_.dataLines == 1 || number.value == last_[k] + 1);
            last_[k] = number.value;
            if (sheet_.dataLines == 1) firstNumbers_[k] = number.value;
        }
    }

    ScoreSheet& sheet_;
    std::vector<double> last_; // each column's last whole number, for telling identifiers
    bool first_ = true;
    std::vector<double> firstNumbers_;
    std::vector<NumberReadings> readings_;
    int readingsLine_ = 0;
};

// What is told of the columns once every line is seen (or as far as they are).
void finishSheet(ScoreSheet& sheet) {
    // A few lines cannot show a column counting lines.
    if (sheet.dataLines < 5)
        for (ColumnSummary& column : sheet.columns)
            column.identifier = false;
    for (ColumnSummary& column : sheet.columns)
        column.reading = settledNumbers(column.layout, sheet.separator);
}

// How many lines of a status column hold `value`, as far as they were counted.
std::int64_t linesHolding(const ColumnSummary& status, const std::string& value) {
    const int v = status.valueIndex(value);
    return v < 0 ? 0 : status.valueCounts[static_cast<std::size_t>(v)];
}

// Takes the cases from one record at a time with the columns and coding chosen. The sheet may
// still be growing (the survey running in the same reading): it is looked up, never held.
class CaseReader {
public:
    // A later part of a file starts past its header.
    CaseReader(const ScoreSheet& sheet, const ImportChoice& choice, ScoreCases& cases,
               bool laterPart = false)
        : first_(!laterPart), sheet_(sheet), choice_(choice), cases_(cases),
          abnormalFolded_(caseFolded(choice.abnormal)), normalFolded_(caseFolded(choice.normal)),
          scores_(choice.scores.size()) {
        cases_.columns.resize(choice.scores.size());
        for (std::size_t s = 0; s < choice.scores.size(); ++s)
            marks_.push_back(
                s < choice.readings.size()
                    ? choice.readings[s].mark
                    : sheet.columns[static_cast<std::size_t>(choice.scores[s])].reading.mark);
    }

    // Makes room for this many cases of each group.
    void reserve(std::int64_t normal, std::int64_t abnormal) {
        for (ScoreCases::Scores& column : cases_.columns) {
            column.normal.reserve(static_cast<std::size_t>(std::max<std::int64_t>(normal, 0)));
            column.abnormal.reserve(static_cast<std::size_t>(std::max<std::int64_t>(abnormal, 0)));
        }
    }

    // `readings`, when given, are the record's cells already read as numbers.
    std::string add(const CsvRecord& record,
                    const std::vector<NumberReadings>* readings = nullptr) {
        if (std::exchange(first_, false) && sheet_.hasHeader) return {};
        if (record.unclosedQuote) return unclosedQuote(record.line);
        if (!record.problem.empty())
            return skip(record.line, "with text after a closing quote", record.problem);
        const auto cell = [&](int k) {
            return k < static_cast<int>(record.cells.size())
                       ? record.cells[static_cast<std::size_t>(k)]
                       : std::string_view();
        };
        std::string_view value = cell(choice_.status);
        if (isMissingMark(value)) value = {};
        bool abnormal = sameText(choice_.abnormal, value);
        if (!abnormal && !sameText(choice_.normal, value)) {
            if (value.empty()) return skip(record.line, "with no status", "no status");
            const std::string folded = caseFolded(value);
            abnormal = folded == abnormalFolded_;
            if (!abnormal && folded != normalFolded_) {
                const ColumnSummary& status =
                    sheet_.columns[static_cast<std::size_t>(choice_.status)];
                const int v = status.valueIndex(value);
                return skip(record.line,
                            v < 0
                                ? std::string("with another status")
                                : "with the status " +
                                      quotedForMessage(status.values[static_cast<std::size_t>(v)]),
                            "the status " + quotedForMessage(value) + " is neither of the two");
            }
        }
        for (std::size_t s = 0; s < scores_.size(); ++s) {
            const std::string_view text = cell(choice_.scores[s]);
            if (text.empty() || isMissingMark(text))
                return skip(record.line, "with no score", "no score");
            const auto k = static_cast<std::size_t>(choice_.scores[s]);
            if (readings && k < readings->size()) {
                const NumberReading& read = (*readings)[k][marks_[s]];
                if (read.valid) {
                    scores_[s] = read.value;
                    continue;
                }
            } else if (parseNumber(text, scores_[s], marks_[s])) {
                continue;
            }
            if (!numberReadings(text).any())
                return skip(record.line, "with a score that is not a number",
                            quotedForMessage(text) + " is not a number");
            const char* mark =
                marks_[s] == DecimalMark::Point ? "a decimal point" : "a decimal comma";
            return skip(record.line, std::string("with a score not written with ") + mark,
                        quotedForMessage(text) + " is not a number with " + mark);
        }
        for (std::size_t s = 0; s < scores_.size(); ++s)
            (abnormal ? cases_.columns[s].abnormal : cases_.columns[s].normal)
                .push_back(scores_[s]);
        return {};
    }

private:
    std::string skip(int line, std::string_view reason, std::string detail) {
        constexpr std::size_t kReasonsKept = 16;
        ++cases_.linesSkipped;
        if (cases_.firstSkipped.size() < kSkippedKept)
            cases_.firstSkipped.push_back({line, std::move(detail)});
        auto found = std::find_if(cases_.byReason.begin(), cases_.byReason.end(),
                                  [&](const ScoreCases::LeftOut& r) { return r.reason == reason; });
        if (found == cases_.byReason.end() && cases_.byReason.size() == kReasonsKept)
            reason = "for other reasons";
        found = std::find_if(cases_.byReason.begin(), cases_.byReason.end(),
                             [&](const ScoreCases::LeftOut& r) { return r.reason == reason; });
        if (found == cases_.byReason.end())
            cases_.byReason.push_back({std::string(reason), 1, line});
        else
            ++found->lines;
        return {};
    }

    bool first_ = true;
    const ScoreSheet& sheet_;
    const ImportChoice& choice_;
    ScoreCases& cases_;
    const std::string abnormalFolded_;
    const std::string normalFolded_;
    std::vector<DecimalMark> marks_;
    std::vector<double> scores_;
};

// A record kept whole, its cells its own, for a reader that starts after it was read.
struct KeptRecord {
    int line = 0;
    std::vector<std::string> cells;
    std::string problem;
    bool unclosedQuote = false;

    explicit KeptRecord(const CsvRecord& record)
        : line(record.line), cells(record.cells.begin(), record.cells.end()),
          problem(record.problem), unclosedQuote(record.unclosedQuote) {}
    void into(CsvRecord& record) const {
        record.line = line;
        record.cells.assign(cells.begin(), cells.end());
        record.problem = problem;
        record.unclosedQuote = unclosedQuote;
    }
};

// The later part of a file, read on a thread of its own from a line's start to the end: looked
// over and its cases read with the choice the first part made, its lines counted from its start.
struct LaterPart {
    ScoreSheet sheet;
    ScoreCases cases;
    std::vector<double> firstNumbers;
    Extent extent;
    bool clean = false; // read to its end, no error, nothing cancelled
};

// `part.sheet` comes with the first part's header: its columns' names, separator and encoding.
// Room is made for `normal` and `abnormal` cases.
void readLaterPart(ByteSource& source, const ImportChoice& choice, std::int64_t normal,
                   std::int64_t abnormal, const std::atomic<bool>& stop, LaterPart& part) {
    SheetSurvey survey(part.sheet, true);
    CaseReader reader(part.sheet, choice, part.cases, true);
    reader.reserve(normal, abnormal);
    std::optional<Reading> reading = Reading{part.sheet.encoding, part.sheet.separator, true};
    bool cancelled = false;
    const std::string error = eachRecord(
        source, reading, [&](std::uint64_t) { return !stop.load(); }, cancelled, part.extent,
        [&](const CsvRecord& record) -> std::string {
            if (std::string why = survey.add(record, *reading); !why.empty()) return why;
            return reader.add(record, survey.readingsOf(record));
        });
    part.firstNumbers = survey.firstNumbers();
    part.clean = error.empty() && !cancelled;
}

// A column's survey over the later part added to the first part's, as one reading of both would
// have found it; false where that cannot be told from the two (more values than are kept).
bool mergeColumn(ColumnSummary& into, const ColumnSummary& later, double lastNumber,
                 double laterFirstNumber, int lineOffset) {
    if (!into.moreValues) {
        if (later.moreValues) return false;
        for (std::size_t v = 0; v < later.values.size(); ++v) {
            const int at = into.valueIndex(later.values[v]);
            if (at < 0) {
                if (into.values.size() == kKeptValues) return false;
                into.values.push_back(later.values[v]);
                into.valueCounts.push_back(later.valueCounts[v]);
                into.valueLines.push_back(later.valueLines[v] + lineOffset);
                into.spellings.push_back(later.spellings[v]);
                into.foldedValues.push_back(later.foldedValues[v]);
                continue;
            }
            const auto a = static_cast<std::size_t>(at);
            into.valueCounts[a] += later.valueCounts[v];
            std::vector<std::string>& spellings = into.spellings[a];
            std::vector<std::string> seen = {later.values[v]};
            seen.insert(seen.end(), later.spellings[v].begin(), later.spellings[v].end());
            for (const std::string& spelling : seen)
                if (spellings.size() < 3 && spelling != into.values[a] &&
                    std::find(spellings.begin(), spellings.end(), spelling) == spellings.end())
                    spellings.push_back(spelling);
        }
    }
    into.filled += later.filled;
    into.sampled += later.sampled;
    into.numbers += later.numbers;
    into.identifier = into.identifier && later.identifier && laterFirstNumber == lastNumber + 1;
    NumberLayout& layout = into.layout;
    const NumberLayout& more = later.layout;
    layout.cells += more.cells;
    for (std::size_t m = 0; m < 2; ++m) {
        layout.misfits[m] += more.misfits[m];
        NumberLayout::Layout& l = layout.layout[m];
        const NumberLayout::Layout& r = more.layout[m];
        l.grouped = l.grouped || r.grouped;
        l.ungroupedLarge = l.ungroupedLarge || r.ungroupedLarge;
        l.mixedDecimals = l.mixedDecimals || r.mixedDecimals ||
                          (l.decimals >= 0 && r.decimals >= 0 && l.decimals != r.decimals);
        if (l.decimals < 0) l.decimals = r.decimals;
        l.trailingZero = l.trailingZero || r.trailingZero;
    }
    layout.twoWays += more.twoWays;
    layout.anyComma = layout.anyComma || more.anyComma;
    for (const NumberLayout::Example& e : more.examples)
        if (layout.examples.size() < 3 &&
            std::none_of(layout.examples.begin(), layout.examples.end(),
                         [&](const NumberLayout::Example& x) { return x.text == e.text; })) {
            layout.examples.push_back(e);
            layout.examples.back().line += lineOffset;
        }
    return true;
}

// The later part's cases after the first part's, as one reading would have read them; false
// where that cannot be told from the two.
bool mergeCases(ScoreCases& into, ScoreCases& later, const ColumnSummary& mergedStatus,
                const ColumnSummary& laterStatus, int lineOffset) {
    constexpr std::size_t kReasonsKept = 16;
    if (into.byReason.size() + later.byReason.size() > kReasonsKept) return false;
    for (std::size_t s = 0; s < into.columns.size(); ++s) {
        for (const bool abnormal : {false, true}) {
            std::vector<double>& to = abnormal ? into.columns[s].abnormal : into.columns[s].normal;
            std::vector<double>& from =
                abnormal ? later.columns[s].abnormal : later.columns[s].normal;
            to.insert(to.end(), from.begin(), from.end());
            std::vector<double>().swap(from);
        }
    }
    into.linesSkipped += later.linesSkipped;
    for (const ScoreCases::Skipped& skipped : later.firstSkipped)
        if (into.firstSkipped.size() < kSkippedKept)
            into.firstSkipped.push_back({skipped.line + lineOffset, skipped.reason});
    // A status beside the two is named as the whole file first spells it.
    const std::string statusReason = "with the status ";
    for (ScoreCases::LeftOut reason : later.byReason) {
        for (const std::string& value : laterStatus.values) {
            if (reason.reason != statusReason + quotedForMessage(value)) continue;
            const int at = mergedStatus.valueIndex(value);
            if (at < 0) return false;
            reason.reason =
                statusReason + quotedForMessage(mergedStatus.values[static_cast<std::size_t>(at)]);
            break;
        }
        reason.firstLine += lineOffset;
        const auto found =
            std::find_if(into.byReason.begin(), into.byReason.end(),
                         [&](const ScoreCases::LeftOut& r) { return r.reason == reason.reason; });
        if (found == into.byReason.end())
            into.byReason.push_back(reason);
        else
            found->lines += reason.lines;
    }
    return true;
}

// What the survey says at the end of the reading, whichever reading it came in.
void closeSurvey(ScoreSheet& sheet, const ByteSource& source, const Extent& extent,
                 bool cancelled) {
    sheet.bytes = extent.bytes;
    sheet.lines = extent.lines;
    if (cancelled) {
        sheet.error = "reading was cancelled";
    } else if (sheet.error.empty() && (stampChanged(source, sheet.stamp) ||
                                       (sheet.stamp && sheet.bytes != sheet.stamp->size))) {
        sheet.error = kChangedWhileRead;
        sheet.changed = true;
    }
    if (sheet.error.empty() && sheet.dataLines == 0) sheet.error = "holds no cases";
    finishSheet(sheet);
}

} // namespace

ScoreSheet surveyScores(ByteSource& source, const ReadProgress& progress) {
    ScoreSheet sheet;
    SheetSurvey survey(sheet);
    bool cancelled = false;
    std::optional<Reading> reading;
    Extent extent;
    sheet.stamp = source.stamp();
    sheet.error = eachRecord(source, reading, progress, cancelled, extent,
                             [&](const CsvRecord& record) { return survey.add(record, *reading); });
    closeSurvey(sheet, source, extent, cancelled);
    return sheet;
}

namespace {

// Joins a thread however the block is left, telling it to stop first when it is left early.
struct JoinedThread {
    std::atomic<bool> stop = false;
    std::thread thread;
    ~JoinedThread() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
};

// One reading of the whole file; `splitFrom` is the least size at which its later half is read
// on a second core. `splitFailed`: the halves could not be joined as one reading would have read
// them (an error or a quote across the split, more values than are kept), so nothing stands.
SurveyedCases readOnce(ByteSource& source, const ImportRequest& request,
                       const ReadProgress& progress, std::uint64_t splitFrom, bool& splitFailed) {
    SurveyedCases out;
    ScoreSheet& sheet = out.sheet;
    SheetSurvey survey(sheet);
    bool cancelled = false;
    std::optional<Reading> reading;
    Extent extent;
    sheet.stamp = source.stamp();

    // The later half, when it is read side by side: from `split`, its own sheet and cases.
    std::uint64_t split = 0;
    ImportChoice laterChoice;
    std::unique_ptr<ByteSource> laterSource;
    LaterPart later;
    JoinedThread helper;
    const auto splitOff = [&](std::int64_t normal, std::int64_t abnormal) {
        const std::optional<std::uint64_t> size = source.size();
        if (!size || *size < splitFrom || *size > kScoreFileMaxBytes || !sheet.hasHeader ||
            (sheet.encoding != TextEncoding::Utf8 && sheet.encoding != TextEncoding::Windows1252) ||
            std::thread::hardware_concurrency() < 2)
            return;
        // The later half starts after a line end at or past the middle (measured, a split of
        // what is left to read ends no sooner: the first thread has the joining still to do). A
        // quote open across it is found when the first half ends inside it, and the split is
        // given up.
        const std::uint64_t middle = *size / 2;
        const std::unique_ptr<ByteSource> probe = source.from(middle);
        std::string bytes;
        if (!probe || !probe->read(bytes, 64 * 1024)) return;
        const std::size_t lineEnd = bytes.find('\n');
        if (lineEnd == std::string::npos) return;
        split = middle + lineEnd + 1;
        if (split >= *size || split <= source.bytesRead() || !(laterSource = source.from(split))) {
            split = 0;
            return;
        }
        ScoreSheet& head = later.sheet;
        head.separator = sheet.separator;
        head.encoding = sheet.encoding;
        head.hasHeader = sheet.hasHeader;
        head.columns.resize(sheet.columns.size());
        for (std::size_t k = 0; k < sheet.columns.size(); ++k)
            head.columns[k].name = sheet.columns[k].name;
        laterChoice = *out.readWith;
        const double share = static_cast<double>(*size - split) / static_cast<double>(*size);
        source.endAt(split);
        helper.thread = std::thread([&, normal, abnormal, share] {
            try {
                readLaterPart(*laterSource, laterChoice,
                              static_cast<std::int64_t>(share * static_cast<double>(normal)),
                              static_cast<std::int64_t>(share * static_cast<double>(abnormal)),
                              helper.stop, later);
            } catch (...) {
                later.clean = false;
            }
        });
    };

    // The first megabyte's records wait, kept, for the choice they decide; from then on each
    // record is looked over and its case read at once.
    std::vector<KeptRecord> waiting;
    std::size_t waitingBytes = 0;
    bool waitingForChoice = true;
    std::optional<CaseReader> reader;
    const auto choose = [&]() -> std::string {
        waitingForChoice = false;
        ScoreSheet sofar = sheet;
        finishSheet(sofar);
        const ImportDecision decision = decideImport(sofar, request);
        if (!decision.decided()) return {};
        out.readWith = decision.choice;
        reader.emplace(sheet, *out.readWith, out.cases);
        // Room for the whole file's cases, as the lines so far and the file's size foretell.
        const ColumnSummary& status = sofar.columns[static_cast<std::size_t>(out.readWith->status)];
        const auto counted = [&](const std::string& value) { return linesHolding(status, value); };
        const double scale = sheet.stamp && source.bytesRead() > 0
                                 ? 1.05 * static_cast<double>(sheet.stamp->size) /
                                       static_cast<double>(std::min<std::uint64_t>(
                                           source.bytesRead(), waitingBytes + 1))
                                 : 1.0;
        const auto normal =
            static_cast<std::int64_t>(scale * static_cast<double>(counted(out.readWith->normal)));
        const auto abnormal =
            static_cast<std::int64_t>(scale * static_cast<double>(counted(out.readWith->abnormal)));
        reader->reserve(normal, abnormal);
        CsvRecord record;
        for (const KeptRecord& kept : waiting) {
            kept.into(record);
            if (std::string why = reader->add(record); !why.empty()) return why;
        }
        waiting = {};
        splitOff(normal, abnormal);
        return {};
    };
    sheet.error = eachRecord(source, reading, progress, cancelled, extent,
                             [&](const CsvRecord& record) -> std::string {
                                 if (std::string why = survey.add(record, *reading); !why.empty())
                                     return why;
                                 if (reader) return reader->add(record, survey.readingsOf(record));
                                 if (!waitingForChoice) return {};
                                 waiting.emplace_back(record);
                                 waitingBytes += record.raw.size() + 1;
                                 return waitingBytes < kPieceBytes ? std::string() : choose();
                             });
    if (sheet.error.empty() && !cancelled && waitingForChoice) sheet.error = choose();
    if (split > 0) {
        if (!sheet.error.empty() || cancelled) helper.stop = true;
        helper.thread.join();
        if (!cancelled) {
            // The halves as one: the later half's lines counted on from the first half's.
            const int lineOffset = static_cast<int>(extent.lines);
            const auto status = static_cast<std::size_t>(laterChoice.status);
            bool joined =
                sheet.error.empty() && later.clean && sheet.preview.size() == kScorePreviewRows;
            for (std::size_t k = 0; joined && k < sheet.columns.size(); ++k)
                joined = mergeColumn(sheet.columns[k], later.sheet.columns[k],
                                     survey.lastNumbers()[k], later.firstNumbers[k], lineOffset);
            joined = joined && mergeCases(out.cases, later.cases, sheet.columns[status],
                                          later.sheet.columns[status], lineOffset);
            if (!joined) {
                splitFailed = true;
                return {};
            }
            sheet.dataLines += later.sheet.dataLines;
            extent = {split + later.extent.bytes, extent.lines + later.extent.lines};
            out.parts = 2;
        }
    }
    closeSurvey(sheet, source, extent, cancelled);
    if (!sheet.error.empty() || !out.readWith) {
        out.readWith.reset();
        out.cases = {};
    }
    return out;
}

} // namespace

SurveyedCases surveyAndReadScores(ByteSource& source, const ImportRequest& request,
                                  const ReadProgress& progress, std::uint64_t splitFrom) {
    bool splitFailed = false;
    SurveyedCases out = readOnce(source, request, progress, splitFrom, splitFailed);
    if (!splitFailed) return out;
    // Read again from the start on one core, as any reading that cannot be split is.
    const std::unique_ptr<ByteSource> again = source.from(0);
    if (!again) {
        out = {};
        out.sheet.error = "cannot be read again: it cannot be opened";
        return out;
    }
    out =
        readOnce(*again, request, progress, std::numeric_limits<std::uint64_t>::max(), splitFailed);
    out.readings = 2;
    return out;
}

bool readsAlike(const ImportChoice& a, const ImportChoice& b) {
    const auto marks = [](const ImportChoice& c) {
        std::vector<DecimalMark> out;
        for (const ColumnNumbers& reading : c.readings)
            out.push_back(reading.mark);
        return out;
    };
    return a.status == b.status && a.scores == b.scores && a.abnormal == b.abnormal &&
           a.normal == b.normal && marks(a) == marks(b);
}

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
    if (parseNumber(a, x) && parseNumber(b, y)) {
        const double low = std::min(x, y), high = std::max(x, y);
        if ((low == 0 && high == 1) || (low == 1 && high == 2))
            return x > y ? std::pair{a, b} : std::pair{b, a};
    }
    return std::nullopt;
}

std::string valuesWithCounts(const std::vector<StatusValueCount>& values) {
    return valuesText(values);
}

ImportDecision decideImport(const ScoreSheet& sheet, const ImportRequest& request) {
    ImportDecision d;
    d.choice.higherIsAbnormal = request.higherIsAbnormal.value_or(true);
    d.choice.directionHow = request.higherIsAbnormal ? "given" : "the usual direction";
    decideStatus(sheet, request, d);
    if (!d.decided()) return d;
    decideScores(sheet, request, d);
    if (!d.decided()) return d;
    for (const int score : d.choice.scores)
        if (score == d.choice.status) {
            refuse(d, ImportDecision::Refusal::SameColumn,
                   "the status and the score cannot be the same column");
            return d;
        }
    decideCoding(sheet, request, d);
    if (d.refused) return d;
    decideNumbers(sheet, request, d);
    return d;
}

ScoreCases readScoreCases(ByteSource& source, const ScoreSheet& sheet, const ImportChoice& choice,
                          const ReadProgress& progress) {
    ScoreCases cases;
    cases.columns.resize(choice.scores.size());
    const auto changed = [&] {
        cases.error = kChangedWhileRead;
        cases.changed = true;
    };
    if (stampChanged(source, sheet.stamp)) {
        changed();
        return cases;
    }
    CaseReader reader(sheet, choice, cases);
    // The survey counted each status: the lists are made at their size once.
    const ColumnSummary& status = sheet.columns[static_cast<std::size_t>(choice.status)];
    reader.reserve(linesHolding(status, choice.normal), linesHolding(status, choice.abnormal));
    std::optional<Reading> reading = Reading{sheet.encoding, sheet.separator};
    Extent extent;
    cases.error = eachRecord(source, reading, progress, cases.cancelled, extent,
                             [&](const CsvRecord& record) { return reader.add(record); });
    if (cases.cancelled)
        cases.error = "reading was cancelled";
    else if (cases.error.empty() && (extent.bytes != sheet.bytes || extent.lines != sheet.lines ||
                                     stampChanged(source, sheet.stamp)))
        changed();
    return cases;
}

std::vector<SourceField> sourceFields(const std::string& fileName, const ScoreSheet& sheet,
                                      const ImportChoice& choice, const ScoreCases& cases) {
    const auto columnName = [&](int k) {
        const ColumnSummary& c = sheet.columns[static_cast<std::size_t>(k)];
        return c.name.empty() ? "column " + integerText(k + 1) : c.name;
    };
    std::string scores, numbers;
    for (std::size_t s = 0; s < choice.scores.size(); ++s) {
        const int k = choice.scores[s];
        scores += (scores.empty() ? "" : ", ") + columnName(k);
        const ColumnNumbers& reading = s < choice.readings.size()
                                           ? choice.readings[s]
                                           : sheet.columns[static_cast<std::size_t>(k)].reading;
        numbers += (numbers.empty() ? "" : "; ") +
                   (choice.scores.size() > 1 ? columnName(k) + ": " : "") + reading.description();
    }
    std::string skipped;
    for (const auto& s : cases.firstSkipped)
        skipped +=
            (skipped.empty() ? "" : "; ") + ("line " + integerText(s.line) + ": " + s.reason);
    std::string reasons;
    for (const auto& r : cases.byReason)
        reasons += (reasons.empty() ? "" : "; ") + integerText(r.lines) + " " + r.reason + " (" +
                   (r.lines == 1 ? "line " : "the first on line ") + integerText(r.firstLine) + ")";
    // The status values read as one though written in more than one letter case.
    std::string letterCase;
    const ColumnSummary& status = sheet.columns[static_cast<std::size_t>(choice.status)];
    for (const std::string& value : {choice.abnormal, choice.normal}) {
        const int v = status.valueIndex(value);
        if (v < 0 || status.spellings[static_cast<std::size_t>(v)].empty()) continue;
        std::string also;
        for (const std::string& spelling : status.spellings[static_cast<std::size_t>(v)])
            also += (also.empty() ? "" : ", ") + quotedForMessage(spelling);
        letterCase += (letterCase.empty() ? "" : "; ") +
                      quotedForMessage(status.values[static_cast<std::size_t>(v)]) +
                      " also written " + also;
    }
    const char* separator = sheet.separator == '\t'  ? "tab"
                            : sheet.separator == ';' ? "semicolon"
                                                     : "comma";
    const auto count = [](std::size_t n) { return integerText(static_cast<std::int64_t>(n)); };
    const auto with = [](const std::string& value, const std::string& how) {
        return how.empty() ? value : value + " (" + how + ")";
    };
    std::vector<SourceField> fields = {
        {"file", "File", fileName},
        {"encoding", "Read as", encodingName(sheet.encoding) + ", " + separator + "-separated"},
        {"numbers", "Numbers", numbers},
        {"status_column", "Status column", with(columnName(choice.status), choice.statusHow)},
        {"score_column", choice.scores.size() > 1 ? "Score columns" : "Score column",
         with(scores, choice.scoreHow)},
        {"abnormal_status", "Abnormal cases", with(choice.abnormal, choice.codingHow)},
        {"normal_status", "Normal cases", choice.normal},
    };
    if (!letterCase.empty())
        fields.push_back({"status_letter_case", "Letter case",
                          letterCase + " (values differing only in letter case are one)"});
    fields.insert(
        fields.end(),
        {{"higher_scores", "Higher scores",
          with(choice.higherIsAbnormal ? "more abnormal" : "more normal", choice.directionHow)},
         {"n_normal", "Normal cases read",
          count(cases.columns.empty() ? 0 : cases.columns[0].normal.size())},
         {"n_abnormal", "Abnormal cases read",
          count(cases.columns.empty() ? 0 : cases.columns[0].abnormal.size())},
         {"lines_skipped", "Lines left out", integerText(cases.linesSkipped)}});
    if (!reasons.empty()) fields.push_back({"lines_skipped_by_reason", "Left out", reasons});
    if (!skipped.empty())
        fields.push_back(
            {"first_lines_skipped", "First left out",
             skipped + (cases.linesSkipped > static_cast<std::int64_t>(cases.firstSkipped.size())
                            ? "; ..."
                            : "")});
    return fields;
}

} // namespace dalvira::core
