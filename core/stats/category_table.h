#pragma once

#include <cstdint>
#include <vector>

namespace dalvira::core {

// Counts of one table by category, category 0 the most normal.
struct CategoryCounts {
    std::vector<std::int64_t> normal;
    std::vector<std::int64_t> abnormal;
};

// Fewer categories from the same cases: the two neighbouring categories with the fewest cases
// between them are merged, the lower pair on a tie, until `categories` remain. A table already
// that small is returned as it is.
CategoryCounts mergeCategories(CategoryCounts counts, std::size_t categories);

// The trapezoidal (Hanley-McNeil) area of a table of at most ten categories, as Calculate
// finds it; 0 when either group is empty.
double trapezoidalArea(const CategoryCounts& counts);

} // namespace dalvira::core
