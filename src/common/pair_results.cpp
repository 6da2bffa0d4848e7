// Classification, closed forms and the general-case output rule of the interval entry point.
//
// Flat and monotone densities have highest-density sets in closed form: the uniform density
// gives the centred interval, a decreasing density the interval [0, Q(p)], an increasing one
// [Q(1 - p), 1]. The two ways of writing the increasing class's lower end are deliberate: the
// two-value form takes the lower-tail quantile of 1 - p, the one-value form 1 minus the
// upper-tail quantile of p, which keeps its precision when p is close to 1.
#include "common/pair_results.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "host/rmath_host.h"

namespace betaplan {

PairClass classifyPair(double a, double b) {
  if ((a <= 1 && b >= 1) || (a >= 1 && b <= 1)) {
    if (a == 1 && b == 1) {
      return PairClass::flat;
    }
    if (b > a) {
      return PairClass::decreasing;
    }
    return PairClass::increasing;
  }
  if (a < 1) {
    return PairClass::uShaped;
  }
  return PairClass::unimodal;
}

void writeClosedForm(PairClass pairClass, double a, double b, int lengthMode, double level,
                     bool wantEnds, double* out) {
  const bool byLength = lengthMode != 0;
  switch (pairClass) {
    case PairClass::flat:
      if (wantEnds) {
        out[0] = (1 - level) * 0.5;
        out[1] = (1 + level) * 0.5;
      } else {
        out[0] = level;
      }
      return;
    case PairClass::decreasing:
      if (wantEnds) {
        out[0] = 0.0;
        out[1] = byLength ? level : host::qbeta(level, a, b, 1, 0);
      } else {
        out[0] = byLength ? host::pbeta(level, a, b, 1, 0) : host::qbeta(level, a, b, 1, 0);
      }
      return;
    case PairClass::increasing:
      if (wantEnds) {
        out[0] = byLength ? 1 - level : host::qbeta(1 - level, a, b, 1, 0);
        out[1] = 1.0;
      } else {
        out[0] = byLength ? host::pbeta(1 - level, a, b, 0, 0) : 1 - host::qbeta(level, a, b, 0, 0);
      }
      return;
    case PairClass::unimodal:
    case PairClass::uShaped:
      return;  // answered by the library's search
  }
}

double searchValue(Ends ends, double a, double b, bool lengthMode) {
  const bool uShaped = a < 1;
  if (!lengthMode) {
    return uShaped ? (ends.lower + 1) - ends.upper : ends.upper - ends.lower;
  }
  if (uShaped) {
    return host::pbeta(ends.upper, a, b, 0, 0) + host::pbeta(ends.lower, a, b, 1, 0);
  }
  return host::pbeta(ends.upper, a, b, 1, 0) - host::pbeta(ends.lower, a, b, 1, 0);
}

double clampToUnit(double x) {
  return x < 0 ? 0.0 : (x > 1 ? 1.0 : x);
}

void writeSearchResult(Ends ends, double a, double b, int lengthMode, bool wantEnds, double* out) {
  if (wantEnds) {
    out[0] = clampToUnit(ends.lower);
    out[1] = clampToUnit(ends.upper);
    return;
  }
  out[0] = clampToUnit(searchValue(ends, a, b, lengthMode != 0));
}

void writeUnanswerable(bool wantEnds, double* out) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  out[0] = nan;
  if (wantEnds) {
    out[1] = nan;
  }
}

bool searchInputUsable(double a, double b, double level, double tolerance) {
  // Shapes below the smallest normal double put the whole distribution within e^-(1/shape)
  // of 0 and 1, far below the resolution of doubles, where the host's Beta functions no
  // longer tell the pieces of the set apart (Beta(1e-310, 1e-310) came back as [0, 0] and
  // [0, 1]); and a shape sum beyond the largest double leaves no centre (a + b overflows).
  return a >= DBL_MIN && b >= DBL_MIN && std::isfinite(a) && std::isfinite(b) &&
         std::isfinite(a + b) && level > 0 && level < 1 && tolerance > 0;
}

}  // namespace betaplan
