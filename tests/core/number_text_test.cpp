#include "core/text/number_text.h"

#include <gtest/gtest.h>

#include <limits>

using dalvira::core::countFromText;
using dalvira::core::formatPicture;
using dalvira::core::kMaxCount;
using dalvira::core::pValueText;

namespace {

struct PictureCase {
    double value;
    const char* pattern; // null: the p value text of the results
    const char* expected;
};

// The formatting choices the result fields, the graph captions and the printout depend on.
constexpr double kInf = std::numeric_limits<double>::infinity();
const PictureCase kPictureCases[] = {
    // Ordinary values of each pattern.
    {0.59493, ".####", ".5949"},
    {0.0053, ".0000", ".0053"},
    {5.67131, "#0.###", "5.671"},
    {12.10349, "#0.###", "12.103"},
    {0.5, ".00", ".50"},
    {0.0, ".00", ".00"},
    // Trailing zeros in '#' places go, and a bare point with them.
    {0.75, ".####", ".75"},
    {0.5, ".####", ".5"},
    {2.5, "#0.###", "2.5"},
    {9.9996, "#0.###", "10"},
    // Zero: the '0' place is kept; a pattern of '#' decimals alone still reads "0".
    {0.0, "#0.###", "0"},
    {0.0, ".####", "0"},
    // One or more: integer digits are never dropped.
    {1.0, ".####", "1"},
    {0.99996, ".####", "1"},
    {0.99995, ".0000", "1.0000"},
    {1234.5678, "#0.###", "1234.568"},
    // Rounding is half away from zero on the exact binary value: 0.125 is a true tie,
    // 0.995 and 0.00005 are stored a hair below and above theirs.
    {0.125, ".00", ".13"},
    {0.995, ".00", ".99"},
    {0.00005, ".0000", ".0001"},
    {0.00004999, ".0000", ".0000"},
    // Signs and the values no pattern can hold.
    {-1.5, "#0.###", "-1.5"},
    {-0.00001, ".0000", ".0000"},
    {kInf, "#0.###", "Inf"},
    {-kInf, "#0.###", "-Inf"},
    {std::numeric_limits<double>::quiet_NaN(), ".####", "NaN"},
    // p: four decimals, but nothing below .0001 may pass for .0001 or for 0, and nothing
    // below 1 for 1.
    {0.0053, nullptr, ".0053"},
    {0.00016, nullptr, ".0002"},
    {0.000149, nullptr, ".0001"},
    {0.0001, nullptr, ".0001"},
    {0.000099999, nullptr, "<.0001"},
    {0.00005, nullptr, "<.0001"},
    {1e-33, nullptr, "<.0001"},
    {0.0, nullptr, "<.0001"},
    {0.99994, nullptr, ".9999"},
    {0.99996, nullptr, ".9999"},
    {1.0, nullptr, ".9999"},
};

TEST(FormatPicture, PatternChoices) {
    for (const auto& c : kPictureCases)
        EXPECT_EQ(c.pattern ? formatPicture(c.value, c.pattern) : pValueText(c.value), c.expected)
            << c.value << " with " << (c.pattern ? c.pattern : "the p text");
}

TEST(FormatPicture, HugeValuesKeepEveryDigit) {
    EXPECT_EQ(formatPicture(1e20, ".00"), "100000000000000000000.00");
    EXPECT_EQ(formatPicture(std::numeric_limits<double>::max(), "#0.###").size(), 309u);
}

TEST(CountFromText, LenientLeadingDigits) {
    const struct {
        const char* text;
        std::int64_t count;
    } cases[] = {
        {"", 0},
        {"0", 0},
        {"0012", 12},
        {"9999", 9999},
        {"abc", 0},
        {" 7", 7},
        {"12ab", 12},
        {"-5", 0},
        {"+5", 0},
        {"1.9", 1},
        {"99999999", kMaxCount},
        {"99999999999999999999999", kMaxCount},
        {"100000000", kMaxCount},
    };
    for (const auto& c : cases)
        EXPECT_EQ(countFromText(c.text), c.count) << '"' << c.text << '"';
}

} // namespace
