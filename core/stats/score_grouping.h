#pragma once

#include "core/input/category_table.h"
#include "core/input/limits.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dalvira::core {

inline constexpr int kFewestGroups = 5;

// How many different scores the cases hold.
int distinctScores(const std::vector<double>& normal, const std::vector<double>& abnormal);

// The cases as a table with the scores each category spans, untitled, category 1 (most normal)
// first. Ten or fewer distinct scores give one
// category per score; more are grouped into `groups` categories (held to 5..10) with the
// boundaries between distinct scores, so tied scores always share a category, and the sizes as
// near equal as that allows (the least sum of squared sizes). When lower scores are the more
// abnormal, category 1 holds the highest scores.
CategoryTable groupScores(const std::vector<double>& normal, const std::vector<double>& abnormal,
                          int groups, bool higherIsAbnormal = true);

// The number of categories offered first: the most that keeps every category holding cases.
int defaultGroupCount(const std::vector<double>& normal, const std::vector<double>& abnormal);

// The area under the ROC curve of the ungrouped scores: the share of (normal, abnormal) pairs
// in which the abnormal case scores more abnormal, ties counting one half. None without cases
// in both groups.
std::optional<double> mannWhitneyArea(const std::vector<double>& normal,
                                      const std::vector<double>& abnormal,
                                      bool higherIsAbnormal = true);

// 1-based numbers of the categories holding more normal or more abnormal cases than a count
// field can hold.
std::vector<int> overfullCategories(const CategoryTable& table);

// More cases of one group than this cannot be grouped into the ten count fields, however they
// are cut.
inline constexpr std::int64_t kMostCasesOfAGroup =
    std::int64_t{kMostCategories} * kMostCasesPerField;
// No group holds more cases than the ten count fields can.
bool mayFitTable(const std::vector<double>& normal, const std::vector<double>& abnormal);

// One score column's cases grouped into a table of the ten count fields, or why they make none.
struct ScoreTable {
    CategoryTable grouped;     // titled, with the score ranges; no categories when not grouped
    bool tooMany = false;      // more cases of a group than ten fields hold
    std::vector<int> overfull; // categories holding more than a count field can
    std::string note;          // why there is no table: "no grouped table: ..."

    // The grouped table, when it fits the count fields.
    const CategoryTable* table() const { return note.empty() ? &grouped : nullptr; }
};

// The cases in `groups` categories, or with none given (0) in the default count, when no group
// is too large for that. A count given is tried whatever the groups' sizes, so that the
// categories it overfills can be named.
ScoreTable scoreTable(const std::vector<double>& normal, const std::vector<double>& abnormal,
                      bool higherIsAbnormal, int groups, const std::string& title);

// The title of a table grouped from the file at `path`: its name without folder or extension;
// none for standard input ("-").
std::string groupedTableTitle(const std::string& path);

} // namespace dalvira::core
