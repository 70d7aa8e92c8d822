/*
 * Builds the sentences a report prints to state its methods: one list for a table of counts by
 * category, one for raw scores, and one for a comparison of two areas. The notes both lists share
 * (area, rank test, Wald z, DeLong SE, rates) are written once in the anonymous namespace and
 * reused. The rank-test note splices in kExactRankTestCases and kExactRankTestWork, so its wording
 * follows the limits those constants set. The comparison list is chosen by whether the two areas
 * are paired, and it always ends with the interval sentence.
 */
#include "core/report/method_notes.h"

#include "core/stats/analysis_report.h"
#include "core/text/number_text.h"

namespace dalvira::core {
namespace {

// Takes the word for what a case carries ("category" for tables, "score" for raw scores), so one
// sentence serves both lists.
std::string areaNote(const char* unit) {
    return std::string("Area: U / (nN nA), each pair of a normal and an abnormal case counting 1 "
                       "where the abnormal case has the more abnormal ") +
           unit + " and 1/2 on a tie, worked from whole-number counts of pairs.";
}

// The table list appends a sentence tying the main window's z and p to this z; the score list uses
// it bare.
const char* const kWaldZNote =
    "z (Hanley-McNeil SE) is (area - .5) / SE with the Hanley-McNeil SE at the observed area: a "
    "distance from .5 rather than a test, since that SE shrinks as the area nears 1 and would "
    "make small samples look decisive; no p is given for it.";

// A function rather than a constant because the exact-p limits are turned into text when called;
// the work limit is cast to std::int64_t for integerText.
std::string rankTestNote() {
    return "Test of area .5: the Mann-Whitney (Wilcoxon rank-sum) test. Its z is (U - nN nA / 2) "
           "over the root of the null variance corrected for ties, nN nA / 12 ((n + 1) - sum(t^3 "
           "- t) / (n (n - 1))), t the cases sharing a value. Its p is exact for up to " +
           integerText(kExactRankTestCases) +
           " cases, and beyond while the smaller group times nN nA n is at most " +
           integerText(static_cast<std::int64_t>(kExactRankTestWork)) +
           ": the share of all ways of dealing the same values to groups of these sizes whose U "
           "lies at least as far from nN nA / 2 as the observed U, on either side (with ties "
           "this can differ from twice the smaller tail). Otherwise p is two-sided from the "
           "normal curve.";
}

const char* const kDeLongNote =
    "SE (DeLong) from each case's placement values, worked from whole numbers, so an SE of 0 "
    "is exactly 0; where an SE is 0 there is no z and no interval. Wald intervals are area +/- "
    "1.96 SE, cut at 0 and 1; the logit interval is logit(area) +/- 1.96 SE / (area (1 - "
    "area)), turned back, and stays inside 0 and 1.";

const char* const kRatesNote =
    "Sensitivity and specificity with exact (Clopper-Pearson) 95% intervals; likelihood ratios "
    "with 95% intervals by the log method, none where the ratio is 0, infinite or 0 / 0.";

} // namespace

// Order of the table list: area, rank test, Wald z with its main-window sentence, DeLong SE,
// rates, then the rules for the best cut score and the binormal fit, which are the table's own.
std::vector<std::string> tableMethodNotes() {
    return {areaNote("category"),
            rankTestNote(),
            std::string(kWaldZNote) + " The main window's z and p are this z and its normal p.",
            kDeLongNote,
            kRatesNote,
            "Best cut score: the largest Youden J (sensitivity + specificity - 1), compared on "
            "the counts; on a tie the lowest (most lenient) cut score; none where no cut does "
            "better than chance.",
            "Binormal fit: maximum likelihood over the categories holding cases, the SE of Az "
            "by the delta method, and the chi-square test of fit after neighbouring categories "
            "are pooled until every expected count is at least 1. No fit where the likelihood "
            "has no maximum: where no cut score gives both rates between 0 and 1, where no "
            "normal case lies between the lowest and the highest category of the abnormal "
            "cases (b runs to infinity), or no abnormal case between those of the normal cases "
            "(b runs to 0)."};
}

// Unlike the table list, this one places the thresholds rule before the rates, adds the rule for
// fixed sensitivity and specificity levels, and has no binormal fit note.
std::vector<std::string> scoreMethodNotes() {
    return {areaNote("score"),
            rankTestNote(),
            kWaldZNote,
            kDeLongNote,
            "Thresholds: every distinct score, from the most lenient to the strictest; a case "
            "is positive at a score at the threshold or beyond it on the abnormal side.",
            kRatesNote,
            "Best threshold: the largest Youden J (sensitivity + specificity - 1), compared on "
            "the counts; on a tie the most lenient threshold; none where no threshold does "
            "better than chance.",
            "Threshold for a sensitivity of .80, .90 or .95: the strictest threshold whose "
            "sensitivity reaches the level; for a specificity, the most lenient threshold whose "
            "specificity reaches it; not reached where none does."};
}

// Returns two strings: the test that fits the design, paired (DeLong covariance on the same cases)
// or independent (Welch t), then the interval rule.
std::vector<std::string> comparisonMethodNotes(const AreaComparison& c) {
    std::vector<std::string> notes;
    if (c.paired)
        notes.push_back("Two tests read on the same cases, compared by DeLong, DeLong and "
                        "Clarke-Pearson: the difference of the areas over the SE of the "
                        "difference, from each case's placement values under both tests (their "
                        "variances and covariance), read against the normal curve. Only "
                        "complete cases count: a line without a status or without either score "
                        "is left out of both tests.");
    else
        notes.push_back("Two independent samples, tables or scores alike: the difference of the "
                        "areas over the root of the sum of their DeLong variances, read against "
                        "Student's t with Welch-Satterthwaite degrees of freedom.");
    // Pushed on both branches, so every comparison states how its interval is cut at -1 and 1.
    notes.push_back("The 95% interval of the difference is the difference +/- the 97.5% "
                    "quantile times its SE, cut at -1 and 1; there is no test where the SE of "
                    "the difference is 0.");
    return notes;
}

} // namespace dalvira::core
