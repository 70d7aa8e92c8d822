#pragma once

#include <string>
#include <vector>

namespace dalvira::core {

// A pointwise 95% band about a ROC curve: at each false-positive rate, in increasing order, the
// lowest and the highest true-positive rate it allows, and how it was found, in words. Empty
// where there is none, and a plot then shows none.
struct CurveBand {
    std::vector<double> fpr, low, high;
    std::string method;
    bool empty() const { return fpr.empty(); }
};

} // namespace dalvira::core
