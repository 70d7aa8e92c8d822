#pragma once

#include <cstdint>

namespace dalvira::core {

// What one table holds: the main window's ten categories, each with a normal and an abnormal
// count field of four digits. A table file, scores grouped into a table and the analysis state
// are held to the same.
inline constexpr int kMostCategories = 10;
inline constexpr std::int64_t kMostCasesPerField = 9999;

} // namespace dalvira::core
