#include "planning/gauss_kronrod.h"

#include <cfloat>

namespace betaplan::planning {

// QUADPACK's QK15 abscissae and weights, reordered from -1 to 1.
const std::array<double, 15> kKronrodNodes = {
    -0.991455371120812639206854697526329, -0.949107912342758524526189684047851,
    -0.864864423359769072789712788640926, -0.741531185599394439863864773280788,
    -0.586087235467691130294144845693013, -0.405845151377397166906606412076961,
    -0.207784955007898467600689403773245, 0.0,
    0.207784955007898467600689403773245,  0.405845151377397166906606412076961,
    0.586087235467691130294144845693013,  0.741531185599394439863864773280788,
    0.864864423359769072789712788640926,  0.949107912342758524526189684047851,
    0.991455371120812639206854697526329};

const std::array<double, 15> kKronrodWeights = {
    0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
    0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
    0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
    0.204432940075298892414161999234649, 0.209482141084727828012999174891714,
    0.204432940075298892414161999234649, 0.190350578064785409913256402421014,
    0.169004726639267902826583426598550, 0.140653259715525918745189590510238,
    0.104790010322250183839876322541518, 0.063092092629978553290700663189204,
    0.022935322010529224963732008058970};

const std::array<double, 15> kGaussWeights = {
    0.0, 0.129484966168869693270611432679082, 0.0, 0.279705391489276667901467771423780,
    0.0, 0.381830050505118944950369775488975, 0.0, 0.417959183673469387755102040816327,
    0.0, 0.381830050505118944950369775488975, 0.0, 0.279705391489276667901467771423780,
    0.0, 0.129484966168869693270611432679082, 0.0};

double kronrodError(double difference, double spread, double absolute) {
  double error = difference;
  if (spread != 0.0 && error != 0.0) {
    error = spread * std::min(1.0, std::pow(200.0 * error / spread, 1.5));
  }
  error = std::max(50.0 * DBL_EPSILON * absolute, error);
  return std::isfinite(error) ? error : HUGE_VAL;
}

double PieceMap::x(double t) const {
  double value = t;
  switch (kind) {
    case fromLow:
      value = end + (other - end) * std::pow(t, power);
      break;
    case fromHigh:
      value = end - (end - other) * std::pow(t, power);
      break;
    default:
      return t;
  }
  // Next to an end other than 0 the doubles cannot show points closer than an ulp: such a
  // point is taken one ulp inside, where the integrand is finite. The part of the integral
  // within an ulp of the end is then lost: for (x - end)^gamma about ulp^(gamma + 1) /
  // (gamma + 1) of it (2e-8 for gamma = -1/2 at 1), which is why callers keep the stronger
  // singularity at 0.
  return value == end && t > 0.0 ? std::nextafter(end, other) : value;
}

double PieceMap::dxdt(double t) const {
  switch (kind) {
    case fromLow:
      return power * (other - end) * std::pow(t, power - 1);
    case fromHigh:
      return power * (end - other) * std::pow(t, power - 1);
    default:
      return 1.0;
  }
}

double PieceMap::t(double xValue) const {
  switch (kind) {
    case fromLow:
      return std::pow(std::clamp((xValue - end) / (other - end), 0.0, 1.0), 1.0 / power);
    case fromHigh:
      return std::pow(std::clamp((end - xValue) / (end - other), 0.0, 1.0), 1.0 / power);
    default:
      return xValue;
  }
}

namespace {

int powerFor(double gamma) {
  // gamma > -1; the end panel's integrand in u is u^(k (gamma + 1) - 1), bounded for
  // k (gamma + 1) >= 1. Shapes below 1/64 are beyond what the callers meet; the cap keeps
  // u^k representable.
  return std::min(64, static_cast<int>(std::ceil(1.0 / (gamma + 1.0))));
}

}  // namespace

std::vector<PieceMap> piecesOf(double a, double b, const std::vector<double>& breaks,
                               EndPowers powers) {
  std::vector<double> cuts{a};
  for (double x : breaks) {
    if (x > a && x < b) {
      cuts.push_back(x);
    }
  }
  cuts.push_back(b);
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  if (cuts.size() == 2 && powers.low < 0.0 && powers.high < 0.0) {
    // Each singular end needs a piece of its own.
    cuts.insert(cuts.begin() + 1, 0.5 * (a + b));
  }
  std::vector<PieceMap> pieces;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    PieceMap m;
    m.kind = PieceMap::linear;
    m.t0 = cuts[i];
    m.t1 = cuts[i + 1];
    const bool first = i == 0;
    const bool last = i + 2 == cuts.size();
    if (first && powers.low < 0.0) {
      m.kind = PieceMap::fromLow;
      m.end = cuts[i];
      m.other = cuts[i + 1];
      m.power = powerFor(powers.low);
      m.t0 = 0.0;
      m.t1 = 1.0;
    } else if (last && powers.high < 0.0) {
      m.kind = PieceMap::fromHigh;
      m.end = cuts[i + 1];
      m.other = cuts[i];
      m.power = powerFor(powers.high);
      m.t0 = 0.0;
      m.t1 = 1.0;
    }
    pieces.push_back(m);
  }
  return pieces;
}

}  // namespace betaplan::planning
