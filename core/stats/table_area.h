#pragma once

#include "core/input/category_table.h"

#include <cstddef>
#include <optional>

namespace dalvira::core {

// Fewer categories from the same cases: the two neighbouring categories with the fewest cases
// between them are merged, the lower pair on a tie, until `categories` remain; the merged
// category spans both score ranges. A table already that small is returned as it is.
CategoryTable mergeCategories(CategoryTable table, std::size_t categories);

// The trapezoidal (Hanley-McNeil) area of a table, as Calculate finds it. None when the table
// has more categories than the count fields or lacks a group.
std::optional<double> trapezoidalArea(const CategoryTable& table);

} // namespace dalvira::core
