// Adaptive Gauss-Kronrod quadrature of a smooth integrand on [a, b], with power-law end
// singularities mapped away.
//
// Method. The 7-point Gauss / 15-point Kronrod pair (Piessens, de Doncker-Kapenga, Ueberhuber
// and Kahaner, QUADPACK, Springer 1983, routine QK15) on each panel; the error of a panel is
// taken as |K15 - G7|, the error of the Gauss rule, which bounds the far smaller error of the
// Kronrod value it stands for. Global adaptive subdivision (as QUADPACK's QAG): the panel
// with the largest error is halved until the summed error is within the tolerance or the
// panel cap is reached.
//
// An integrand that behaves like (x - a)^gamma at an end a, -1 < gamma < 0 (a Beta density
// of shape below 1), is integrated on its end panel [a, c] in u with x = a + (c - a) u^k,
// k = ceil(1 / (gamma + 1)); the integrand in u is then bounded, u^(k (gamma + 1) - 1).
#ifndef BETAPLAN_PLANNING_GAUSS_KRONROD_H
#define BETAPLAN_PLANNING_GAUSS_KRONROD_H

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace betaplan::planning {

// Abscissae of the 15-point Kronrod rule on [-1, 1] (the odd ones, 1, 3, .., 13, are the
// 7-point Gauss nodes), and the weights of both rules.
extern const std::array<double, 15> kKronrodNodes;
extern const std::array<double, 15> kKronrodWeights;
extern const std::array<double, 15> kGaussWeights;  // 0 at the Kronrod-only nodes

// How a piece of the range is parametrised: x(t) for t in [t0, t1]. Linear: x = t. A
// singular end: x = end + (other - end) t^power (fromLow, the end below) or
// x = end - (end - other) t^power (fromHigh), t in [0, 1] for the whole piece.
struct PieceMap {
  enum Kind { linear, fromLow, fromHigh } kind = linear;
  double end = 0.0;
  double other = 0.0;
  int power = 1;
  double t0 = 0.0;
  double t1 = 1.0;
  double x(double t) const;
  double dxdt(double t) const;
  double t(double x) const;  // the inverse, for x within the piece
};

// One panel: the parameter range [t0, t1] of a piece, its Kronrod values and errors (one per
// component of the integrand) and the integrand at its nodes.
template <int K>
struct QuadraturePanelOf {
  int piece;
  double t0, t1;
  std::array<double, K> value, error;
  std::array<double, 15> x;                 // the nodes
  std::array<std::array<double, K>, 15> y;  // the integrand there (without dx/dt)
};
using QuadraturePanel = QuadraturePanelOf<1>;

// Exponent of an end's singularity, -1 < gamma; none (0) for a bounded integrand.
struct EndPowers {
  double low = 0.0;
  double high = 0.0;
};

// The pieces of [a, b] cut at the sorted breaks (those strictly inside): linear, except the
// first (last) when the low (high) power is negative.
std::vector<PieceMap> piecesOf(double a, double b, const std::vector<double>& breaks,
                               EndPowers powers);

template <int K>
struct QuadratureResultOf {
  std::array<double, K> value;
  std::array<double, K> error;
  bool converged;
  std::vector<PieceMap> pieces;
  std::vector<QuadraturePanelOf<K>> panels;  // the accepted panels, in no particular order
};

// QUADPACK's error estimate of a Kronrod value from |K15 - G7| and the integrals of |f - mean|
// and |f| over the panel: spread * min(1, (200 |K15 - G7| / spread)^1.5), and never below 50
// ulps of the integral of |f|. Not finite (an integrand that is) gives HUGE_VAL.
double kronrodError(double difference, double spread, double absolute);

// One 15-point Kronrod pass over [t0, t1] of piece `map`; f(x) gives the K components of the
// integrand at x(t).
template <int K, class F>
QuadraturePanelOf<K> kronrodPanel(const F& f, const PieceMap& map, int piece, double t0,
                                  double t1) {
  QuadraturePanelOf<K> panel;
  panel.piece = piece;
  panel.t0 = t0;
  panel.t1 = t1;
  const double half = 0.5 * (t1 - t0);
  const double centre = 0.5 * (t0 + t1);
  std::array<double, 15> jacobian;
  for (int i = 0; i < 15; ++i) {
    const double t = centre + half * kKronrodNodes[i];
    panel.x[i] = map.x(t);
    jacobian[i] = map.dxdt(t);
    panel.y[i] = f(panel.x[i]);
  }
  for (int j = 0; j < K; ++j) {
    double kronrod = 0.0;
    double gauss = 0.0;
    double absolute = 0.0;
    for (int i = 0; i < 15; ++i) {
      const double y = panel.y[i][j] * jacobian[i];
      kronrod += kKronrodWeights[i] * y;
      gauss += kGaussWeights[i] * y;
      absolute += kKronrodWeights[i] * std::fabs(y);
    }
    const double mean = 0.5 * kronrod;
    double spread = 0.0;
    for (int i = 0; i < 15; ++i) {
      spread += kKronrodWeights[i] * std::fabs(panel.y[i][j] * jacobian[i] - mean);
    }
    panel.value[j] = kronrod * half;
    panel.error[j] = kronrodError(std::fabs((kronrod - gauss) * half), spread * std::fabs(half),
                                  absolute * std::fabs(half));
  }
  return panel;
}

// The integral of f (K components) over the pieces, to |error_j| <= max(absTolerance,
// relTolerance |value_j|) for every component, with at most maxPanels panels (converged false
// when the cap stops it, a panel cannot be split, or a value is not finite). The panel halved
// next is the one of largest error relative to the first estimate of each component.
template <int K, class F>
QuadratureResultOf<K> integrateAdaptiveOf(const F& f, std::vector<PieceMap> pieces,
                                          double relTolerance, double absTolerance, int maxPanels) {
  QuadratureResultOf<K> result;
  result.converged = false;
  result.pieces = std::move(pieces);
  std::vector<QuadraturePanelOf<K>>& panels = result.panels;
  for (std::size_t i = 0; i < result.pieces.size(); ++i) {
    const PieceMap& m = result.pieces[i];
    panels.push_back(kronrodPanel<K>(f, m, static_cast<int>(i), m.t0, m.t1));
  }
  std::array<double, K> scale;
  for (int j = 0; j < K; ++j) {
    double first = 0.0;
    for (const auto& p : panels) {
      first += p.value[j];
    }
    scale[j] = std::max({absTolerance, std::fabs(first), 1e-300});
  }
  const auto badness = [&](const QuadraturePanelOf<K>& p) {
    double worst = 0.0;
    for (int j = 0; j < K; ++j) {
      worst = std::max(worst, p.error[j] / scale[j]);
    }
    return worst;
  };
  const auto byError = [&](const QuadraturePanelOf<K>& p, const QuadraturePanelOf<K>& q) {
    return badness(p) < badness(q);
  };
  std::make_heap(panels.begin(), panels.end(), byError);
  while (true) {
    bool met = true;
    bool finite = true;
    for (int j = 0; j < K; ++j) {
      double value = 0.0;
      double error = 0.0;
      for (const auto& p : panels) {
        value += p.value[j];
        error += p.error[j];
      }
      result.value[j] = value;
      result.error[j] = error;
      finite = finite && std::isfinite(value);
      met = met && error <= std::max(absTolerance, relTolerance * std::fabs(value));
    }
    if (!finite) {
      return result;
    }
    if (met) {
      result.converged = true;
      return result;
    }
    if (static_cast<int>(panels.size()) >= maxPanels) {
      return result;
    }
    std::pop_heap(panels.begin(), panels.end(), byError);
    const QuadraturePanelOf<K> worst = panels.back();
    const double mid = 0.5 * (worst.t0 + worst.t1);
    if (!(mid > worst.t0 && mid < worst.t1)) {
      // The panel is down to neighbouring doubles: it cannot be split further.
      std::push_heap(panels.begin(), panels.end(), byError);
      return result;
    }
    panels.pop_back();
    const PieceMap& m = result.pieces[static_cast<std::size_t>(worst.piece)];
    panels.push_back(kronrodPanel<K>(f, m, worst.piece, worst.t0, mid));
    std::push_heap(panels.begin(), panels.end(), byError);
    panels.push_back(kronrodPanel<K>(f, m, worst.piece, mid, worst.t1));
    std::push_heap(panels.begin(), panels.end(), byError);
  }
}

// The scalar case.
struct QuadratureResult {
  double value;
  double error;
  bool converged;
  std::vector<PieceMap> pieces;
  std::vector<QuadraturePanel> panels;
};

template <class F>
QuadratureResult integrateAdaptive(const F& f, std::vector<PieceMap> pieces, double relTolerance,
                                   double absTolerance, int maxPanels) {
  const auto g = [&](double x) { return std::array<double, 1>{f(x)}; };
  QuadratureResultOf<1> r =
      integrateAdaptiveOf<1>(g, std::move(pieces), relTolerance, absTolerance, maxPanels);
  return {r.value[0], r.error[0], r.converged, std::move(r.pieces), std::move(r.panels)};
}

}  // namespace betaplan::planning

#endif
