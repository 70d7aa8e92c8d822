/*
 * Builds the report sections for a marker's optional findings: bootstrap intervals, a partial area
 * over a range, and predictive values at a given prevalence. findMarker first computes the
 * findings from threshold counts and a request. It runs the bootstrap only when replicates are
 * asked for, and otherwise works out the partial area alone. addMarkerFindings then turns each
 * finding that is present into a section and inserts it into an analysis section, ahead of that
 * section's methods bullets. predictiveColumns and predictiveCells give matching four-column
 * headers and cells for tables with a row per threshold.
 */
#include "core/report/marker_report.h"

#include "core/report/report_format.h"
#include "core/text/number_text.h"

#include <algorithm>

namespace dalvira::core {
namespace {

std::string rateWithCi(double value, const std::optional<Interval>& ci) {
    return quantityText(value, Quantity::Rate) + "   95% CI " +
           (ci ? readable(*ci) : std::string("not defined"));
}

// ".00##" has no '0' before the point, so there is no leading zero, and it keeps two to four
// decimals, dropping zeros only in the '#' places: 0.9 gives ".90", 0.8125 gives ".8125" and 1
// gives "1.00".
std::string levelText(double level) {
    return formatPicture(level, ".00##");
}

// Inserted before the section's methods, so that people read them last as always.
void addBeforeMethods(Section& s, Item item) {
    // When the section has no methods bullets, find_if returns end and the item is appended.
    const auto methods = std::find_if(s.items.begin(), s.items.end(), [](const Item& i) {
        const auto* b = std::get_if<Bullets>(&i);
        return b && b->kind == Bullets::Kind::Methods;
    });
    s.items.insert(methods, std::move(item));
}

Section bootstrapSection(const BootstrapResult& b) {
    Section s{"bootstrap", "Bootstrap", false, "bootstrap_"};
    s.add(Value{"replicates", "", b.replicates});
    s.add(Value{"seed", "", static_cast<std::int64_t>(b.seed)});
    s.add(Value{"", "Method", b.method});
    // The interval is the value that machine outputs read; people see the rate and its interval as
    // one text.
    s.add(Value{"ci95_area", "Area", b.area.ci, rateWithCi(b.area.estimate, b.area.ci)});
    const auto& se = b.sensitivityAtSpecificity;
    const auto& sp = b.specificityAtSensitivity;
    // The label carries the requested level, and the record pairs that level with the estimate and
    // interval.
    s.add(Value{"sensitivity_at", "Sensitivity at specificity " + levelText(b.specificity),
                Record{Value{"specificity", "", Datum(b.specificity, Quantity::Units)},
                       Value{"sensitivity", "", Datum(se.estimate, Quantity::Rate)},
                       Value{"ci95", "", se.ci}},
                rateWithCi(se.estimate, se.ci)});
    s.add(Value{"specificity_at", "Specificity at sensitivity " + levelText(b.sensitivity),
                Record{Value{"sensitivity", "", Datum(b.sensitivity, Quantity::Units)},
                       Value{"specificity", "", Datum(sp.estimate, Quantity::Rate)},
                       Value{"ci95", "", sp.ci}},
                rateWithCi(sp.estimate, sp.ci)});
    // With a best threshold, its interval bounds are shown in units like the threshold, not as
    // rates.
    std::string best = "none (no threshold does better than chance)";
    if (b.bestThreshold)
        best = quantityText(*b.bestThreshold, Quantity::Units) + "   95% CI " +
               (b.bestThresholdCi ? quantityText(b.bestThresholdCi->low, Quantity::Units) + " to " +
                                        quantityText(b.bestThresholdCi->high, Quantity::Units)
                                  : std::string("not defined"));
    s.add(Value{"ci95_best_threshold", "Best threshold (Youden's J)",
                intervalOr(b.bestThresholdCi, "none"), best});
    return s;
}

Section partialSection(const PartialArea& p) {
    Section s{"partial_area", "Partial area", false, "partial_area_"};
    const bool specificity = p.range.focus == PartialAreaFocus::Specificity;
    s.add(Value{"", "Range", rangeText(p.range)});
    // Only machine outputs get focus, from and to; people read the same range as one text above.
    s.add(Value{"focus", "", specificity ? "specificity" : "sensitivity", {}, kMachines});
    s.add(Value{"from", "", Datum(p.range.low, Quantity::Units), {}, kMachines});
    // The upper end is written as 1 whatever the range, so a range always runs from its low end up
    // to 1.
    s.add(Value{"to", "", Datum(1.0, Quantity::Units), {}, kMachines});
    s.add(Value{"area", "Area over the range", Datum(p.area, Quantity::Rate),
                rateWithCi(p.area, p.ci)});
    s.add(Value{"standardized", "Standardised (McClish)", Datum(p.standardised, Quantity::Rate),
                rateWithCi(p.standardised, p.standardisedCi)});
    s.add(Value{"ci95", "", intervalOr(p.ci, "none")});
    s.add(Value{"ci95_standardized", "", intervalOr(p.standardisedCi, "none")});
    // An empty method name means no interval was computed, shown as "none".
    s.add(Value{"", "Interval", p.method.empty() ? std::string("none") : p.method});
    return s;
}

Section predictiveSection(double prevalence, const std::optional<PredictiveValues>& best,
                          const std::optional<double>& bestThreshold) {
    Section s{"predictive_values", "Predictive values", false, "predictive_values_"};
    s.add(Value{"prevalence", "Prevalence", Datum(prevalence, Quantity::Units)});
    const auto optional = [](const std::optional<double>& v) {
        return numberOr(v, Quantity::Rate, "not defined");
    };
    // JSON gets one nested record; text and CSV get flat values instead, so no format shows the
    // same figures twice.
    if (best && bestThreshold) {
        s.add(Value{"best",
                    "",
                    Record{Value{"threshold", "", Datum(*bestThreshold, Quantity::Units)},
                           Value{"ppv", "", optional(best->ppv)},
                           Value{"ppv_ci95", "", intervalOr(best->ppvCi, "none")},
                           Value{"npv", "", optional(best->npv)},
                           Value{"npv_ci95", "", intervalOr(best->npvCi, "none")}},
                    {},
                    kJson});
        s.add(Value{"best_threshold",
                    "At the best threshold",
                    Datum(*bestThreshold, Quantity::Units),
                    {},
                    kText | kCsv});
        // The combined text with its interval is given only when PPV exists; an undefined PPV
        // keeps just its "not defined" value.
        s.add(Value{"best_ppv", "PPV", optional(best->ppv),
                    best->ppv ? std::optional(rateWithCi(*best->ppv, best->ppvCi)) : std::nullopt,
                    kText | kCsv});
        s.add(Value{"best_ppv_ci95", "", intervalOr(best->ppvCi, "none"), {}, kCsv});
        s.add(Value{"best_npv", "NPV", optional(best->npv),
                    best->npv ? std::optional(rateWithCi(*best->npv, best->npvCi)) : std::nullopt,
                    kText | kCsv});
        s.add(Value{"best_npv_ci95", "", intervalOr(best->npvCi, "none"), {}, kCsv});
    } else {
        // Without both a best result and its threshold, all formats get a single missing value in
        // place of the figures.
        s.add(Value{"best", "At the best threshold", Missing{"none (no best threshold)"}});
    }
    s.add(Value{"method", "Intervals", kPredictiveValuesMethod});
    return s;
}

} // namespace

// options arrives as a copy, so the request's fields override it without touching the caller's. A
// failed bootstrap is the only way to get nullopt. When it runs, the partial area is taken from it
// rather than computed again. With no replicates and no partial area, only the prevalence is
// carried.
std::optional<MarkerFindings> findMarker(const ThresholdCounts& counts,
                                         const MarkerRequest& request, BootstrapOptions options) {
    MarkerFindings findings;
    findings.prevalence = request.prevalence;
    if (request.replicates > 0) {
        options.replicates = request.replicates;
        options.seed = request.seed;
        if (request.specificity) options.specificity = *request.specificity;
        if (request.sensitivity) options.sensitivity = *request.sensitivity;
        options.partialArea = request.partialArea;
        findings.bootstrap = bootstrap(counts, options);
        if (!findings.bootstrap) return std::nullopt;
        findings.partialArea = findings.bootstrap->partialArea;
    } else if (request.partialArea) {
        findings.partialArea = partialArea(counts.normal, counts.abnormal, *request.partialArea);
    }
    return findings;
}

void addMarkerFindings(Section& analysis, const MarkerFindings& findings,
                       const std::optional<PredictiveValues>& best,
                       const std::optional<double>& bestThreshold) {
    // Each section goes just before the methods bullets, so they end up in this order: bootstrap,
    // partial area, predictive values, then methods.
    if (findings.bootstrap) addBeforeMethods(analysis, bootstrapSection(*findings.bootstrap));
    if (findings.partialArea) addBeforeMethods(analysis, partialSection(*findings.partialArea));
    if (findings.prevalence)
        addBeforeMethods(analysis, predictiveSection(*findings.prevalence, best, bestThreshold));
}

std::vector<Column> predictiveColumns() {
    return {
        {"ppv", "PPV"}, {"ppv_ci95", "95% CI", true}, {"npv", "NPV"}, {"npv_ci95", "95% CI", true}};
}

// When predictiveValues gives nothing, four placeholder cells keep the row as wide as
// predictiveColumns.
Row predictiveCells(const Accuracy& accuracy, double prevalence) {
    const std::optional<PredictiveValues> v = predictiveValues(accuracy, prevalence);
    const auto number = [](const std::optional<double>& x) {
        return Cell{numberOr(x, Quantity::Rate, "not defined")};
    };
    if (!v)
        return {number({}), Cell{intervalOr({}, "none")}, number({}), Cell{intervalOr({}, "none")}};
    return {number(v->ppv), Cell{intervalOr(v->ppvCi, "none")}, number(v->npv),
            Cell{intervalOr(v->npvCi, "none")}};
}

} // namespace dalvira::core
