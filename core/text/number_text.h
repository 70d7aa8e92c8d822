#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dalvira::core {

// Formats a number through a picture pattern: '#' is a digit that may stay empty, '0' a digit
// that is always shown, '.' the decimal point. The value is rounded half away from zero to the
// pattern's decimals, judged on its exact binary value.
//
// Choices where the pattern alone does not decide:
// - integer digits are never dropped: 1 with ".####" reads "1", 12.5 with ".00" reads "12.50";
// - trailing zeros in '#' decimals go, and a point with no decimals after it goes too:
//   0.75 with ".####" reads ".75", 0 with "#0.###" reads "0";
// - a value that would leave nothing to read (0 with ".####") reads "0";
// - infinities read "Inf" (with a sign when negative), not-a-number reads "NaN".
std::string formatPicture(double value, std::string_view pattern);

// A pattern read once: `constexpr Picture fourDecimals = parsePicture(".####");` reads it
// at compile time.
struct Picture {
    int minIntegerDigits = 0;       // '0' positions before the point
    int decimals = 0;               // digit positions after the point
    std::uint64_t optionalMask = 0; // bit i set: decimal i (from 0) is a '#' that may go
};

constexpr Picture parsePicture(std::string_view pattern) {
    Picture picture;
    const auto point = pattern.find('.');
    for (char c : pattern.substr(0, point))
        if (c == '0') ++picture.minIntegerDigits;
    if (point != std::string_view::npos)
        for (char c : pattern.substr(point + 1))
            if (c == '0' || c == '#') {
                if (c == '#' && picture.decimals < 64)
                    picture.optionalMask |= std::uint64_t{1} << picture.decimals;
                ++picture.decimals;
            }
    return picture;
}

// The same text for a pattern already read; patterns of more than 64 decimals need the form
// above.
std::string formatPicture(double value, const Picture& picture);

// A two-tailed p as the results show it, with four decimals. A p below .0001 reads "<.0001"
// (never ".0000", nor ".0001", which would claim a value it is not), and a p that four
// decimals would round up to 1 reads ".9999", as an exact 1 does.
std::string pValueText(double p);
// A p as the reports give it, the computed value: one that rounds to 1 reads 1.0000, one below
// .0001 "< .0001" (the main window's field keeps the look above).
std::string reportPText(double p);

// Plain decimal text of an integer, as counts and totals are shown.
std::string integerText(std::int64_t value);

// A count field's text as a count: the leading decimal digits after any blanks, leniently; text
// that does not begin with a digit counts 0, "0012" counts 12. Counts saturate at kMaxCount so
// that no table of ten categories can overflow the 64-bit totals and their products.
inline constexpr std::int64_t kMaxCount = 99'999'999;
std::int64_t countFromText(std::string_view text);

// The shortest text that reads back as exactly `value`.
std::string fullPrecision(double value);

} // namespace dalvira::core
