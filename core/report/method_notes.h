#pragma once

// The rules each part of a report follows, stated in the report itself: which SE stands behind
// each z, how the exact p is two-sided, how thresholds are chosen and ties broken.

#include "core/stats/roc_comparison.h"

#include <string>
#include <vector>

namespace dalvira::core {

// The report of a table of counts by category.
std::vector<std::string> tableMethodNotes();
// The analysis of raw scores, ungrouped.
std::vector<std::string> scoreMethodNotes();
// A comparison of two areas, paired or not.
std::vector<std::string> comparisonMethodNotes(const AreaComparison& comparison);

} // namespace dalvira::core
