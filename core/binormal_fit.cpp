/*
 * Fits the binormal ROC model to a two-group ratings table by maximum likelihood. A normal case
 * falls at or below threshold t with probability Phi(t), and an abnormal one with probability
 * Phi(b t - a). fitBinormal first cleans and checks the table, then starts from startingValues and
 * climbs Model's log-likelihood with damped Newton steps. Those steps are built from Model's exact
 * gradient and Hessian and solved by solve. The inverse of the observed information at the maximum
 * gives the standard errors of a, b and, by the delta method, the area Az, and Model's Pearson
 * chi-square gives a goodness-of-fit test.
 */
#include "binormal_fit.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace dalvira::core {
namespace {

using Vector = std::vector<double>;
using Matrix = std::vector<Vector>;

// A NaN or infinite argument gives a density of 0, so an open end of the scale contributes
// nothing.
double normalDensity(double x) {
    if (!std::isfinite(x)) return 0.0;
    return std::exp(-0.5 * x * x) / std::sqrt(2 * std::numbers::pi);
}

// Solves m x = v by Gaussian elimination with partial pivoting; nothing when m is singular.
std::optional<Vector> solve(Matrix m, Vector v) {
    const std::size_t n = v.size();
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        for (std::size_t row = col + 1; row < n; ++row)
            if (std::fabs(m[row][col]) > std::fabs(m[pivot][col])) pivot = row;
        // The negated test also treats a NaN pivot as singular: when even the largest entry left
        // in the column is not above 1e-300, no usable row remains.
        if (!(std::fabs(m[pivot][col]) > 1e-300)) return std::nullopt;
        std::swap(m[col], m[pivot]);
        std::swap(v[col], v[pivot]);
        for (std::size_t row = col + 1; row < n; ++row) {
            const double factor = m[row][col] / m[col][col];
            for (std::size_t k = col; k < n; ++k)
                m[row][k] -= factor * m[col][k];
            v[row] -= factor * v[col];
        }
    }
    Vector x(n);
    // Back substitution on the upper-triangular m left by the elimination; `i-- > 0` runs i from n
    // - 1 down to 0 and then stops without wrapping.
    for (std::size_t i = n; i-- > 0;) {
        double sum = v[i];
        for (std::size_t k = i + 1; k < n; ++k)
            sum -= m[i][k] * x[k];
        x[i] = sum / m[i][i];
    }
    return x;
}

// The model over K categories. Parameters: [0] a, [1] b, [2 .. K] the K - 1 thresholds.
class Model {
public:
    // Both vectors hold one count per category, the same K for each group, and every method reads
    // them by the same index.
    Model(Vector normal, Vector abnormal) : n_(std::move(normal)), s_(std::move(abnormal)) {}

    // K + 1 parameters: a, b and the K - 1 thresholds; five categories give six.
    std::size_t size() const { return n_.size() + 1; }

    // A point the search may move to: b strictly positive, a finite, and the thresholds p[2] <
    // p[3] < ... strictly rising, so every category spans a non-empty interval in both groups.
    bool feasible(const Vector& p) const {
        if (!(p[1] > 0) || !std::isfinite(p[0])) return false;
        for (std::size_t k = 3; k < p.size(); ++k)
            if (!(p[k] > p[k - 1])) return false;
        return true;
    }

    // Sum over both groups of count times log(probability of its category). A category that holds
    // cases but gets probability 0 or NaN returns minus infinity, so a step to such a point loses
    // to any finite likelihood.
    double logLikelihood(const Vector& p) const {
        double ll = 0.0;
        for (std::size_t k = 0; k < n_.size(); ++k) {
            const double pn = cdfAt(p, k + 1, false) - cdfAt(p, k, false);
            const double pa = cdfAt(p, k + 1, true) - cdfAt(p, k, true);
            if ((n_[k] > 0 && !(pn > 0)) || (s_[k] > 0 && !(pa > 0)))
                return -std::numeric_limits<double>::infinity();
            if (n_[k] > 0) ll += n_[k] * std::log(pn);
            if (s_[k] > 0) ll += s_[k] * std::log(pa);
        }
        return ll;
    }

    // Gradient and Hessian of the log-likelihood, exactly.
    void derivatives(const Vector& p, Vector& gradient, Matrix& hessian) const {
        const std::size_t dim = size();
        gradient.assign(dim, 0.0);
        hessian.assign(dim, Vector(dim, 0.0));
        // Each occupied cell adds count times the derivatives of log(prob): grad / prob for the
        // gradient and hess / prob - grad grad^T / prob^2 for the Hessian. Here grad and hess are
        // those of prob itself, the upper boundary's terms less the lower one's.
        for (std::size_t k = 0; k < n_.size(); ++k) {
            for (bool abnormal : {false, true}) {
                const double count = abnormal ? s_[k] : n_[k];
                // Empty cells add nothing; skipping them also avoids dividing by a probability
                // that may be 0 there.
                if (count == 0) continue;
                Vector grad(dim, 0.0);
                Matrix hess(dim, Vector(dim, 0.0));
                addBoundary(p, k + 1, abnormal, +1, grad, hess);
                addBoundary(p, k, abnormal, -1, grad, hess);
                const double prob = cdfAt(p, k + 1, abnormal) - cdfAt(p, k, abnormal);
                for (std::size_t i = 0; i < dim; ++i) {
                    gradient[i] += count * grad[i] / prob;
                    for (std::size_t j = 0; j < dim; ++j)
                        hessian[i][j] +=
                            count * (hess[i][j] / prob - grad[i] * grad[j] / (prob * prob));
                }
            }
        }
    }

    // Sum over both groups and every category of (observed - expected)^2 / expected.
    double pearsonChiSquare(const Vector& p) const {
        double nN = 0, nA = 0;
        for (std::size_t k = 0; k < n_.size(); ++k) {
            nN += n_[k];
            nA += s_[k];
        }
        double sum = 0;
        for (std::size_t k = 0; k < n_.size(); ++k) {
            for (bool abnormal : {false, true}) {
                const double expected =
                    (abnormal ? nA : nN) * (cdfAt(p, k + 1, abnormal) - cdfAt(p, k, abnormal));
                const double observed = abnormal ? s_[k] : n_[k];
                // Expected counts use each group's own total; a cell expected to hold 0 cases is
                // left out rather than divided by.
                if (expected > 0) sum += (observed - expected) * (observed - expected) / expected;
            }
        }
        return sum;
    }

private:
    // Phi at boundary `edge` (0 = minus infinity, K = plus infinity) for one group.
    double cdfAt(const Vector& p, std::size_t edge, bool abnormal) const {
        // Edges 0 and K are the open ends of the scale; threshold k (1-based) sits at p[k + 1], so
        // edge 1 reads p[2].
        if (edge == 0) return 0.0;
        if (edge == n_.size()) return 1.0;
        const double t = p[edge + 1];
        return normalCdf(abnormal ? p[1] * t - p[0] : t);
    }

    // Adds sign times the first and second derivatives of Phi(u) at boundary `edge`, where
    // u = t for normal cases and u = b t - a for abnormal ones.
    void addBoundary(const Vector& p, std::size_t edge, bool abnormal, double sign, Vector& grad,
                     Matrix& hess) const {
        // The open ends have a fixed Phi of 0 or 1 and so add no derivatives.
        if (edge == 0 || edge == n_.size()) return;
        const std::size_t ti = edge + 1;
        const double t = p[ti];
        const double u = abnormal ? p[1] * t - p[0] : t;
        const double density = normalDensity(u);
        // du/d(a, b, t) and the one second derivative of u, d2u / db dt = 1.
        std::array<std::pair<std::size_t, double>, 3> du;
        std::size_t terms = 0;
        // For abnormal cases u = b t - a depends on a (derivative -1), b (t) and the threshold
        // (b); for normal cases it depends only on the threshold.
        if (abnormal) {
            du[terms++] = {0, -1.0};
            du[terms++] = {1, t};
            du[terms++] = {ti, p[1]};
        } else {
            du[terms++] = {ti, 1.0};
        }
        // Chain rule: dPhi(u) = phi(u) du, and since phi'(u) = -u phi(u), each second derivative
        // is -u phi(u) du_i du_j plus phi(u) times the second derivative of u.
        for (std::size_t i = 0; i < terms; ++i) {
            grad[du[i].first] += sign * density * du[i].second;
            for (std::size_t j = 0; j < terms; ++j)
                hess[du[i].first][du[j].first] +=
                    sign * (-u * density) * du[i].second * du[j].second;
        }
        // The only nonzero second derivative of u, in b and the threshold, goes into both
        // symmetric entries.
        if (abnormal) {
            hess[1][ti] += sign * density;
            hess[ti][1] += sign * density;
        }
    }

    Vector n_, s_;
};

// Starting values: thresholds from the normal cumulative shares, a and b from a straight
// line through the abnormal ones on the probit scale.
Vector startingValues(const Vector& n, const Vector& s) {
    const std::size_t categories = n.size();
    double nN = 0, nA = 0;
    for (std::size_t k = 0; k < categories; ++k) {
        nN += n[k];
        nA += s[k];
    }
    Vector t(categories - 1), u(categories - 1);
    double cumN = 0, cumA = 0;
    for (std::size_t k = 0; k + 1 < categories; ++k) {
        cumN += n[k];
        cumA += s[k];
        // Shifted shares keep the probits finite when a cumulative count is 0 or the whole group.
        // For example, 4 of 10 normal cases at or below the first cut give (4 + 0.5) / 11 ≈ 0.409,
        // a threshold near -0.23.
        t[k] = normalQuantile((cumN + 0.5) / (nN + 1));
        u[k] = normalQuantile((cumA + 0.5) / (nA + 1));
        // A category with no normal cases would repeat a threshold; the 0.05 nudge keeps them
        // strictly rising, as feasible requires.
        if (k > 0 && t[k] <= t[k - 1]) t[k] = t[k - 1] + 0.05;
    }
    double mt = 0, mu = 0;
    for (std::size_t k = 0; k < t.size(); ++k) {
        mt += t[k] / t.size();
        mu += u[k] / t.size();
    }
    double sxy = 0, sxx = 0;
    for (std::size_t k = 0; k < t.size(); ++k) {
        sxy += (t[k] - mt) * (u[k] - mu);
        sxx += (t[k] - mt) * (t[k] - mt);
    }
    // Least-squares slope of u on t. With the model's u = b t - a, the intercept gives a = b
    // mean(t) - mean(u). A slope of 0.05 or less, a NaN slope, or no spread in t falls back to b =
    // 1.
    double b = sxx > 0 ? sxy / sxx : 1.0;
    if (!(b > 0.05)) b = 1.0;
    const double a = b * mt - mu;
    Vector p = {a, b};
    p.insert(p.end(), t.begin(), t.end());
    return p;
}

} // namespace

// Phi(x) through erfc, which keeps its precision far into the lower tail.
double normalCdf(double x) {
    return 0.5 * std::erfc(-x / std::numbers::sqrt2);
}

// Shares of 0 and 1 map to the infinite ends, and a NaN share also fails p > 0 and gives minus
// infinity. Only values strictly inside (0, 1) reach the library quantile.
double normalQuantile(double p) {
    if (!(p > 0)) return -std::numeric_limits<double>::infinity();
    if (!(p < 1)) return std::numeric_limits<double>::infinity();
    return boost::math::quantile(boost::math::normal_distribution<double>(), p);
}

// A false-positive rate f gives the true-positive rate Phi(a + b Phi^-1(f)). This equals 1 - Phi(b
// t - a) at the threshold t where 1 - Phi(t) = f.
double BinormalFit::tprAt(double fpr) const {
    return normalCdf(a + b * normalQuantile(fpr));
}

BinormalResult fitBinormal(const std::vector<std::int64_t>& normal,
                           const std::vector<std::int64_t>& abnormal) {
    // Categories empty in both groups carry no information about any threshold.
    Vector n, s;
    // Only the categories both vectors hold are read, and a negative count refuses the table.
    for (std::size_t k = 0; k < normal.size() && k < abnormal.size(); ++k) {
        if (normal[k] < 0 || abnormal[k] < 0) return {std::nullopt, "Counts cannot be negative."};
        if (normal[k] + abnormal[k] == 0) continue;
        n.push_back(static_cast<double>(normal[k]));
        s.push_back(static_cast<double>(abnormal[k]));
    }
    // The curve is fitted through the interior operating points: those with both rates
    // strictly between 0 and 1. Without one, the likelihood has no maximum.
    double nN = 0, nA = 0;
    for (std::size_t k = 0; k < n.size(); ++k) {
        nN += n[k];
        nA += s[k];
    }
    bool interior = false;
    // aboveN and aboveA count the cases above cut k, and a cut is interior when each group has
    // cases both above it and at or below it. For example, normal {3, 2, 0} and abnormal {0, 1, 4}
    // give no interior cut: the first leaves all 5 abnormal cases above, the second no normal
    // case.
    double aboveN = nN, aboveA = nA;
    for (std::size_t k = 0; k + 1 < n.size(); ++k) {
        aboveN -= n[k];
        aboveA -= s[k];
        if (aboveN > 0 && aboveN < nN && aboveA > 0 && aboveA < nA) interior = true;
    }
    if (n.size() < 3)
        return {std::nullopt, "The binormal curve cannot be fitted: fewer than three categories "
                              "hold cases."};
    if (!interior)
        return {std::nullopt, "The binormal curve cannot be fitted: no cut score gives both rates "
                              "between 0 and 1, as when the groups are perfectly separated."};

    const Model model(n, s);
    Vector p = startingValues(n, s);
    double ll = model.logLikelihood(p);
    Vector gradient;
    Matrix hessian;
    // The damping carries over between iterations: it drops tenfold after each accepted step and
    // rises tenfold after each refused one.
    double damping = 1e-3;
    bool converged = false;
    for (int iteration = 0; iteration < 500 && !converged; ++iteration) {
        model.derivatives(p, gradient, hessian);
        double largest = 0;
        for (double g : gradient)
            largest = std::max(largest, std::fabs(g));
        if (largest < 1e-9) {
            converged = true;
            break;
        }
        // Levenberg-Marquardt: Newton's step on the observed information, damped until the
        // likelihood rises and the thresholds stay in order.
        bool moved = false;
        for (int attempt = 0; attempt < 60 && !moved; ++attempt) {
            Matrix information = hessian;
            for (std::size_t i = 0; i < information.size(); ++i) {
                for (double& x : information[i])
                    x = -x;
                // The negated Hessian is the observed information. Adding damping times (1 +
                // |diagonal|) to the diagonal turns Newton's step into a shorter, gradient-like
                // step as the damping grows.
                information[i][i] += damping * (1 + std::fabs(information[i][i]));
            }
            const auto step = solve(information, gradient);
            if (step) {
                Vector next = p;
                for (std::size_t i = 0; i < p.size(); ++i)
                    next[i] += (*step)[i];
                const double nextLl = model.feasible(next)
                                          ? model.logLikelihood(next)
                                          : -std::numeric_limits<double>::infinity();
                // A step is kept when the likelihood does not fall; an infeasible point scores
                // minus infinity.
                if (nextLl >= ll) {
                    const double gain = nextLl - ll;
                    p = std::move(next);
                    ll = nextLl;
                    damping = std::max(damping / 10, 1e-12);
                    moved = true;
                    // A gain below 1e-14 while every gradient component is under 1e-6 also counts
                    // as converged.
                    if (gain < 1e-14 && largest < 1e-6) converged = true;
                    break;
                }
            }
            // Reached only when the step is refused or the damped system is singular.
            damping *= 10;
        }
        // No acceptable step in 60 attempts: the search stops where it is, and the check below
        // decides whether that point is used.
        if (!moved) break;
    }
    // The derivatives are taken again at the final point. A point that never converged and still
    // has a gradient component above 1e-6 is refused.
    model.derivatives(p, gradient, hessian);
    double largest = 0;
    for (double g : gradient)
        largest = std::max(largest, std::fabs(g));
    if (!converged && largest > 1e-6)
        return {std::nullopt, "The binormal fit did not converge for these data."};

    // Standard errors from the inverse of the observed information.
    Matrix information = hessian;
    for (Vector& row : information)
        for (double& x : row)
            x = -x;
    const std::size_t dim = p.size();
    Matrix inverse(dim, Vector(dim));
    // The inverse is built one column at a time by solving information x = e_col; any singular
    // solve refuses the fit.
    for (std::size_t col = 0; col < dim; ++col) {
        Vector unit(dim, 0.0);
        unit[col] = 1.0;
        const auto column = solve(information, unit);
        if (!column) return {std::nullopt, "The binormal fit has a singular information matrix."};
        for (std::size_t row = 0; row < dim; ++row)
            inverse[row][col] = (*column)[row];
    }

    BinormalFit fit;
    fit.a = p[0];
    fit.b = p[1];
    fit.thresholds.assign(p.begin() + 2, p.end());
    // Az = Phi(a / sqrt(1 + b^2)), and its SE follows by the delta method from the derivatives in
    // a and b and the a, b block of the inverse. For example, a = 1 and b = 1 give c = 1/sqrt(2) ≈
    // 0.707 and Az ≈ 0.76.
    const double root = std::sqrt(1 + fit.b * fit.b);
    const double c = fit.a / root;
    fit.az = normalCdf(c);
    const double dA = normalDensity(c) / root;
    const double dB = -normalDensity(c) * fit.a * fit.b / (root * root * root);
    const double variance =
        dA * dA * inverse[0][0] + 2 * dA * dB * inverse[0][1] + dB * dB * inverse[1][1];
    // max(0, ...) keeps a slightly negative variance from rounding from turning into NaN.
    fit.seAz = std::sqrt(std::max(0.0, variance));
    fit.seA = std::sqrt(std::max(0.0, inverse[0][0]));
    fit.seB = std::sqrt(std::max(0.0, inverse[1][1]));
    fit.logLikelihood = ll;
    fit.categories = static_cast<int>(n.size());
    fit.chiSquare = model.pearsonChiSquare(p);
    // Two groups of K categories give 2(K - 1) free proportions, less the K + 1 parameters,
    // leaving K - 3. With three categories the fit is saturated and pFit is not set.
    fit.degreesOfFreedom = fit.categories - 3;
    if (fit.degreesOfFreedom > 0)
        fit.pFit = boost::math::cdf(boost::math::complement(
            boost::math::chi_squared_distribution<double>(fit.degreesOfFreedom), fit.chiSquare));
    return {fit, {}};
}

} // namespace dalvira::core
