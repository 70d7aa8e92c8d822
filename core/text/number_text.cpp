#include "core/text/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace dalvira::core {
namespace {

// Room for the largest double's 309 integer digits and a long run of decimals.
using DigitBuffer = std::array<char, 400>;
constexpr std::size_t kNoRoom = 0; // the digits would not fit: the text shows zeros

// Where roundedDigits left the digits in its buffer; a size of 0 means they would not fit.
struct Digits {
    const char* data;
    std::size_t size;
};

// Digits of |value| rounded half away from zero to `decimals` places, without the point and
// at least decimals + 1 of them.
//
// Up to eight decimals and 4e15 after scaling, the rounded integer is found directly: a first
// guess from the scaled product is checked against the halfway points with fma, which rounds
// x * 10^d - (k +- 1/2) only once and so tells their order exactly, ties included.
// Elsewhere to_chars rounds correctly from the exact binary value but sends exact ties to even,
// so a true tie is first nudged one step away from zero.
Digits roundedDigits(double magnitude, int decimals, DigitBuffer& buffer) {
    constexpr double kPowersOfTen[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    constexpr double kExactIntegers = 4503599627370496.0; // 2^52
    constexpr double kDirectLimit = 4e15;                 // k + 1/2 stays exact below 2^52
    if (decimals < static_cast<int>(std::size(kPowersOfTen))) {
        const double scale = kPowersOfTen[decimals];
        const double product = magnitude * scale;
        if (product < kDirectLimit) {
            double k = std::floor(product + 0.5);
            if (std::fma(magnitude, scale, -(k - 0.5)) < 0)
                k -= 1;
            else if (std::fma(magnitude, scale, -(k + 0.5)) >= 0)
                k += 1;
            // Written after room for the leading zeros, which then go in front in place.
            char* const end = buffer.data() + buffer.size();
            char* first = buffer.data() + decimals + 1;
            const char* last = std::to_chars(first, end, static_cast<std::uint64_t>(k)).ptr;
            while (last - first < decimals + 1)
                *--first = '0';
            return {first, static_cast<std::size_t>(last - first)};
        }
        const double whole = std::floor(product);
        if (whole < kExactIntegers && std::fma(magnitude, scale, -(whole + 0.5)) == 0)
            magnitude = std::nextafter(magnitude, HUGE_VAL);
    }
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                            std::chars_format::fixed, decimals);
    if (error != std::errc()) return {buffer.data(), kNoRoom};
    auto length = static_cast<std::size_t>(end - buffer.data());
    if (char* point = static_cast<char*>(std::memchr(buffer.data(), '.', length))) {
        std::memmove(point, point + 1, static_cast<std::size_t>(end - point - 1));
        --length;
    }
    return {buffer.data(), length};
}

// The text from the rounded digits: integer digits without leading zeros but at least
// `minIntegerDigits` of them, then the decimals less the trailing zeros the pattern lets go.
template <class Optional>
std::string compose(double value, int minIntegerDigits, int decimals, Optional optional) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";

    DigitBuffer buffer;
    auto [digits, length] = roundedDigits(std::fabs(value), decimals, buffer);
    std::string zeros;
    if (length == kNoRoom) {
        length = static_cast<std::size_t>(decimals) + 1;
        zeros.assign(length, '0');
        digits = zeros.data();
    }
    const std::size_t integerLength = length - static_cast<std::size_t>(decimals);

    std::size_t firstNonZero = 0;
    while (firstNonZero < length && digits[firstNonZero] == '0')
        ++firstNonZero;
    const bool isZero = firstNonZero == length;

    std::size_t kept = static_cast<std::size_t>(decimals);
    while (kept > 0 && digits[integerLength + kept - 1] == '0' && optional(kept - 1))
        --kept;

    const std::size_t shown = firstNonZero < integerLength ? integerLength - firstNonZero : 0;
    const std::size_t leadingZeros =
        shown < static_cast<std::size_t>(minIntegerDigits) ? minIntegerDigits - shown : 0;
    const bool negative = value < 0 && !isZero;
    const std::size_t size = negative + leadingZeros + shown + (kept > 0 ? kept + 1 : 0);
    if (size == 0) return "0";
    // Short texts, which are all the windows show, are put together on the stack and copied
    // into the string once.
    std::array<char, 64> small;
    std::string large;
    char* const text = size <= small.size() ? small.data() : (large.resize(size), large.data());
    char* out = text;
    if (negative) *out++ = '-';
    out = std::fill_n(out, leadingZeros, '0');
    out = std::copy_n(digits + integerLength - shown, shown, out);
    if (kept > 0) {
        *out++ = '.';
        std::copy_n(digits + integerLength, kept, out);
    }
    return large.empty() ? std::string(text, size) : large;
}

} // namespace

std::string formatPicture(double value, std::string_view pattern) {
    const Picture picture = parsePicture(pattern);
    if (picture.decimals <= 64) return formatPicture(value, picture);
    // Long patterns: which decimals are optional is read from the pattern itself.
    std::string marks;
    if (const auto point = pattern.find('.'); point != std::string_view::npos)
        for (char c : pattern.substr(point + 1))
            if (c == '0' || c == '#') marks += c;
    return compose(value, picture.minIntegerDigits, picture.decimals,
                   [&marks](std::size_t i) { return marks[i] == '#'; });
}

std::string formatPicture(double value, const Picture& picture) {
    return compose(value, picture.minIntegerDigits, picture.decimals, [&picture](std::size_t i) {
        return i < 64 && (picture.optionalMask >> i & 1) != 0;
    });
}

namespace {
constexpr Picture kFourDecimals = parsePicture(".0000");
}

std::string pValueText(double p) {
    if (!(p >= 0.0001)) return "<.0001";
    return formatPicture(std::fmin(p, 0.9999), kFourDecimals);
}

std::string reportPText(double p) {
    return p < 0.0001 ? "< .0001" : formatPicture(p, kFourDecimals);
}

std::string integerText(std::int64_t value) {
    std::array<char, 24> buffer;
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    return std::string(buffer.data(), end);
}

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

std::string fullPrecision(double value) {
    std::array<char, 64> buffer;
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return error == std::errc() ? std::string(buffer.data(), end) : std::string("nan");
}

} // namespace dalvira::core
