#include "analysis_report.h"

#include "roc_statistics.h"

#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/normal.hpp>

#include <algorithm>
#include <cmath>

namespace dalvira::core {
namespace {

constexpr double kAlpha = 0.05;

double z975() {
    static const double z =
        boost::math::quantile(boost::math::normal_distribution<double>(), 1 - kAlpha / 2);
    return z;
}

Ratio ratio(double numerator, double denominator) {
    if (denominator > 0) return {Ratio::Kind::Finite, numerator / denominator};
    return {numerator > 0 ? Ratio::Kind::Infinite : Ratio::Kind::Undefined, 0.0};
}

// The rows and the cut score with the largest Youden J, compared exactly on the counts so that
// equal J found by different fractions still count as a tie.
std::vector<CutScoreRow> cutScoreTable(const std::vector<std::int64_t>& normal,
                                       const std::vector<std::int64_t>& abnormal, int& best) {
    std::int64_t nN = 0, nA = 0;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        nN += normal[k];
        nA += abnormal[k];
    }
    std::vector<CutScoreRow> rows;
    std::int64_t normalBelow = 0, abnormalBelow = 0;
    std::int64_t bestKey = -1;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        const std::int64_t truePositive = nA - abnormalBelow;
        CutScoreRow row;
        row.cut = static_cast<int>(k) + 1;
        row.sensitivity = static_cast<double>(truePositive) / static_cast<double>(nA);
        row.sensitivityCi = clopperPearson(truePositive, nA);
        row.specificity = static_cast<double>(normalBelow) / static_cast<double>(nN);
        row.specificityCi = clopperPearson(normalBelow, nN);
        row.lrPositive = ratio(row.sensitivity, 1 - row.specificity);
        row.lrNegative = ratio(1 - row.sensitivity, row.specificity);
        row.youden = row.sensitivity + row.specificity - 1;
        rows.push_back(row);
        const std::int64_t key = truePositive * nN + normalBelow * nA; // J scaled by nN nA
        if (key > bestKey) {
            bestKey = key;
            best = row.cut;
        }
        normalBelow += normal[k];
        abnormalBelow += abnormal[k];
    }
    return rows;
}

} // namespace

std::optional<Interval> wald95(double estimate, double se) {
    if (!(se > 0) || !std::isfinite(se)) return std::nullopt;
    const double half = z975() * se;
    return Interval{std::clamp(estimate - half, 0.0, 1.0), std::clamp(estimate + half, 0.0, 1.0)};
}

Interval clopperPearson(std::int64_t successes, std::int64_t trials) {
    const double x = static_cast<double>(successes), n = static_cast<double>(trials);
    Interval ci{0.0, 1.0};
    if (successes > 0)
        ci.low =
            boost::math::quantile(boost::math::beta_distribution<double>(x, n - x + 1), kAlpha / 2);
    if (successes < trials)
        ci.high = boost::math::quantile(boost::math::beta_distribution<double>(x + 1, n - x),
                                        1 - kAlpha / 2);
    return ci;
}

// DeLong et al. (1988) from grouped counts: each case's placement value is the share of the
// other group it outranks, ties counting one half, and the variance of the area is the sum of
// the two groups' placement variances over their sizes. NaN with fewer than two cases a group.
double deLongSe(const std::vector<std::int64_t>& normal,
                const std::vector<std::int64_t>& abnormal) {
    double nN = 0, nA = 0;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        nN += static_cast<double>(normal[k]);
        nA += static_cast<double>(abnormal[k]);
    }
    if (nN < 2 || nA < 2) return std::numeric_limits<double>::quiet_NaN();
    // Placement of an abnormal case in category k among the normals, and of a normal case
    // among the abnormals (the share rated above it).
    std::vector<double> v10(normal.size()), v01(normal.size());
    double normalBelow = 0, abnormalAbove = nA;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        abnormalAbove -= static_cast<double>(abnormal[k]);
        v10[k] = (normalBelow + 0.5 * static_cast<double>(normal[k])) / nN;
        v01[k] = (abnormalAbove + 0.5 * static_cast<double>(abnormal[k])) / nA;
        normalBelow += static_cast<double>(normal[k]);
    }
    double area = 0;
    for (std::size_t k = 0; k < normal.size(); ++k)
        area += static_cast<double>(abnormal[k]) * v10[k] / nA;
    double s10 = 0, s01 = 0;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        s10 += static_cast<double>(abnormal[k]) * (v10[k] - area) * (v10[k] - area);
        s01 += static_cast<double>(normal[k]) * (v01[k] - area) * (v01[k] - area);
    }
    s10 /= nA - 1;
    s01 /= nN - 1;
    return std::sqrt(s10 / nA + s01 / nN);
}

AnalysisReport buildReport(const AnalysisState& state, std::string title) {
    AnalysisReport report;
    report.title = std::move(title);
    for (int n = 1; n <= state.nc; ++n) {
        report.normal.push_back(state.roc[1][n]);
        report.abnormal.push_back(state.roc[2][n]);
    }
    report.area = state.area;
    report.seHanleyMcNeil = state.se;
    report.ciHanleyMcNeil = wald95(state.area, state.se);
    if (state.se > 0) {
        // The same z and p as the main window shows.
        report.z = std::fabs((state.area - 0.5) / state.se);
        report.p = twoTailedP(*report.z);
    }
    const double deLong = deLongSe(report.normal, report.abnormal);
    if (!std::isnan(deLong)) {
        report.seDeLong = deLong;
        report.ciDeLong = wald95(state.area, deLong);
    }

    report.cutScores = cutScoreTable(report.normal, report.abnormal, report.bestCutYouden);

    report.binormal = fitBinormal(report.normal, report.abnormal);
    if (report.binormal.fit)
        report.ciAz = wald95(report.binormal.fit->az, report.binormal.fit->seAz);
    return report;
}

} // namespace dalvira::core
