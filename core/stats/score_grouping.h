#pragma once

#include "core/input/limits.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace dalvira::core {

// One category of a grouped table: the scores it spans and the cases that fell in it.
struct ScoreCategory {
    double lowest = 0;
    double highest = 0;
    std::int64_t normal = 0;
    std::int64_t abnormal = 0;
};

inline constexpr int kFewestGroups = 5;

// How many different scores the cases hold.
int distinctScores(const std::vector<double>& normal, const std::vector<double>& abnormal);

// The cases as a table, category 1 (most normal) first. Ten or fewer distinct scores give one
// category per score; more are grouped into `groups` categories (held to 5..10) with the
// boundaries between distinct scores, so tied scores always share a category, and the sizes as
// near equal as that allows (the least sum of squared sizes). When lower scores are the more
// abnormal, category 1 holds the highest scores.
std::vector<ScoreCategory> groupScores(const std::vector<double>& normal,
                                       const std::vector<double>& abnormal, int groups,
                                       bool higherIsAbnormal = true);

// The number of categories offered first: the most that keeps every category holding cases.
int defaultGroupCount(const std::vector<double>& normal, const std::vector<double>& abnormal);

// The area under the ROC curve of the ungrouped scores: the share of (normal, abnormal) pairs
// in which the abnormal case scores more abnormal, ties counting one half. None without cases
// in both groups.
std::optional<double> mannWhitneyArea(const std::vector<double>& normal,
                                      const std::vector<double>& abnormal,
                                      bool higherIsAbnormal = true);

// The area the grouped table gives, computed as Calculate does. None when the table does not
// fit the ten categories or lacks a group.
std::optional<double> groupedArea(const std::vector<ScoreCategory>& categories);

// 1-based numbers of the categories holding more normal or more abnormal cases than a count
// field can hold.
std::vector<int> overfullCategories(const std::vector<ScoreCategory>& categories);

} // namespace dalvira::core
