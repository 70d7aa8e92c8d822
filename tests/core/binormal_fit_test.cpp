#include "core/stats/binormal_fit.h"
#include "core/stats/table_area.h"
#include "support/worked_examples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>

using namespace dalvira::core;

namespace {

using Counts = std::vector<std::int64_t>;

struct PublishedFit {
    const char* source;
    std::vector<std::int64_t> normal, abnormal;
    double a, b, az, seAz; // NaN where the source gives none
};

// Maximum-likelihood fits of the binormal model published for rating data.
const PublishedFit kPublished[] = {
    {"Dorfman and Alf style five-category example",
     {30, 19, 8, 2, 1},
     {5, 6, 5, 12, 22},
     1.3205,
     0.6075,
     0.8705,
     0.0379},
    {"Hanley and McNeil (1982) CT ratings, the second worked example",
     dalvira::test::numbers(dalvira::test::secondExample().normal),
     dalvira::test::numbers(dalvira::test::secondExample().abnormal), NAN, NAN, 0.9113, NAN},
};

TEST(BinormalFit, ReproducesPublishedFits) {
    for (const auto& p : kPublished) {
        SCOPED_TRACE(p.source);
        const BinormalResult result = fitBinormal(p.normal, p.abnormal);
        ASSERT_TRUE(result.fit) << result.error;
        if (!std::isnan(p.a)) {
            EXPECT_NEAR(result.fit->a, p.a, 0.00005);
        }
        if (!std::isnan(p.b)) {
            EXPECT_NEAR(result.fit->b, p.b, 0.00005);
        }
        EXPECT_NEAR(result.fit->az, p.az, 0.00005);
        if (!std::isnan(p.seAz)) {
            EXPECT_NEAR(result.fit->seAz, p.seAz, 0.00005);
        }
        for (std::size_t k = 1; k < result.fit->thresholds.size(); ++k)
            EXPECT_GT(result.fit->thresholds[k], result.fit->thresholds[k - 1]);
    }
}

// An independent fitter: the same model written with the abnormal group as N(mu, sigma^2)
// (so a = mu / sigma, b = 1 / sigma), Newton's method on the full likelihood with its analytic
// Hessian, damped Levenberg-style from a plain start until the step vanishes.
using Vec = std::vector<double>;
using Mat = std::vector<Vec>;

struct ReferenceModel {
    Vec n, s; // the categories holding cases

    ReferenceModel(const Counts& normalCounts, const Counts& abnormalCounts) {
        for (std::size_t k = 0; k < normalCounts.size(); ++k)
            if (normalCounts[k] + abnormalCounts[k] > 0) {
                n.push_back(static_cast<double>(normalCounts[k]));
                s.push_back(static_cast<double>(abnormalCounts[k]));
            }
    }
    std::size_t categories() const { return n.size(); }
    std::size_t dim() const { return n.size() + 1; } // mu, sigma, K - 1 thresholds

    static double phi(double u) { return std::exp(-u * u / 2) / std::sqrt(2 * std::numbers::pi); }
    static double Phi(double u) { return 0.5 * std::erfc(-u / std::numbers::sqrt2); }

    // Log-likelihood, gradient and Hessian at theta.
    double evaluate(const Vec& th, Vec* g, Mat* h) const {
        const std::size_t K = n.size(), d = dim();
        double ll = 0;
        if (g) *g = Vec(d, 0.0);
        if (h) *h = Mat(d, Vec(d, 0.0));
        const double mu = th[0], sigma = th[1];
        Vec dP(d), du(d);
        Mat d2P(d, Vec(d)), d2u(d, Vec(d));
        const auto clear = [](Vec& v, Mat& m) {
            std::fill(v.begin(), v.end(), 0.0);
            for (Vec& row : m)
                std::fill(row.begin(), row.end(), 0.0);
        };
        for (std::size_t k = 0; k < K; ++k)
            for (int group = 0; group < 2; ++group) {
                const double count = group ? s[k] : n[k];
                if (count == 0) continue;
                double P = 0;
                clear(dP, d2P);
                for (int side = 0; side < 2; ++side) { // upper edge +, lower edge -
                    const std::size_t edge = k + 1 - static_cast<std::size_t>(side);
                    const double sign = side ? -1.0 : 1.0;
                    if (edge == 0) continue;
                    if (edge == K) {
                        P += sign;
                        continue;
                    }
                    const std::size_t ti = edge + 1;
                    const double t = th[ti];
                    clear(du, d2u);
                    double u = t;
                    if (group == 0) {
                        du[ti] = 1;
                    } else {
                        u = (t - mu) / sigma;
                        du[0] = -1 / sigma;
                        du[1] = -u / sigma;
                        du[ti] = 1 / sigma;
                        d2u[0][1] = d2u[1][0] = 1 / (sigma * sigma);
                        d2u[1][1] = 2 * u / (sigma * sigma);
                        d2u[1][ti] = d2u[ti][1] = -1 / (sigma * sigma);
                    }
                    P += sign * Phi(u);
                    for (std::size_t i = 0; i < d; ++i) {
                        dP[i] += sign * phi(u) * du[i];
                        for (std::size_t j = 0; j < d; ++j)
                            d2P[i][j] += sign * phi(u) * (d2u[i][j] - u * du[i] * du[j]);
                    }
                }
                if (!(P > 0)) return -HUGE_VAL;
                ll += count * std::log(P);
                for (std::size_t i = 0; g && i < d; ++i) {
                    (*g)[i] += count * dP[i] / P;
                    for (std::size_t j = 0; h && j < d; ++j)
                        (*h)[i][j] += count * (d2P[i][j] / P - dP[i] * dP[j] / (P * P));
                }
            }
        return ll;
    }

    bool ordered(const Vec& x) const {
        for (std::size_t k = 3; k < x.size(); ++k)
            if (!(x[k] > x[k - 1])) return false;
        return x[1] > 0;
    }

    static Vec solve(Mat m, Vec v) {
        const std::size_t d = v.size();
        for (std::size_t c = 0; c < d; ++c) {
            std::size_t pivot = c;
            for (std::size_t r = c + 1; r < d; ++r)
                if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
            std::swap(m[c], m[pivot]);
            std::swap(v[c], v[pivot]);
            for (std::size_t r = c + 1; r < d; ++r) {
                const double f = m[r][c] / m[c][c];
                for (std::size_t q = c; q < d; ++q)
                    m[r][q] -= f * m[c][q];
                v[r] -= f * v[c];
            }
        }
        Vec x(d);
        for (std::size_t i = d; i-- > 0;) {
            double sum = v[i];
            for (std::size_t q = i + 1; q < d; ++q)
                sum -= m[i][q] * x[q];
            x[i] = sum / m[i][i];
        }
        return x;
    }

    // Start: thresholds evenly spaced over the normal group's range, the abnormal curve one SD
    // up (or at `sigma`).
    Vec start(double sigma = 1) const {
        const std::size_t K = n.size();
        Vec th(dim());
        th[0] = 1;
        th[1] = sigma;
        for (std::size_t k = 0; k + 1 < K; ++k)
            th[k + 2] = -1.5 + 3.0 * static_cast<double>(k + 1) / static_cast<double>(K);
        return th;
    }

    // Damped Newton from th, sigma held where `sigmaFixed`; returns the log-likelihood reached.
    double climb(Vec& th, bool sigmaFixed) const {
        double ll = evaluate(th, nullptr, nullptr), lambda = 1e-3;
        Vec g;
        Mat h;
        for (int it = 0; it < 5000; ++it) {
            evaluate(th, &g, &h);
            Mat m = h;
            for (std::size_t i = 0; i < m.size(); ++i)
                m[i][i] -= lambda * (1 + std::fabs(h[i][i]));
            if (sigmaFixed) { // sigma's row and column out: a step of 0 for it
                for (std::size_t i = 0; i < m.size(); ++i)
                    m[1][i] = m[i][1] = 0;
                m[1][1] = 1;
                g[1] = 0;
            }
            const Vec step = solve(m, g);
            Vec next(th.size());
            for (std::size_t i = 0; i < th.size(); ++i)
                next[i] = th[i] - step[i];
            const double nextLl = ordered(next) ? evaluate(next, nullptr, nullptr) : -HUGE_VAL;
            if (nextLl >= ll) {
                double biggest = 0;
                for (double x : step)
                    biggest = std::max(biggest, std::fabs(x));
                th = next;
                ll = nextLl;
                lambda = std::max(lambda / 10, 1e-15);
                if (biggest < 1e-12) break;
            } else {
                lambda *= 10;
                if (lambda > 1e30) break;
            }
        }
        return ll;
    }

    // The most the likelihood can be: each group's shares matched exactly.
    double saturated() const {
        double ll = 0, nN = 0, nA = 0;
        for (std::size_t k = 0; k < n.size(); ++k) {
            nN += n[k];
            nA += s[k];
        }
        for (std::size_t k = 0; k < n.size(); ++k) {
            if (n[k] > 0) ll += n[k] * std::log(n[k] / nN);
            if (s[k] > 0) ll += s[k] * std::log(s[k] / nA);
        }
        return ll;
    }
};

struct Reference {
    double a, b, az, seAz, logLikelihood;
    double varA, varB, covAB; // carried over from (mu, sigma) through a = mu / sigma, b = 1 / sigma
};

Reference referenceFit(const Counts& normalCounts, const Counts& abnormalCounts) {
    const ReferenceModel model(normalCounts, abnormalCounts);
    Vec th = model.start();
    const double ll = model.climb(th, false);
    Vec g;
    Mat h;
    model.evaluate(th, &g, &h);
    // Covariance of (mu, sigma): the top corner of the inverse of the information.
    Mat info = h;
    for (auto& row : info)
        for (double& x : row)
            x = -x;
    Vec e0(model.dim(), 0.0), e1(model.dim(), 0.0);
    e0[0] = 1;
    e1[1] = 1;
    const Vec c0 = ReferenceModel::solve(info, e0), c1 = ReferenceModel::solve(info, e1);
    const double mu = th[0], sigma = th[1], root = std::sqrt(1 + sigma * sigma);
    const double z = mu / root;
    const double dMu = ReferenceModel::phi(z) / root,
                 dSigma = -ReferenceModel::phi(z) * mu * sigma / (root * root * root);
    const double var = dMu * dMu * c0[0] + 2 * dMu * dSigma * c0[1] + dSigma * dSigma * c1[1];
    // The Jacobian of (a, b) in (mu, sigma): a = mu / sigma, b = 1 / sigma.
    const double aMu = 1 / sigma, aSigma = -mu / (sigma * sigma), bSigma = -1 / (sigma * sigma);
    const double varA = aMu * aMu * c0[0] + 2 * aMu * aSigma * c0[1] + aSigma * aSigma * c1[1];
    const double varB = bSigma * bSigma * c1[1];
    const double covAB = aMu * bSigma * c0[1] + aSigma * bSigma * c1[1];
    return {mu / sigma, 1 / sigma, ReferenceModel::Phi(z), std::sqrt(var), ll, varA, varB, covAB};
}

Counts scaled(const Counts& counts, double factor) {
    Counts out;
    for (std::int64_t c : counts)
        out.push_back(std::llround(static_cast<double>(c) * factor));
    return out;
}

Counts reversed(Counts counts) {
    std::reverse(counts.begin(), counts.end());
    return counts;
}

// Drawn from a binormal model with counts in the thousands: a fit that must be found.
const Counts kLargeNormal{6040, 5157, 1282, 194, 5425, 947, 412, 2131, 910, 884};
const Counts kLargeAbnormal{4033, 151, 17, 5, 68, 7, 4, 24, 6, 15};

TEST(BinormalFit, AgreesWithAnIndependentNewtonFitter) {
    const auto& ct = dalvira::test::secondExample();
    const Counts ctNormal = dalvira::test::numbers(ct.normal);
    const Counts ctAbnormal = dalvira::test::numbers(ct.abnormal);
    const struct {
        const char* what;
        Counts normal, abnormal;
    } tables[] = {
        {"large counts", kLargeNormal, kLargeAbnormal},
        {"large counts times 10", scaled(kLargeNormal, 10), scaled(kLargeAbnormal, 10)},
        {"large counts over 10", scaled(kLargeNormal, 0.1), scaled(kLargeAbnormal, 0.1)},
        {"large counts reversed", reversed(kLargeNormal), reversed(kLargeAbnormal)},
        {"CT ratings", ctNormal, ctAbnormal},
        {"CT ratings times 10", scaled(ctNormal, 10), scaled(ctAbnormal, 10)},
        {"CT ratings reversed", reversed(ctNormal), reversed(ctAbnormal)},
        {"five categories", {30, 19, 8, 2, 1}, {5, 6, 5, 12, 22}},
        {"five categories over 10", {3, 2, 1, 1, 1}, {1, 1, 1, 1, 2}},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.what);
        const BinormalResult result = fitBinormal(t.normal, t.abnormal);
        ASSERT_TRUE(result.fit) << result.error;
        const Reference ref = referenceFit(t.normal, t.abnormal);
        EXPECT_NEAR(result.fit->a, ref.a, 1e-6 * (1 + std::fabs(ref.a)));
        EXPECT_NEAR(result.fit->b, ref.b, 1e-6 * ref.b);
        EXPECT_NEAR(result.fit->az, ref.az, 1e-8);
        EXPECT_NEAR(result.fit->seAz, ref.seAz, 1e-6 * ref.seAz);
        EXPECT_NEAR(result.fit->seA, std::sqrt(ref.varA), 1e-6 * std::sqrt(ref.varA));
        EXPECT_NEAR(result.fit->seB, std::sqrt(ref.varB), 1e-6 * std::sqrt(ref.varB));
        EXPECT_NEAR(result.fit->covAB, ref.covAB, 1e-6 * std::sqrt(ref.varA * ref.varB));
    }
}

// The band about the fitted curve: the delta method on the probit scale, checked against the
// same band worked from the independent fitter's covariance; it holds the curve, is pinned at
// the corners, and narrows as the sample grows (by half on the probit scale with four times
// the cases).
TEST(BinormalFit, BandHoldsTheCurveAndNarrowsWithMoreCases) {
    const auto& ct = dalvira::test::secondExample();
    const struct {
        const char* what;
        Counts normal, abnormal;
    } tables[] = {
        {"CT ratings", dalvira::test::numbers(ct.normal), dalvira::test::numbers(ct.abnormal)},
        {"five categories", {30, 19, 8, 2, 1}, {5, 6, 5, 12, 22}},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.what);
        const BinormalResult result = fitBinormal(t.normal, t.abnormal);
        ASSERT_TRUE(result.fit) << result.error;
        const BinormalFit& fit = *result.fit;
        const CurveBand band = binormalBand(fit, 101);
        ASSERT_EQ(band.fpr.size(), 101u);
        ASSERT_EQ(band.low.size(), band.fpr.size());
        ASSERT_EQ(band.high.size(), band.fpr.size());
        EXPECT_FALSE(band.method.empty());
        EXPECT_EQ(band.fpr.front(), 0.0);
        EXPECT_EQ(band.fpr.back(), 1.0);
        EXPECT_EQ(band.low.front(), 0.0);
        EXPECT_EQ(band.high.back(), 1.0);

        const Reference ref = referenceFit(t.normal, t.abnormal);
        for (std::size_t i = 1; i + 1 < band.fpr.size(); ++i) {
            const double x = band.fpr[i];
            EXPECT_GT(x, band.fpr[i - 1]);
            const double curve = fit.tprAt(x);
            EXPECT_LT(band.low[i], curve) << "at " << x;
            EXPECT_GT(band.high[i], curve) << "at " << x;
            const double z = normalQuantile(x);
            const double se = std::sqrt(ref.varA + z * z * ref.varB + 2 * z * ref.covAB);
            EXPECT_NEAR(band.low[i], normalCdf(ref.a + ref.b * z - 1.959964 * se), 1e-6);
            EXPECT_NEAR(band.high[i], normalCdf(ref.a + ref.b * z + 1.959964 * se), 1e-6);
        }

        const BinormalResult more = fitBinormal(scaled(t.normal, 4), scaled(t.abnormal, 4));
        ASSERT_TRUE(more.fit) << more.error;
        const CurveBand narrower = binormalBand(*more.fit, 101);
        for (std::size_t i = 10; i + 10 < band.fpr.size(); i += 10) {
            const double wide = band.high[i] - band.low[i];
            const double narrow = narrower.high[i] - narrower.low[i];
            EXPECT_LT(narrow, wide) << "at " << band.fpr[i];
            // The same estimates on four times the information: half the width on the probit
            // scale, exactly.
            const auto probitWidth = [](const CurveBand& b, std::size_t k) {
                return normalQuantile(b.high[k]) - normalQuantile(b.low[k]);
            };
            EXPECT_NEAR(probitWidth(narrower, i) / probitWidth(band, i), 0.5, 1e-4)
                << "at " << band.fpr[i];
        }
    }
}

TEST(BinormalFit, FitsTheLargeTableAndMirrorsItReversed) {
    const BinormalResult r = fitBinormal(kLargeNormal, kLargeAbnormal);
    ASSERT_TRUE(r.fit) << r.error;
    EXPECT_NEAR(r.fit->a, -1.8296, 5e-5);
    EXPECT_NEAR(r.fit->b, 0.5271, 5e-5);
    EXPECT_NEAR(r.fit->az, 0.0528, 5e-5);
    EXPECT_NEAR(r.fit->seAz, 0.0029, 5e-5);
    EXPECT_NEAR(r.fit->chiSquare, 6.42, 5e-3);
    EXPECT_EQ(r.fit->degreesOfFreedom, 7);
    ASSERT_TRUE(r.fit->pFit);
    EXPECT_NEAR(*r.fit->pFit, 0.49, 5e-3);
    const BinormalResult m = fitBinormal(reversed(kLargeNormal), reversed(kLargeAbnormal));
    ASSERT_TRUE(m.fit) << m.error;
    EXPECT_NEAR(m.fit->az, 1 - r.fit->az, 1e-9);
    EXPECT_NEAR(m.fit->seAz, r.fit->seAz, 1e-9);
}

TEST(BinormalFit, SaysSoWhenTheLikelihoodPeaksAtTheBoundary) {
    const struct {
        const char* what;
        Counts normal, abnormal;
        const char* reason;
    } cases[] = {
        {"abnormal cases in two neighbouring categories",
         {0, 1, 2, 0, 2, 0, 1},
         {0, 0, 1, 0, 1, 0, 0},
         "b goes to infinity"},
        {"the same, counts times 100",
         {0, 100, 200, 0, 200, 0, 100},
         {0, 0, 100, 0, 100, 0, 0},
         "b goes to infinity"},
        {"normal cases in two neighbouring categories", {0, 4, 6, 0}, {2, 3, 5, 9}, "b goes to 0"},
        {"normal cases either side of abnormal ones", {5, 0, 7}, {2, 4, 3}, "b goes to infinity"},
        {"abnormal cases either side of normal ones", {4, 5, 3}, {3, 0, 2}, "b goes to 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BinormalResult r = fitBinormal(c.normal, c.abnormal);
        EXPECT_FALSE(r.fit);
        EXPECT_NE(r.error.find("No binormal fit: the likelihood is largest at the boundary ("),
                  std::string::npos)
            << r.error;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
}

// The profile of the likelihood in b: at each b the most the likelihood can be with a and the
// thresholds free. For a fixed b that part is concave (every boundary is linear in a and the
// thresholds, and the normal curve is log-concave), so the damped Newton climb finds it from
// any start: the last b's summit where the likelihood is finite there, else a plain start.
std::vector<double> profileInB(const ReferenceModel& model, const std::vector<double>& bs) {
    std::vector<double> profile;
    Vec warm = model.start();
    for (double b : bs) {
        warm[1] = 1 / b;
        if (!std::isfinite(model.evaluate(warm, nullptr, nullptr))) warm = model.start(1 / b);
        profile.push_back(model.climb(warm, true));
    }
    return profile;
}

// b from 10^-3 to 10^3, four steps a decade.
std::vector<double> gridOfB() {
    std::vector<double> bs;
    for (int k = -12; k <= 12; ++k)
        bs.push_back(std::pow(10.0, k / 4.0));
    return bs;
}

// A group in two categories with cases of the other group between them has a maximum: the
// abnormal cases in categories 2 and 4 below, the normal cases in all four.
TEST(BinormalFit, AGroupInTwoSeparateCategoriesIsFitted) {
    const Counts normal{10, 2, 10, 8}, abnormal{0, 4, 0, 6};
    const BinormalResult r = fitBinormal(normal, abnormal);
    ASSERT_TRUE(r.fit) << r.error;
    EXPECT_NEAR(r.fit->a, 0.7726, 5e-5);
    EXPECT_NEAR(r.fit->b, 1.1216, 5e-5);
    EXPECT_NEAR(r.fit->az, 0.6964, 5e-5);
    EXPECT_NEAR(r.fit->seAz, 0.1052, 5e-5);
    EXPECT_NEAR(r.fit->logLikelihood, -52.09, 5e-3);
    const Reference ref = referenceFit(normal, abnormal);
    EXPECT_NEAR(r.fit->a, ref.a, 1e-6);
    EXPECT_NEAR(r.fit->b, ref.b, 1e-6);
    EXPECT_NEAR(r.fit->seAz, ref.seAz, 1e-6);
    EXPECT_NEAR(r.fit->logLikelihood, ref.logLikelihood, 1e-9);
    // Far lower toward either end of b.
    const std::vector<double> ends =
        profileInB(ReferenceModel(normal, abnormal), {1e-4, 1.1216, 1e4});
    EXPECT_NEAR(ends[0], -85.7, 0.05);
    EXPECT_NEAR(ends[1], r.fit->logLikelihood, 1e-6);
    EXPECT_LT(ends[2], r.fit->logLikelihood - 5);
}

// Every way three to five categories can hold cases (normal only, abnormal only, both), with
// seeded counts of 1 to 4: the fit is refused exactly where the profile in b climbs to one end
// of the range rather than to a peak inside it, and where it is fitted the fit is the peak.
TEST(BinormalFit, RefusedExactlyWhereTheProfileInBHasNoPeak) {
    std::mt19937 random(33);
    std::uniform_int_distribution<int> count(1, 4);
    const std::vector<double> bs = gridOfB();
    int fitted = 0, refused = 0, nonAdjacent = 0;
    for (int categories = 3; categories <= 5; ++categories) {
        int patterns = 1;
        for (int k = 0; k < categories; ++k)
            patterns *= 3;
        for (int pattern = 0; pattern < patterns; ++pattern) {
            Counts normal, abnormal;
            for (int k = 0, code = pattern; k < categories; ++k, code /= 3) {
                normal.push_back(code % 3 == 1 ? 0 : count(random));   // 0 both, 1 abnormal,
                abnormal.push_back(code % 3 == 2 ? 0 : count(random)); // 2 normal only
            }
            // Both groups present and not separated: some cut leaves cases of both groups on
            // both sides (the refusal of separated tables is tested on its own).
            bool interior = false;
            std::int64_t nN = 0, nA = 0, belowN = 0, belowA = 0;
            for (std::size_t k = 0; k < normal.size(); ++k) {
                nN += normal[k];
                nA += abnormal[k];
            }
            for (std::size_t k = 0; k + 1 < normal.size(); ++k) {
                belowN += normal[k];
                belowA += abnormal[k];
                interior = interior || (belowN > 0 && belowN < nN && belowA > 0 && belowA < nA);
            }
            if (!interior) continue;
            std::string shape;
            for (std::size_t k = 0; k < normal.size(); ++k)
                shape += std::to_string(normal[k]) + "/" + std::to_string(abnormal[k]) + " ";
            SCOPED_TRACE(shape);
            const ReferenceModel model(normal, abnormal);
            const std::vector<double> profile = profileInB(model, bs);
            const auto peak = std::max_element(profile.begin(), profile.end()) - profile.begin();
            const BinormalResult result = fitBinormal(normal, abnormal);
            const double ends = std::max(profile.front(), profile.back());
            if (result.fit) {
                ++fitted;
                EXPECT_GT(peak, 0);
                EXPECT_LT(peak, static_cast<long>(profile.size()) - 1);
                EXPECT_GT(profile[static_cast<std::size_t>(peak)], ends + 1e-4);
                // The fit is the top of the profile: at least as high as any point of it, at a
                // b beside the highest point.
                EXPECT_GE(result.fit->logLikelihood,
                          profile[static_cast<std::size_t>(peak)] - 1e-9);
                EXPECT_NEAR(std::log10(result.fit->b),
                            std::log10(bs[static_cast<std::size_t>(peak)]), 0.25 + 1e-9);
                const Reference ref = referenceFit(normal, abnormal);
                EXPECT_NEAR(result.fit->logLikelihood, ref.logLikelihood, 1e-8);
                EXPECT_NEAR(result.fit->az, ref.az, 1e-6);
                // A group in two categories with the other group's cases between them.
                for (const Counts* group : {&normal, &abnormal}) {
                    std::vector<std::size_t> used;
                    for (std::size_t k = 0; k < group->size(); ++k)
                        if ((*group)[k] > 0) used.push_back(k);
                    if (used.size() == 2 && used[1] > used[0] + 1) ++nonAdjacent;
                }
            } else {
                ++refused;
                ASSERT_NE(result.error.find("likelihood is largest at the boundary"),
                          std::string::npos)
                    << result.error;
                // The profile rises to the end the reason names, toward the saturated fit that
                // no finite b reaches.
                const bool toInfinity =
                    result.error.find("b goes to infinity") != std::string::npos;
                const double end = toInfinity ? profile.back() : profile.front();
                EXPECT_GE(end, profile[static_cast<std::size_t>(peak)] - 1e-9);
                const double beforeEnd = toInfinity ? profile[profile.size() - 2] : profile[1];
                EXPECT_GE(end, beforeEnd - 1e-9);
                EXPECT_LE(end, model.saturated() + 1e-9);
                EXPECT_GT(end, model.saturated() - 0.05);
            }
        }
    }
    EXPECT_GT(fitted, 100);
    EXPECT_GT(refused, 50);
    EXPECT_GT(nonAdjacent, 20);
}

TEST(BinormalFit, PoolsSparseCategoriesForTheChiSquare) {
    // Expected counts below 1 at both ends: pooled until none is left, on fewer df.
    const BinormalResult r = fitBinormal({30, 19, 8, 2, 1}, {5, 6, 5, 12, 22});
    ASSERT_TRUE(r.fit);
    EXPECT_EQ(r.fit->chiSquareCategories, 4);
    EXPECT_EQ(r.fit->degreesOfFreedom, 1);
    EXPECT_FALSE(r.fit->sparseChiSquare);
}

TEST(BinormalFit, CategoriesEmptyInBothGroupsAreMergedAway) {
    const BinormalResult plain = fitBinormal({30, 19, 8, 2, 1}, {5, 6, 5, 12, 22});
    const BinormalResult gappy =
        fitBinormal({0, 30, 19, 0, 8, 2, 1, 0}, {0, 5, 6, 0, 5, 12, 22, 0});
    ASSERT_TRUE(plain.fit && gappy.fit);
    EXPECT_EQ(gappy.fit->categories, 5);
    EXPECT_NEAR(gappy.fit->az, plain.fit->az, 1e-9);
    EXPECT_NEAR(gappy.fit->seAz, plain.fit->seAz, 1e-9);
}

TEST(BinormalFit, SaysWhenThereIsNothingToFit) {
    const struct {
        const char* why;
        std::vector<std::int64_t> normal, abnormal;
    } cases[] = {
        {"two categories", {10, 2}, {3, 9}},
        {"perfect separation", {10, 5, 0, 0}, {0, 0, 4, 6}},
        {"no abnormal cases", {10, 5, 3}, {0, 0, 0}},
        {"everything empty", {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const BinormalResult result = fitBinormal(c.normal, c.abnormal);
        EXPECT_FALSE(result.fit) << c.why;
        EXPECT_FALSE(result.error.empty()) << c.why;
    }
}

TEST(BinormalFit, NormalQuantileInvertsTheDistribution) {
    for (double p : {1e-10, 0.001, 0.02425, 0.1, 0.5, 0.8, 0.97575, 0.999, 1 - 1e-10})
        EXPECT_NEAR(normalCdf(normalQuantile(p)), p, 1e-14 + 1e-12 * p) << p;
    EXPECT_EQ(normalQuantile(0.5), 0.0);
}

TEST(CategoryTable, MergesTheNeighboursWithFewestCases) {
    const CategoryTable table{"", {6, 45, 172, 441}, {0, 3, 20, 51}, {1, 2, 3, 4}, {1.5, 2, 3, 4}};
    const CategoryTable three = mergeCategories(table, 3);
    EXPECT_EQ(three.normal, (std::vector<std::int64_t>{51, 172, 441}));
    EXPECT_EQ(three.abnormal, (std::vector<std::int64_t>{3, 20, 51}));
    // The merged category spans both its parts' scores.
    EXPECT_EQ(three.from, (std::vector<double>{1, 3, 4}));
    EXPECT_EQ(three.to, (std::vector<double>{2, 3, 4}));
    // A tie goes to the lower pair.
    const CategoryTable tied = mergeCategories({"", {1, 1, 1, 1}, {1, 1, 1, 1}}, 3);
    EXPECT_EQ(tied.normal, (std::vector<std::int64_t>{2, 1, 1}));
    // Asking for more categories than there are changes nothing.
    EXPECT_EQ(mergeCategories(table, 10).normal, table.normal);
}

TEST(CategoryTable, TrapezoidalAreaIsCalculatesArea) {
    const auto& ct = dalvira::test::secondExample();
    EXPECT_NEAR(*trapezoidalArea(
                    {"", dalvira::test::numbers(ct.normal), dalvira::test::numbers(ct.abnormal)}),
                0.89317, 0.000005);
    // No area without both groups, nor from more categories than the count fields.
    EXPECT_FALSE(trapezoidalArea({"", {1, 2}, {0, 0}}));
    EXPECT_FALSE(
        trapezoidalArea({"", std::vector<std::int64_t>(11, 1), std::vector<std::int64_t>(11, 1)}));
}

} // namespace
