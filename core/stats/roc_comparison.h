#pragma once

#include "core/stats/analysis_report.h"
#include "core/stats/score_analysis.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dalvira::core {

// One test's area and DeLong's SE of it (none with a single case in a group), and the number
// of cases it was read on where the comparison should allow for the sample's size.
struct AreaEstimate {
    double area = 0.0;
    std::optional<double> seDeLong;
    std::optional<std::int64_t> cases;
    // The groups' sizes, for the warnings; 0 where not known.
    std::int64_t nNormal = 0;
    std::int64_t nAbnormal = 0;
};

// Raw scores carry their number of cases: two sets of them are compared on Student's t.
AreaEstimate areaEstimate(const ScoreAnalysis& analysis);
// A grouped table is compared on the normal distribution, as published comparisons of tables
// are.
AreaEstimate areaEstimate(const AnalysisReport& report);

// The test of the difference between two areas, first less second.
struct AreaComparison {
    bool paired = false;
    std::array<AreaEstimate, 2> tests;
    std::array<std::optional<Interval>, 2> ci; // DeLong Wald 95%, none where the SE is 0 or none
    std::optional<double> covariance;          // paired only
    std::optional<double> correlation;         // paired only, none where an SE is 0
    double difference = 0.0;
    std::optional<double> seDifference;   // none where an SE is not defined
    std::optional<Interval> ciDifference; // 95%, held to [-1, 1]; none where the SE is 0
    bool ciDifferenceCut = false;         // it ran past -1 or 1
    std::optional<double> z;              // none where the SE of the difference is 0 or none
    std::optional<double> p;              // two-tailed
    // Unpaired with both sizes known: the degrees of freedom of the t that `z` is read against
    // (Welch-Satterthwaite, from the two variances and the cases); none where it is normal.
    std::optional<double> degreesOfFreedom;
    // Sentences on what limits the numbers above, as the single reports give them; empty when
    // nothing does.
    std::vector<std::string> warnings;
};

// Two tests read on the same cases: `normal[i]` of the first and of the second are the same
// case, and so are `abnormal[i]`. Each column gives its own direction.
struct ScoreColumn {
    const std::vector<double>& normal;
    const std::vector<double>& abnormal;
    bool higherIsAbnormal = true;
};

// DeLong, DeLong and Clarke-Pearson's test for two correlated areas, from each case's placement
// values under both tests, in O(n log n). None unless both groups hold a case; throws
// std::invalid_argument where the columns do not hold the same number of cases.
std::optional<AreaComparison> comparePaired(const ScoreColumn& first, const ScoreColumn& second);

// Two columns of scores read from the same cases, compared, beside each one's own analysis.
struct PairedScores {
    AreaComparison comparison;
    ScoreAnalysis first;
    ScoreAnalysis second;
};
// None unless both groups hold a case; throws as comparePaired does.
std::optional<PairedScores> comparePairedScores(const ScoreColumn& first,
                                                const ScoreColumn& second);

// Two areas from independent samples (two tables, two sets of scores): the difference over the
// root of the summed variances, read against the normal distribution, or against Student's t
// where both estimates give their number of cases.
AreaComparison compareIndependent(const AreaEstimate& first, const AreaEstimate& second);

} // namespace dalvira::core
