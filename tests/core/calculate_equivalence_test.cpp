// Calculate and the number texts were rewritten for speed. These tests hold the rewrite to the
// earlier implementation, kept below in full, on many random tables and numbers: the same
// outcome (every text, message and number) and the same analysis state, bit for bit.
#include "core/stats/calculate.h"
#include "core/stats/roc_statistics.h"
#include "core/text/number_text.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace earlier_implementation {

using namespace dalvira::core;

// The shape of a number pattern: minIntegerDigits counts the '0' characters before the point, and
// decimals keeps each '0' or '#' after it in order, where '0' marks a digit always shown and '#'
// one dropped when it is a trailing zero.
struct Picture {
    int minIntegerDigits = 0;
    std::string decimals;
};

// For ".####" this gives no integer digits and decimals "####"; for "#0.###" one integer digit and
// "###". Other characters after the point are skipped, and a pattern without a point is all
// integer part.
Picture parsePicture(std::string_view pattern) {
    Picture picture;
    const auto point = pattern.find('.');
    const auto integerPart = pattern.substr(0, point);
    for (char c : integerPart)
        if (c == '0') ++picture.minIntegerDigits;
    if (point != std::string_view::npos)
        for (char c : pattern.substr(point + 1))
            if (c == '0' || c == '#') picture.decimals += c;
    return picture;
}

// Returns the magnitude rounded to the given number of places as bare digits, the point removed,
// so the last `decimals` characters are the fraction. An exact half is nudged up one step so that
// to_chars, which rounds the exact binary value, rounds it away from zero: 0.125 at two places
// gives 12.5, floor 12, a zero fma, so it prints "0.13" and returns "013".
std::string roundedDigits(double magnitude, int decimals) {
    constexpr double kPowersOfTen[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    // Below 2^52, whole + 0.5 is exactly representable, so the test for a half is exact; only
    // scales up to 1e8, nine places or fewer, are checked.
    constexpr double kExactIntegers = 4503599627370496.0;
    if (decimals < static_cast<int>(std::size(kPowersOfTen))) {
        const double scale = kPowersOfTen[decimals];
        const double whole = std::floor(magnitude * scale);
        // The fma forms magnitude * scale - (whole + 0.5) with a single rounding, so it is zero
        // only when the product is exactly a half, not when it merely rounds to one.
        if (whole < kExactIntegers && std::fma(magnitude, scale, -(whole + 0.5)) == 0)
            magnitude = std::nextafter(magnitude, HUGE_VAL);
    }
    std::array<char, 400> buffer;
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                            std::chars_format::fixed, decimals);
    // When the fixed digits do not fit in 400 characters, decimals + 1 zeros are returned, which
    // formatPicture prints as zero with no sign.
    if (error != std::errc()) return std::string(static_cast<std::size_t>(decimals) + 1, '0');
    std::string digits(buffer.data(), end);
    if (const auto point = digits.find('.'); point != std::string::npos) digits.erase(point, 1);
    return digits;
}

// Splits the rounded digits into integer and fraction, strips leading zeros and pads back to
// minIntegerDigits, then drops trailing fraction zeros that sit under '#'. Example: 0.5 with
// "#0.###" gives digits "0500", integer "0", fraction "5", text "0.5"; with ".####" it gives ".5".
std::string formatPicture(double value, std::string_view pattern) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
    const Picture picture = parsePicture(pattern);
    const int decimals = static_cast<int>(picture.decimals.size());
    const std::string digits = roundedDigits(std::fabs(value), decimals);
    std::string integer = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
    std::string fraction = digits.substr(integer.size());
    const auto firstNonZero = integer.find_first_not_of('0');
    integer = firstNonZero == std::string::npos ? std::string() : integer.substr(firstNonZero);
    if (static_cast<int>(integer.size()) < picture.minIntegerDigits)
        integer.insert(0, static_cast<std::size_t>(picture.minIntegerDigits) - integer.size(), '0');
    // Stops at the first trailing zero under a '0', so ".00" keeps both places while "0.0#" turns
    // 0.10 into "0.1".
    while (!fraction.empty() && fraction.back() == '0' &&
           picture.decimals[fraction.size() - 1] == '#')
        fraction.pop_back();
    std::string text = integer;
    if (!fraction.empty()) text += "." + fraction;
    // Both parts empty happens when the pattern has no '0' and the value rounds to zero, such as
    // 0.3 with "#".
    if (text.empty()) text = "0";
    // The sign goes by the rounded digits: -0.0004 with ".####" reads "-.0004", but with ".00" it
    // reads ".00", and -0.0 never gets a minus.
    const bool isZero = digits.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !isZero) text.insert(0, "-");
    return text;
}

std::string integerText(std::int64_t value) {
    return std::to_string(value);
}

// Skips leading blanks and tabs, then reads digits up to the first other character: " 12x" gives
// 12, while "a1" and "" give 0. Once the count passes kMaxCount it returns kMaxCount.
std::int64_t countFromText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    std::int64_t count = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        count = count * 10 + (text[i] - '0');
        if (count > kMaxCount) return kMaxCount;
    }
    return count;
}

void computeRocCurve(AnalysisState& state, std::int64_t nN, std::int64_t nA) {
    constexpr int kCuts = AnalysisState::kCutScores;
    for (int j = 1; j <= kCuts; ++j) {
        for (int i = j; i <= kCuts; ++i) {
            state.fpr[j] += static_cast<double>(state.roc[1][i]);
            state.tpr[j] += static_cast<double>(state.roc[2][i]);
        }
        state.fpr[j] /= static_cast<double>(nN);
        state.tpr[j] /= static_cast<double>(nA);
    }
    state.area = 0.0;
    for (int i = 1; i <= kCuts; ++i) {
        state.auc[i] = ((state.tpr[i + 1] + state.tpr[i]) / 2) * (state.fpr[i] - state.fpr[i + 1]);
        state.area = state.auc[i] + state.area;
    }
    // The area is held within [0, 1] before the standard error, and a variance that is not
    // positive gives a standard error of 0.
    state.area = std::clamp(state.area, 0.0, 1.0);
    const double a = state.area;
    const double q1 = a / (2 - a);
    const double q2 = (2 * (a * a)) / (1 + a);
    const double u = (q1 - a * a) * static_cast<double>(nA - 1) + (1 - a) * a;
    const double w = (q2 - a * a) * static_cast<double>(nN - 1);
    const double variance = (w + u) / static_cast<double>(nN * nA);
    state.se = variance > 0 ? std::sqrt(variance) : 0.0;
}

constexpr int kCuts = AnalysisState::kCutScores;

// A stopped outcome carries only the message; its totals and results stay default.
CalcOutcome stopWith(std::string text) {
    CalcOutcome outcome;
    outcome.message = CalcMessage{CalcMessage::Kind::Stop, std::move(text)};
    outcome.stopped = true;
    return outcome;
}

// Returns the first row where exactly one field of the pair is empty, after storing the rows above
// it; a pair of empty fields reads as counts of 0.
std::optional<int> readTable(AnalysisState& state, const CountTexts& fields) {
    for (int n = 1; n <= kCuts; ++n) {
        const bool normalEmpty = fields.normal[n].empty();
        const bool abnormalEmpty = fields.abnormal[n].empty();
        if (normalEmpty != abnormalEmpty) return n;
        state.roc[1][n] = countFromText(fields.normal[n]);
        state.roc[2][n] = countFromText(fields.abnormal[n]);
    }
    return std::nullopt;
}

// cutScoresInUse is the highest cut score with any case and occupied the number of cut scores with
// any.
struct Totals {
    std::int64_t normal = 0;
    std::int64_t abnormal = 0;
    int cutScoresInUse = 0;
    int occupied = 0;
};

// Also fills roc[3] with each column's sum of normal and abnormal counts.
Totals sumTable(AnalysisState& state) {
    Totals totals;
    for (int n = 1; n <= kCuts; ++n) {
        totals.normal += state.roc[1][n];
        totals.abnormal += state.roc[2][n];
        state.roc[3][n] = state.roc[1][n] + state.roc[2][n];
        if (state.roc[3][n] > 0) {
            totals.cutScoresInUse = n;
            ++totals.occupied;
        }
    }
    return totals;
}

TotalTexts totalTexts(const AnalysisState& state, const Totals& totals) {
    TotalTexts texts;
    texts.row1 = integerText(totals.normal);
    texts.row2 = integerText(totals.abnormal);
    texts.total = integerText(totals.normal + totals.abnormal);
    for (int n = 1; n <= kCuts; ++n)
        texts.col[n] = integerText(state.roc[3][n]);
    texts.shownColumns = totals.cutScoresInUse;
    return texts;
}

// The checks run in this order, so a half-filled row is reported before an empty table, and a
// table with one occupied column before one lacking a group. A highest used cut score of four or
// less still gives results, with a warning. state.nc is set only when the analysis reaches the
// end.
CalcOutcome calculate(AnalysisState& state, const CountTexts& fields) {
    resetAnalysis(state);
    if (const auto halfFilled = readTable(state, fields))
        return stopWith(messages::kHalfFilledPrefix + integerText(*halfFilled));
    const Totals totals = sumTable(state);
    const int c = totals.cutScoresInUse;
    if (c == 0) return stopWith(messages::kNoData);
    if (totals.occupied == 1) return stopWith(messages::kInsufficient);
    if (totals.normal == 0) return stopWith(messages::kNoNormalCases);
    if (totals.abnormal == 0) return stopWith(messages::kNoNonnormalCases);
    CalcOutcome outcome;
    outcome.stopped = false;
    if (c <= 4)
        outcome.message =
            CalcMessage{CalcMessage::Kind::Warning, integerText(c) + messages::kFewCutpointsSuffix};
    outcome.totals = totalTexts(state, totals);
    earlier_implementation::computeRocCurve(state, totals.normal, totals.abnormal);
    outcome.z = std::fabs((state.area - 0.5) / state.se);
    outcome.p = twoTailedP(outcome.z);
    // The p shown is held to [.0001, .9999], so its text never reads 0 or 1.
    const double shownP = std::fmin(std::fmax(outcome.p, 0.0001), 0.9999);
    outcome.results = {formatPicture(state.area, ".####"), formatPicture(state.se, ".####"),
                       formatPicture(outcome.z, "#0.###"), formatPicture(shownP, ".0000")};
    state.nc = c;
    return outcome;
}

} // namespace earlier_implementation

namespace {

using namespace dalvira::core;

// Comparing bit patterns tells -0.0 from 0.0 and lets a NaN match itself, which == on doubles
// would not.
std::uint64_t bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

template <std::size_t N>
void expectSameBits(const std::array<double, N>& a, const std::array<double, N>& b,
                    const char* what) {
    for (std::size_t i = 0; i < N; ++i)
        ASSERT_EQ(bits(a[i]), bits(b[i])) << what << "[" << i << "]";
}

// dirty is set before each call, so comparing it checks that both runs leave it alike.
void expectSameState(const AnalysisState& now, const AnalysisState& before) {
    ASSERT_EQ(now.roc, before.roc);
    ASSERT_EQ(now.nc, before.nc);
    expectSameBits(now.fpr, before.fpr, "fpr");
    expectSameBits(now.tpr, before.tpr, "tpr");
    expectSameBits(now.auc, before.auc, "auc");
    ASSERT_EQ(bits(now.area), bits(before.area));
    ASSERT_EQ(bits(now.se), bits(before.se));
    ASSERT_EQ(now.dirty, before.dirty);
}

// Every text is compared as a string and z and p by bits.
void expectSameOutcome(const CalcOutcome& now, const CalcOutcome& before) {
    ASSERT_EQ(now.message.has_value(), before.message.has_value());
    if (now.message) {
        ASSERT_EQ(now.message->kind, before.message->kind);
        ASSERT_EQ(now.message->text, before.message->text);
    }
    ASSERT_EQ(now.stopped, before.stopped);
    ASSERT_EQ(now.totals.row1, before.totals.row1);
    ASSERT_EQ(now.totals.row2, before.totals.row2);
    ASSERT_EQ(now.totals.total, before.totals.total);
    ASSERT_EQ(now.totals.col, before.totals.col);
    ASSERT_EQ(now.totals.shownColumns, before.totals.shownColumns);
    ASSERT_EQ(now.results.auc, before.results.auc);
    ASSERT_EQ(now.results.se, before.results.se);
    ASSERT_EQ(now.results.z, before.results.z);
    // The one change on purpose: a p below .0001 now says so instead of reading .0001.
    ASSERT_EQ(now.results.p, !before.stopped && before.p < 0.0001 ? "<.0001" : before.results.p);
    ASSERT_EQ(bits(now.z), bits(before.z));
    ASSERT_EQ(bits(now.p), bits(before.p));
}

// A field's text as users leave it: mostly small counts, with empty fields, zeros, counts
// past the saturation point, leading zeros and blanks, and stray characters.
std::string randomField(std::mt19937_64& random) {
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    switch (pick(20)) {
    case 0:
    case 1:
        return "";
    case 2:
    case 3:
        return "0";
    case 4:
        return std::to_string(random() % 1'000'000'000'000ULL); // saturates
    case 5:
        return "00" + std::to_string(pick(100));
    case 6:
        return " " + std::to_string(pick(50)) + "x";
    case 7:
        return "a1";
    case 8:
        return std::to_string(random() % 100'000'000ULL);
    default:
        return std::to_string(pick(pick(3) == 0 ? 10'000 : 60));
    }
}

// Each table fills 0 to 10 rows; a lone empty field is filled in seven pairs of eight, and the
// eighth may stay half-filled so the stop on a half-filled row is reached too.
TEST(CalculateAsBefore, SameOutcomeAndStateOnRandomTables) {
    std::mt19937_64 random(20261213);
    constexpr int kTables = 200'000;
    AnalysisState now, before;
    int analysed = 0;
    for (int t = 0; t < kTables; ++t) {
        CountTexts fields;
        // Fill the table up to a random cut score; some tables keep one field of a pair empty.
        const int used = static_cast<int>(random() % 11);
        for (int n = 1; n <= used; ++n) {
            fields.normal[n] = randomField(random);
            fields.abnormal[n] = randomField(random);
            if (random() % 8 != 0) { // mostly whole pairs
                if (fields.normal[n].empty() != fields.abnormal[n].empty())
                    (fields.normal[n].empty() ? fields.normal[n] : fields.abnormal[n]) += '1';
            }
        }
        // Start from a state an earlier analysis left behind, as the window does.
        now.dirty = before.dirty = (t % 2) ? "yes" : "";
        const CalcOutcome a = calculate(now, fields);
        const CalcOutcome b = earlier_implementation::calculate(before, fields);
        SCOPED_TRACE("table " + std::to_string(t));
        expectSameOutcome(a, b);
        expectSameState(now, before);
        analysed += !a.stopped;
    }
    EXPECT_GT(analysed, kTables / 4); // most of the comparisons reach the results
}

TEST(CalculateAsBefore, NumberTextsOnRandomAndEdgeValues) {
    const char* patterns[] = {".####", "#0.###", ".0000", ".00", "0", "#", "00.0#", "#.#0"};
    std::vector<double> values = {0.0,  -0.0,    0.5,      0.125,   0.00005, 0.99995, 0.9999,
                                  1.0,  -0.0004, 12.5,     2.5,     1e-300,  1e15,    1e16,
                                  1e22, 1e300,   -1e300,   9.99995, 0.0625,  5.6705,  4.5e15,
                                  9e15, 1.005,   0.125e-3, 2.675,   1.0005,  -2.5};
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 100'000; ++i) {
        values.push_back(unit(random));
        values.push_back(unit(random) * 100);
        // Exact ties at four decimals and their neighbours.
        const double tie = (static_cast<double>(random() % 20'000) + 0.5) / 10'000;
        values.push_back(tie);
        values.push_back(std::nextafter(tie, 0.0));
        values.push_back(std::nextafter(tie, 2.0));
        // The mask never keeps the sign bit or an all-ones exponent, so the value is a finite
        // non-negative double, zero and subnormals included.
        values.push_back(std::bit_cast<double>(random() & 0x7fef'ffff'ffff'ffffULL));
    }
    for (const char* pattern : patterns)
        for (double value : values)
            ASSERT_EQ(formatPicture(value, pattern),
                      earlier_implementation::formatPicture(value, pattern))
                << pattern << " " << value;
    // Patterns longer than the read-once form holds, and one whose digits find no room.
    const std::string longPatterns[] = {"0." + std::string(70, '#'),
                                        "." + std::string(40, '0') + std::string(40, '#'),
                                        "." + std::string(500, '0')};
    for (const std::string& pattern : longPatterns)
        for (double value : {0.0, -0.0, 0.1, -2.5, 1e-300, 1e300, -1e300, 0.3})
            ASSERT_EQ(formatPicture(value, pattern),
                      earlier_implementation::formatPicture(value, pattern))
                << pattern << " " << value;
    // The lowest int64 is included since its magnitude has no positive int64.
    for (std::int64_t n : {std::int64_t{0}, std::int64_t{-7}, std::int64_t{9'999'999'999},
                           std::numeric_limits<std::int64_t>::min()})
        EXPECT_EQ(integerText(n), earlier_implementation::integerText(n));
}

} // namespace
