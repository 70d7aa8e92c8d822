#pragma once

// What a paper on one marker reports beside the area: bootstrap intervals, a partial area and
// predictive values, as sections of the report of a table or of raw scores.

#include "core/report/report_document.h"
#include "core/stats/bootstrap.h"
#include "core/stats/partial_area.h"
#include "core/stats/predictive_values.h"

#include <optional>
#include <vector>

namespace dalvira::core {

// What was asked for beside the analysis; each part only when it was.
struct MarkerRequest {
    int replicates = 0; // bootstrap replicates; 0 for no bootstrap
    std::uint64_t seed = kBootstrapSeed;
    std::optional<double> specificity; // the sensitivity read where the specificity is this
    std::optional<double> sensitivity; // and the specificity where the sensitivity is this
    std::optional<PartialAreaRange> partialArea;
    std::optional<double> prevalence;
    bool any() const { return replicates > 0 || partialArea || prevalence; }
};

struct MarkerFindings {
    std::optional<BootstrapResult> bootstrap;
    std::optional<PartialArea> partialArea; // with the bootstrap's interval when one ran
    std::optional<double> prevalence;
};

// The findings for the cases counted by threshold; `options` carries progress and Cancel. None
// only when a bootstrap was asked for and cancelled.
std::optional<MarkerFindings> findMarker(const ThresholdCounts& counts,
                                         const MarkerRequest& request,
                                         BootstrapOptions options = {});

// The findings as sections of the analysis's own section, before its methods: "bootstrap",
// "partial_area" and "predictive_values" (at the best threshold, `best`, when there is one).
void addMarkerFindings(Section& analysis, const MarkerFindings& findings,
                       const std::optional<PredictiveValues>& best,
                       const std::optional<double>& bestThreshold);

// The columns and cells the predictive values add to every row of a threshold table.
std::vector<Column> predictiveColumns();
Row predictiveCells(const Accuracy& accuracy, double prevalence);

} // namespace dalvira::core
