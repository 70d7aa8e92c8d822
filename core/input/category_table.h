#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dalvira::core {

// The one shape of a ratings table, wherever it comes from (typed, read from a file, grouped
// from raw scores) and whatever reads it: counts by category, category 1 (the most normal)
// first, with a title and, when the cases were grouped from raw scores, the scores each
// category spans.
struct CategoryTable {
    std::string title;
    std::vector<std::int64_t> normal;
    std::vector<std::int64_t> abnormal;
    // One pair per category, or none at all: the lowest and highest score the category holds.
    std::vector<double> from = {};
    std::vector<double> to = {};

    std::size_t categories() const { return normal.size(); }
    bool hasRanges() const { return !from.empty(); }
    std::int64_t normalCases() const;
    std::int64_t abnormalCases() const;

    bool operator==(const CategoryTable&) const = default;
};

inline std::int64_t CategoryTable::normalCases() const {
    std::int64_t sum = 0;
    for (const std::int64_t n : normal)
        sum += n;
    return sum;
}

inline std::int64_t CategoryTable::abnormalCases() const {
    std::int64_t sum = 0;
    for (const std::int64_t n : abnormal)
        sum += n;
    return sum;
}

} // namespace dalvira::core
