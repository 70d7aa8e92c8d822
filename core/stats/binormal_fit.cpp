#include "core/stats/binormal_fit.h"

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

double normalDensity(double x) {
    if (!std::isfinite(x)) return 0.0;
    return std::exp(-0.5 * x * x) / std::sqrt(2 * std::numbers::pi);
}

// The model over K categories. Parameters: [0] a, [1] b, [2 .. K] the K - 1 thresholds.
class Model {
public:
    Model(Vector normal, Vector abnormal) : n_(std::move(normal)), s_(std::move(abnormal)) {}

    std::size_t size() const { return n_.size() + 1; }

    bool feasible(const Vector& p) const {
        if (!(p[1] > 0) || !std::isfinite(p[0])) return false;
        for (std::size_t k = 3; k < p.size(); ++k)
            if (!(p[k] > p[k - 1])) return false;
        return true;
    }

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
        for (std::size_t k = 0; k < n_.size(); ++k) {
            for (bool abnormal : {false, true}) {
                const double count = abnormal ? s_[k] : n_[k];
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

    // The model's share of one group in category k.
    double probability(const Vector& p, std::size_t k, bool abnormal) const {
        return cdfAt(p, k + 1, abnormal) - cdfAt(p, k, abnormal);
    }

private:
    // Phi at boundary `edge` (0 = minus infinity, K = plus infinity) for one group.
    double cdfAt(const Vector& p, std::size_t edge, bool abnormal) const {
        if (edge == 0) return 0.0;
        if (edge == n_.size()) return 1.0;
        const double t = p[edge + 1];
        return normalCdf(abnormal ? p[1] * t - p[0] : t);
    }

    // Adds sign times the first and second derivatives of Phi(u) at boundary `edge`, where
    // u = t for normal cases and u = b t - a for abnormal ones.
    void addBoundary(const Vector& p, std::size_t edge, bool abnormal, double sign, Vector& grad,
                     Matrix& hess) const {
        if (edge == 0 || edge == n_.size()) return;
        const std::size_t ti = edge + 1;
        const double t = p[ti];
        const double u = abnormal ? p[1] * t - p[0] : t;
        const double density = normalDensity(u);
        // du/d(a, b, t) and the one second derivative of u, d2u / db dt = 1.
        std::array<std::pair<std::size_t, double>, 3> du;
        std::size_t terms = 0;
        if (abnormal) {
            du[terms++] = {0, -1.0};
            du[terms++] = {1, t};
            du[terms++] = {ti, p[1]};
        } else {
            du[terms++] = {ti, 1.0};
        }
        for (std::size_t i = 0; i < terms; ++i) {
            grad[du[i].first] += sign * density * du[i].second;
            for (std::size_t j = 0; j < terms; ++j)
                hess[du[i].first][du[j].first] +=
                    sign * (-u * density) * du[i].second * du[j].second;
        }
        if (abnormal) {
            hess[1][ti] += sign * density;
            hess[ti][1] += sign * density;
        }
    }

    Vector n_, s_;
};

// Starting values from the probit line: thresholds from the normal cumulative shares, and a
// and b from a straight line through the abnormal ones against them on the probit scale.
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
        t[k] = normalQuantile((cumN + 0.5) / (nN + 1));
        u[k] = normalQuantile((cumA + 0.5) / (nA + 1));
        if (k > 0 && t[k] <= t[k - 1]) t[k] = t[k - 1] + 0.05;
    }
    double mt = 0, mu = 0;
    for (std::size_t k = 0; k < t.size(); ++k) {
        mt += t[k] / static_cast<double>(t.size());
        mu += u[k] / static_cast<double>(t.size());
    }
    double sxy = 0, sxx = 0;
    for (std::size_t k = 0; k < t.size(); ++k) {
        sxy += (t[k] - mt) * (u[k] - mu);
        sxx += (t[k] - mt) * (t[k] - mt);
    }
    double b = sxx > 0 ? sxy / sxx : 1.0;
    if (!(b > 0.05)) b = 1.0;
    const double a = b * mt - mu;
    Vector p = {a, b};
    p.insert(p.end(), t.begin(), t.end());
    return p;
}

Matrix negated(Matrix m) {
    for (Vector& row : m)
        for (double& x : row)
            x = -x;
    return m;
}

// Cholesky factor of the information scaled to a unit diagonal, so that how near it is to
// singular reads the same whatever the sample size; the smallest squared pivot says it.
struct ScaledFactor {
    Matrix lower;
    Vector scale; // 1 / sqrt of the diagonal
    double smallestPivot = 0;
};

std::optional<ScaledFactor> factor(const Matrix& information) {
    const std::size_t dim = information.size();
    ScaledFactor f{Matrix(dim, Vector(dim, 0.0)), Vector(dim), 1.0};
    for (std::size_t i = 0; i < dim; ++i) {
        if (!(information[i][i] > 0)) return std::nullopt;
        f.scale[i] = 1 / std::sqrt(information[i][i]);
    }
    for (std::size_t j = 0; j < dim; ++j) {
        double d = information[j][j] * f.scale[j] * f.scale[j];
        for (std::size_t k = 0; k < j; ++k)
            d -= f.lower[j][k] * f.lower[j][k];
        if (!(d > 1e-14)) return std::nullopt;
        f.smallestPivot = std::min(f.smallestPivot, d);
        f.lower[j][j] = std::sqrt(d);
        for (std::size_t i = j + 1; i < dim; ++i) {
            double x = information[i][j] * f.scale[i] * f.scale[j];
            for (std::size_t k = 0; k < j; ++k)
                x -= f.lower[i][k] * f.lower[j][k];
            f.lower[i][j] = x / f.lower[j][j];
        }
    }
    return f;
}

// information^-1 v through the scaled factor.
Vector solveWith(const ScaledFactor& f, Vector v) {
    const std::size_t dim = v.size();
    for (std::size_t i = 0; i < dim; ++i)
        v[i] *= f.scale[i];
    for (std::size_t i = 0; i < dim; ++i) {
        for (std::size_t k = 0; k < i; ++k)
            v[i] -= f.lower[i][k] * v[k];
        v[i] /= f.lower[i][i];
    }
    for (std::size_t i = dim; i-- > 0;) {
        for (std::size_t k = i + 1; k < dim; ++k)
            v[i] -= f.lower[k][i] * v[k];
        v[i] /= f.lower[i][i];
    }
    for (std::size_t i = 0; i < dim; ++i)
        v[i] *= f.scale[i];
    return v;
}

// The Newton direction on the observed information, or, where the information is not positive
// definite away from the maximum, that of the information with its diagonal raised until it is.
struct Direction {
    Vector step;
    double decrement = 0; // g' step: twice the rise a quadratic model promises
    bool newton = false;  // undamped
};

std::optional<Direction> ascentDirection(const Matrix& information, const Vector& gradient) {
    Matrix raised = information;
    for (double lift = 0; lift < 1e12; lift = lift == 0 ? 1e-6 : lift * 10) {
        for (std::size_t i = 0; i < raised.size(); ++i)
            raised[i][i] = information[i][i] + lift * (std::fabs(information[i][i]) + 1e-12);
        if (const auto f = factor(raised)) {
            Direction d{solveWith(*f, gradient), 0, lift == 0};
            for (std::size_t i = 0; i < gradient.size(); ++i)
                d.decrement += gradient[i] * d.step[i];
            return d;
        }
    }
    return std::nullopt;
}

enum class Outcome { Converged, Stalled, OutOfIterations };

// Newton's method with a backtracking line search that halves a step until it keeps the
// thresholds in order and raises the likelihood enough (Armijo). It stops when the Newton step
// is negligible measured in standard errors (the decrement g' I^-1 g, which no rescaling of the
// counts or parameters changes), or when neither the log-likelihood nor any parameter moves
// any more relative to its size.
Outcome maximise(const Model& model, Vector& p, double& ll) {
    Vector gradient;
    Matrix hessian;
    for (int iteration = 0; iteration < 300; ++iteration) {
        model.derivatives(p, gradient, hessian);
        const auto direction = ascentDirection(negated(hessian), gradient);
        if (!direction) return Outcome::Stalled;
        if (direction->newton && direction->decrement < 1e-16) return Outcome::Converged;
        bool moved = false;
        Vector next = p;
        double nextLl = 0;
        for (double alpha = 1; alpha > 1e-12 && !moved; alpha /= 2) {
            for (std::size_t i = 0; i < p.size(); ++i)
                next[i] = p[i] + alpha * direction->step[i];
            if (!model.feasible(next)) continue;
            nextLl = model.logLikelihood(next);
            moved = nextLl - ll >= 1e-4 * alpha * direction->decrement;
        }
        if (!moved) {
            // Rounding alone stops the climb: a maximum, if the step left was tiny.
            return direction->newton && direction->decrement < 1e-8 ? Outcome::Converged
                                                                    : Outcome::Stalled;
        }
        double largestMove = 0;
        for (std::size_t i = 0; i < p.size(); ++i)
            largestMove = std::max(largestMove, std::fabs(next[i] - p[i]) / (1 + std::fabs(p[i])));
        const double rise = nextLl - ll;
        p = next;
        ll = nextLl;
        if (direction->newton && rise <= 1e-14 * (1 + std::fabs(ll)) && largestMove < 1e-10)
            return Outcome::Converged;
    }
    return Outcome::OutOfIterations;
}

} // namespace

double normalCdf(double x) {
    return 0.5 * std::erfc(-x / std::numbers::sqrt2);
}

double normalQuantile(double p) {
    if (!(p > 0)) return -std::numeric_limits<double>::infinity();
    if (!(p < 1)) return std::numeric_limits<double>::infinity();
    return boost::math::quantile(boost::math::normal_distribution<double>(), p);
}

double BinormalFit::tprAt(double fpr) const {
    return normalCdf(a + b * normalQuantile(fpr));
}

CurveBand binormalBand(const BinormalFit& fit, int points) {
    CurveBand band;
    band.method = "binormal fit, pointwise (delta method)";
    const int last = std::max(points, 3) - 1;
    for (int i = 0; i <= last; ++i) {
        const double u = static_cast<double>(i) / last;
        const double fpr = u * u * (3 - 2 * u);
        band.fpr.push_back(fpr);
        // At either end every threshold agrees: the curve is pinned at (0, 0) and (1, 1).
        if (i == 0 || i == last) {
            band.low.push_back(fpr);
            band.high.push_back(fpr);
            continue;
        }
        const double z = normalQuantile(fpr);
        const double line = fit.a + fit.b * z;
        const double variance = fit.seA * fit.seA + z * z * fit.seB * fit.seB + 2 * z * fit.covAB;
        const double reach = 1.959963984540054 * std::sqrt(std::max(0.0, variance));
        band.low.push_back(normalCdf(line - reach));
        band.high.push_back(normalCdf(line + reach));
    }
    return band;
}

namespace {

struct ChiSquare {
    double value = 0;
    int categories = 0;
    bool sparse = false;
};

// Pearson's chi-square over both groups, after pooling neighbouring categories until every
// expected count is at least 1: the category with the smallest expected count joins the
// neighbour with the smaller one, until none is below 1 or three categories are left.
ChiSquare pooledChiSquare(const Model& model, const Vector& p, const Vector& n, const Vector& s) {
    double nN = 0, nA = 0;
    for (std::size_t k = 0; k < n.size(); ++k) {
        nN += n[k];
        nA += s[k];
    }
    struct Cell {
        double observedN, observedA, expectedN, expectedA;
        double smaller() const { return std::min(expectedN, expectedA); }
    };
    std::vector<Cell> cells;
    for (std::size_t k = 0; k < n.size(); ++k)
        cells.push_back(
            {n[k], s[k], nN * model.probability(p, k, false), nA * model.probability(p, k, true)});
    while (cells.size() > 3) {
        const auto sparsest = std::min_element(
            cells.begin(), cells.end(), [](auto& x, auto& y) { return x.smaller() < y.smaller(); });
        if (sparsest->smaller() >= 1) break;
        auto other =
            sparsest == cells.begin() ? sparsest + 1
            : sparsest + 1 == cells.end() || (sparsest - 1)->smaller() <= (sparsest + 1)->smaller()
                ? sparsest - 1
                : sparsest + 1;
        const auto low = std::min(sparsest, other);
        *low = {low->observedN + (low + 1)->observedN, low->observedA + (low + 1)->observedA,
                low->expectedN + (low + 1)->expectedN, low->expectedA + (low + 1)->expectedA};
        cells.erase(low + 1);
    }
    ChiSquare chi;
    chi.categories = static_cast<int>(cells.size());
    for (const Cell& c : cells) {
        for (const auto& [observed, expected] :
             {std::pair{c.observedN, c.expectedN}, std::pair{c.observedA, c.expectedA}})
            if (expected > 0) chi.value += (observed - expected) * (observed - expected) / expected;
        chi.sparse = chi.sparse || c.smaller() < 1;
    }
    return chi;
}

// Where the likelihood climbs toward a limit of b without reaching it. As b grows without end
// the abnormal curve narrows to a point of the normal one; thresholds drawn in around that point
// then give the abnormal cases any shares of the categories from their lowest to their highest,
// while the normal cases keep theirs, save in the categories strictly between, which shrink to
// nothing. So wherever no normal case lies strictly between the lowest and the highest category
// of the abnormal cases, the limit matches both groups' shares exactly, as no finite b can
// (some category then holds cases of only one group): the likelihood has no maximum. The same
// holds with the groups' roles exchanged as b goes to 0. Anywhere else every way out of the
// parameters leaves some category with cases at a probability going to 0 (separated groups
// are refused before this), so the likelihood has a maximum. Empty when it has.
std::string boundaryLimit(const Vector& n, const Vector& s) {
    for (bool abnormal : {true, false}) {
        const Vector& group = abnormal ? s : n;
        const Vector& other = abnormal ? n : s;
        std::vector<std::size_t> used;
        for (std::size_t k = 0; k < group.size(); ++k)
            if (group[k] > 0) used.push_back(k);
        if (used.empty()) continue;
        bool between = false;
        for (std::size_t k = used.front() + 1; k < used.back(); ++k)
            between = between || other[k] > 0;
        if (between) continue;
        const std::string cases = abnormal ? "abnormal" : "normal";
        const std::string others = abnormal ? "normal" : "abnormal";
        return (used.size() == 1 ? "the " + cases + " cases all fall in one category"
                                 : "no " + others +
                                       " case lies between the lowest and the highest category "
                                       "of the " +
                                       cases + " cases") +
               ", which the model matches ever more closely as b goes to " +
               (abnormal ? "infinity" : "0");
    }
    return {};
}

BinormalResult noFitAtBoundary(const std::string& why) {
    return {std::nullopt, "No binormal fit: the likelihood is largest at the boundary (" + why +
                              "), so there are no a, b or Az to report."};
}

// Why the binormal curve cannot be fitted to these counts (of the categories holding cases), or
// nothing when a fit can be tried.
std::optional<BinormalResult> unfittable(const Vector& n, const Vector& s) {
    // The curve is fitted through the interior operating points: those with both rates
    // strictly between 0 and 1. Without one, the likelihood has no maximum.
    double nN = 0, nA = 0;
    for (std::size_t k = 0; k < n.size(); ++k) {
        nN += n[k];
        nA += s[k];
    }
    bool interior = false;
    double aboveN = nN, aboveA = nA;
    for (std::size_t k = 0; k + 1 < n.size(); ++k) {
        aboveN -= n[k];
        aboveA -= s[k];
        if (aboveN > 0 && aboveN < nN && aboveA > 0 && aboveA < nA) interior = true;
    }
    if (n.size() < 3)
        return BinormalResult{std::nullopt, "The binormal curve cannot be fitted: fewer than "
                                            "three categories hold cases."};
    if (!interior)
        return BinormalResult{std::nullopt,
                              "The binormal curve cannot be fitted: no cut score gives both rates "
                              "between 0 and 1, as when the groups are perfectly separated."};
    if (const std::string why = boundaryLimit(n, s); !why.empty()) return noFitAtBoundary(why);
    return std::nullopt;
}

// The inverse of the observed information, whose factors are given: the covariance of the
// estimates.
Matrix covariance(const ScaledFactor& information, std::size_t dim) {
    Matrix inverse(dim, Vector(dim));
    for (std::size_t col = 0; col < dim; ++col) {
        Vector unit(dim, 0.0);
        unit[col] = 1.0;
        const Vector column = solveWith(information, unit);
        for (std::size_t row = 0; row < dim; ++row)
            inverse[row][col] = column[row];
    }
    return inverse;
}

// The fit at the estimates p: a, b, the thresholds and Az with their SEs (Az's by the delta
// method), and the chi-square test of fit.
BinormalFit fitAt(const Model& model, const Vector& p, double ll, const Matrix& inverse,
                  const Vector& n, const Vector& s) {
    BinormalFit fit;
    fit.a = p[0];
    fit.b = p[1];
    fit.thresholds.assign(p.begin() + 2, p.end());
    const double root = std::sqrt(1 + fit.b * fit.b);
    const double c = fit.a / root;
    fit.az = normalCdf(c);
    const double dA = normalDensity(c) / root;
    const double dB = -normalDensity(c) * fit.a * fit.b / (root * root * root);
    const double variance =
        dA * dA * inverse[0][0] + 2 * dA * dB * inverse[0][1] + dB * dB * inverse[1][1];
    fit.seAz = std::sqrt(std::max(0.0, variance));
    fit.seA = std::sqrt(std::max(0.0, inverse[0][0]));
    fit.seB = std::sqrt(std::max(0.0, inverse[1][1]));
    fit.covAB = inverse[0][1];
    fit.logLikelihood = ll;
    fit.categories = static_cast<int>(n.size());
    const ChiSquare chi = pooledChiSquare(model, p, n, s);
    fit.chiSquare = chi.value;
    fit.chiSquareCategories = chi.categories;
    fit.sparseChiSquare = chi.sparse;
    fit.degreesOfFreedom = chi.categories - 3;
    if (fit.degreesOfFreedom > 0)
        fit.pFit = boost::math::cdf(boost::math::complement(
            boost::math::chi_squared_distribution<double>(fit.degreesOfFreedom), fit.chiSquare));
    return fit;
}

} // namespace

BinormalResult fitBinormal(const std::vector<std::int64_t>& normal,
                           const std::vector<std::int64_t>& abnormal) {
    // Categories empty in both groups carry no information about any threshold.
    Vector n, s;
    for (std::size_t k = 0; k < normal.size() && k < abnormal.size(); ++k) {
        if (normal[k] < 0 || abnormal[k] < 0) return {std::nullopt, "Counts cannot be negative."};
        if (normal[k] + abnormal[k] == 0) continue;
        n.push_back(static_cast<double>(normal[k]));
        s.push_back(static_cast<double>(abnormal[k]));
    }
    if (auto reason = unfittable(n, s)) return std::move(*reason);

    const Model model(n, s);
    Vector p = startingValues(n, s);
    double ll = model.logLikelihood(p);
    const Outcome outcome = maximise(model, p, ll);
    // The counts were checked to have a maximum, so a climb that stops short of one has lost
    // its way rather than found the edge of the model.
    if (outcome != Outcome::Converged)
        return {std::nullopt, "The binormal fit did not converge for these data."};

    Vector gradient;
    Matrix hessian;
    model.derivatives(p, gradient, hessian);
    const Matrix information = negated(hessian);
    const auto factored = factor(information);
    // Scaled to unit diagonal, a pivot this small means some combination of the parameters
    // leaves the likelihood flat: the estimates along it mean nothing.
    if (!factored || factored->smallestPivot < 1e-10)
        return noFitAtBoundary("the information matrix is singular: the likelihood is flat "
                               "along a line of a, b and the thresholds");

    const Matrix inverse = covariance(*factored, p.size());
    // A profile flat over a wide range of b shows as an SE of log b in the tens.
    if (std::sqrt(std::max(0.0, inverse[1][1])) / p[1] > 10)
        return noFitAtBoundary("the profile likelihood of b is flat over a wide range");

    return {fitAt(model, p, ll, inverse, n, s), {}};
}

} // namespace dalvira::core
