#include "planning/large_n_limit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "host/no_answer.h"
#include "planning/conditioned_sets.h"
#include "planning/limits.h"

namespace betaplan::planning {

namespace {

// Subpanels per panel on which the set {L <= l} is located, and the bisection steps on l and
// on the interpolant of L.
constexpr int kSubpanels = 32;
constexpr int kMaxQuantileSteps = 200;
constexpr int kMaxCrossingSteps = 60;
// A density of pi below which a failed set search is not an error (see the integrand): the
// values at such pi, in [0, 1], can move the integrals by at most this much (the range of
// pi has length 1). Met far in the tails, e.g. pi = 0.99 under a good test, m ~ 4e-16.
constexpr double kNegligibleWeight = 1e-12;
// Panels with a node where L is unknown (m(pi) negligible or 0 there) are left out of WOC and
// their mass counted once as longest and once as shortest: the two quantiles must agree to
// this, relative (a tenth of the stated accuracy), or WOC is NaN; the upper one is given. The
// spike prior Beta(0.5, 4) with a good test leaves 3.6e-8 of mass unknown and the two apart
// by 1.2e-8.
constexpr double kUnknownWocAgreement = 1e-7;

struct Moments {
  double first, second;
};

Moments betaMoments(posterior::BetaShapes s) {
  const double total = s.shape1 + s.shape2;
  const double mean = s.shape1 / total;
  return {mean, mean * (s.shape1 + 1.0) / (total + 1.0)};
}

// At one pi: L and C, and whether they were searched.
struct PointValues {
  double length = host::kNoAnswer;
  double coverage = host::kNoAnswer;
};

// Barycentric weights of the 15 Kronrod nodes.
std::array<double, 15> barycentricWeights() {
  std::array<double, 15> w;
  for (int j = 0; j < 15; ++j) {
    double product = 1.0;
    for (int k = 0; k < 15; ++k) {
      if (k != j) {
        product *= kKronrodNodes[j] - kKronrodNodes[k];
      }
    }
    w[j] = 1.0 / product;
  }
  return w;
}

// The polynomial through (node_j, value_j) at t in [-1, 1].
double interpolate(const std::array<double, 15>& weight, const std::array<double, 15>& value,
                   double t) {
  double numerator = 0.0;
  double denominator = 0.0;
  for (int j = 0; j < 15; ++j) {
    const double d = t - kKronrodNodes[j];
    if (d == 0.0) {
      return value[j];
    }
    numerator += weight[j] * value[j] / d;
    denominator += weight[j] / d;
  }
  return numerator / denominator;
}

// One accepted panel over pi, with L and m at its nodes on [-1, 1].
struct WorstPanel {
  double low, high;
  std::array<double, 15> mass, length;
  std::array<double, kSubpanels + 1> lengthAt;  // the interpolant of L at the subpanel ends
  std::array<double, kSubpanels> subMass;       // int m over each subpanel
};

// int m over t in [a, b] within a panel (t in [-1, 1]), by the 15-point Kronrod rule on the
// interpolant, which it integrates exactly.
double massBetween(const std::array<double, 15>& weight, const WorstPanel& p, double a, double b) {
  double sum = 0.0;
  for (int i = 0; i < 15; ++i) {
    const double t = 0.5 * (a + b) + 0.5 * (b - a) * kKronrodNodes[i];
    sum += kKronrodWeights[i] * interpolate(weight, p.mass, t);
  }
  return sum * 0.5 * (b - a) * 0.5 * (p.high - p.low);
}

// int m 1[L <= l] over the panels.
double massAtMost(const std::array<double, 15>& weight, const std::vector<WorstPanel>& panels,
                  double l) {
  double sum = 0.0;
  for (const WorstPanel& p : panels) {
    for (int s = 0; s < kSubpanels; ++s) {
      const double a = -1.0 + 2.0 * s / kSubpanels;
      const double b = -1.0 + 2.0 * (s + 1) / kSubpanels;
      const bool inA = p.lengthAt[s] <= l;
      const bool inB = p.lengthAt[s + 1] <= l;
      if (inA && inB) {
        sum += p.subMass[s];
      } else if (inA != inB) {
        double lo = a;
        double hi = b;
        for (int step = 0; step < kMaxCrossingSteps && hi - lo > 1e-15; ++step) {
          const double mid = 0.5 * (lo + hi);
          if ((interpolate(weight, p.length, mid) <= l) == inA) {
            lo = mid;
          } else {
            hi = mid;
          }
        }
        const double cut = 0.5 * (lo + hi);
        sum += inA ? massBetween(weight, p, a, cut) : massBetween(weight, p, cut, b);
      }
    }
  }
  return sum;
}

}  // namespace

PositiveMoments positiveProbabilityMoments(const TestPriors& priors) {
  // pi = u + p (s - u) with p, s and u independent.
  const Moments p = betaMoments(priors.prevalence);
  const Moments s = betaMoments(priors.sensitivity);
  const Moments u = betaMoments({priors.specificity.shape2, priors.specificity.shape1});
  const double mean = u.first + p.first * (s.first - u.first);
  const double cross = u.first * s.first - u.second;                 // E u (s - u)
  const double gap = s.second - 2.0 * s.first * u.first + u.second;  // E (s - u)^2
  const double second = u.second + 2.0 * p.first * cross + p.second * gap;
  return {mean, std::sqrt(std::max(0.0, second - mean * mean))};
}

bool limitComputable(const TestPriors& priors) {
  const posterior::BetaShapes& p = priors.prevalence;
  // The prevalence prior's weaker singularity ends up at 1 (limitPoint mirrors); a test
  // prior's singular ends can fall on either end of the inner integral.
  const double atOne = std::min(p.shape1, p.shape2) < 1.0 ? std::max(p.shape1, p.shape2) : 1.0;
  return atOne >= kSmallestShape &&
         std::min({priors.sensitivity.shape1, priors.sensitivity.shape2, priors.specificity.shape1,
                   priors.specificity.shape2}) >= kSmallestShape;
}

LimitPoint limitPoint(const TestPriors& priors, double pi, const CriteriaRequest& request) {
  const posterior::BetaShapes& p = priors.prevalence;
  const bool mirror = p.shape2 < 1.0 && p.shape2 < p.shape1;
  const TestPriors mirrored{{p.shape2, p.shape1}, priors.specificity, priors.sensitivity};
  const ConditionedPrior g(mirror ? mirrored : priors, mirror ? 1.0 - pi : pi);
  LimitPoint point{std::exp(g.logMarginal()), host::kNoAnswer, host::kNoAnswer, false};
  if (!g.valid()) {
    // A quadrature of g(. | pi) that failed where the scan found f_prev h below
    // e^kNegligibleLog everywhere: m(pi) is 0 in a double (its scan top is within e^60 of
    // the true one).
    point.failed = std::isnan(g.logMarginal()) && !(g.scanTop() < kNegligibleLog);
    if (!point.failed) {
      point.mass = 0.0;
    }
    return point;
  }
  if (!(point.mass > 0.0)) {
    return point;
  }
  if (request.wantLength) {
    point.length = conditionedHighestDensitySet(g, request.level).length;
  }
  if (request.wantCoverage) {
    point.coverage = conditionedBestWindow(g, request.width);
  }
  return point;
}

LimitValues largeSampleLimit(const TestPriors& priors, const CriteriaRequest& request,
                             const std::function<bool()>& keepGoing) {
  LimitValues out{
      host::kNoAnswer, host::kNoAnswer, host::kNoAnswer, host::kNoAnswer, 0, false, false, {}};
  if (!limitComputable(priors)) {
    return out;
  }
  std::unordered_map<double, PointValues> seen;
  bool stopped = false;
  const auto integrand = [&](double pi) -> std::array<double, 3> {
    if (stopped || (keepGoing && !keepGoing())) {
      stopped = true;
      return {host::kNoAnswer, host::kNoAnswer, host::kNoAnswer};
    }
    const LimitPoint point = limitPoint(priors, pi, request);
    if (point.failed) {
      return {host::kNoAnswer, host::kNoAnswer, host::kNoAnswer};
    }
    const double m = point.mass;
    if (!(m > 0.0)) {
      return {m, m, m};  // m(pi) below the doubles: no weight
    }
    ++out.positiveNodes;
    seen[pi] = {point.length, point.coverage};
    // Where a search fails at a pi of negligible weight, its value (in [0, 1]) moves the
    // integral by less than that weight: it is counted as 0, and as unknown for WOC.
    const auto weighted = [&](double value) {
      return std::isnan(value) && m < kNegligibleWeight ? 0.0 : m * value;
    };
    return {m, request.wantLength ? weighted(point.length) : 0.0,
            request.wantCoverage ? weighted(point.coverage) : 0.0};
  };
  const PositiveMoments moments = positiveProbabilityMoments(priors);
  std::vector<double> breaks;
  for (double k : {-6.0, -4.0, -3.0, -2.0, -1.0, 0.0, 1.0, 2.0, 3.0, 4.0, 6.0, 9.0}) {
    breaks.push_back(moments.mean + k * moments.sd);
  }
  const QuadratureResultOf<3> r = integrateAdaptiveOf<3>(
      integrand, piecesOf(0.0, 1.0, breaks, EndPowers{}), kLimitTolerance, 0.0, kMaxLimitPanels);
  if (stopped) {
    out.interrupted = true;
    return out;
  }
  out.converged = r.converged;
  if (!r.converged) {
    return out;
  }
  const double mass = r.value[0];
  out.massError = std::fabs(mass - 1.0);
  if (request.wantLength) {
    out.alc = r.value[1] / mass;
  }
  if (request.wantCoverage) {
    // Each C(pi) is at most 1: a ratio above it is rounding.
    out.acc = std::min(1.0, r.value[2] / mass);
  }
  if (!request.wantLength) {
    return out;
  }

  // WOC from the panels' interpolants of L and m.
  static const std::array<double, 15> weight = barycentricWeights();
  std::vector<WorstPanel> panels;
  double longest = 0.0;
  double shortest = 1.0;
  double unknownMass = 0.0;
  for (const QuadraturePanelOf<3>& q : r.panels) {
    WorstPanel p;
    const PieceMap& map = r.pieces[static_cast<std::size_t>(q.piece)];
    p.low = map.x(q.t0);
    p.high = map.x(q.t1);
    bool known = true;
    for (int i = 0; i < 15; ++i) {
      p.mass[i] = q.y[i][0];
      const auto found = seen.find(q.x[i]);
      p.length[i] = found == seen.end() ? host::kNoAnswer : found->second.length;
      known = known && std::isfinite(p.length[i]);
    }
    if (!known) {
      // Nodes where m underflows: the panel's mass is counted as longest, as skipped
      // outcomes are at finite n.
      unknownMass += q.value[0];
      continue;
    }
    for (int i = 0; i < 15; ++i) {
      longest = std::max(longest, p.length[i]);
      shortest = std::min(shortest, p.length[i]);
    }
    for (int s = 0; s <= kSubpanels; ++s) {
      p.lengthAt[s] = interpolate(weight, p.length, -1.0 + 2.0 * s / kSubpanels);
    }
    for (int s = 0; s < kSubpanels; ++s) {
      p.subMass[s] =
          massBetween(weight, p, -1.0 + 2.0 * s / kSubpanels, -1.0 + 2.0 * (s + 1) / kSubpanels);
    }
    panels.push_back(p);
  }
  if (panels.empty() || unknownMass > 0.5 * (1.0 - request.worst) * mass) {
    return out;
  }
  for (const WorstPanel& p : panels) {
    for (int s = 0; s < kSubpanels; ++s) {
      out.lengths.from.push_back(std::min(p.lengthAt[s], p.lengthAt[s + 1]));
      out.lengths.to.push_back(std::max(p.lengthAt[s], p.lengthAt[s + 1]));
      out.lengths.mass.push_back(p.subMass[s] / mass);
    }
  }
  out.lengths.unknown = unknownMass / mass;
  if (!(request.worst < 1.0)) {
    out.woc = longest;
    return out;
  }
  double lo = shortest;
  double hi = longest;
  for (const WorstPanel& p : panels) {
    for (double l : p.lengthAt) {
      lo = std::min(lo, l);
      hi = std::max(hi, l);
    }
  }
  // The mass of the panels where L is unknown is counted once as longest (the upper answer)
  // and once as shortest (the lower); the two must agree to kUnknownWocAgreement.
  const auto quantile = [&](double start) {
    double a = lo;
    double b = hi;
    for (int step = 0; step < kMaxQuantileSteps && b - a > 1e-13 * b; ++step) {
      const double mid = 0.5 * (a + b);
      if (start + massAtMost(weight, panels, mid) >= request.worst * mass) {
        b = mid;
      } else {
        a = mid;
      }
    }
    return b;
  };
  const double upper = quantile(0.0);
  const double lower = unknownMass > 0.0 ? quantile(unknownMass) : upper;
  if (!(upper - lower <= kUnknownWocAgreement * upper)) {
    return out;
  }
  out.woc = upper;
  return out;
}

}  // namespace betaplan::planning
