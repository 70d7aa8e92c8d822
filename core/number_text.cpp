#include "number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace dalvira::core {
namespace {

struct Picture {
    int minIntegerDigits = 0; // '0' positions before the point
    std::string decimals;     // the pattern's characters after the point
};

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

// Digits of |value| rounded half away from zero to `decimals` places, without the point.
// to_chars rounds correctly from the exact binary value but sends exact ties to even, so a
// true tie (0.125 to two places) is first nudged one step away from zero. fma tells a true tie
// exactly, since it rounds x * 10^d - (k + 1/2) only once.
std::string roundedDigits(double magnitude, int decimals) {
    constexpr double kPowersOfTen[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    constexpr double kExactIntegers = 4503599627370496.0; // 2^52
    if (decimals < static_cast<int>(std::size(kPowersOfTen))) {
        const double scale = kPowersOfTen[decimals];
        const double whole = std::floor(magnitude * scale);
        if (whole < kExactIntegers && std::fma(magnitude, scale, -(whole + 0.5)) == 0)
            magnitude = std::nextafter(magnitude, HUGE_VAL);
    }
    std::array<char, 400> buffer; // the largest double has 309 integer digits
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                            std::chars_format::fixed, decimals);
    if (error != std::errc()) return std::string(static_cast<std::size_t>(decimals) + 1, '0');
    std::string digits(buffer.data(), end);
    if (const auto point = digits.find('.'); point != std::string::npos) digits.erase(point, 1);
    return digits;
}

} // namespace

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

    while (!fraction.empty() && fraction.back() == '0' &&
           picture.decimals[fraction.size() - 1] == '#')
        fraction.pop_back();

    std::string text = integer;
    if (!fraction.empty()) text += "." + fraction;
    if (text.empty()) text = "0";

    const bool isZero = digits.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !isZero) text.insert(0, "-");
    return text;
}

std::string pValueText(double p) {
    if (!(p >= 0.0001)) return "<.0001";
    return formatPicture(std::fmin(p, 0.9999), ".0000");
}

std::string integerText(std::int64_t value) {
    return std::to_string(value);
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

} // namespace dalvira::core
