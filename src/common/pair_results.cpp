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

void writeClosedFormPair(PairClass pairClass, double a, double b, int lengthMode, double level,
                         bool wantEnds, double* out) {
  writeClosedForm(pairClass, a, b, lengthMode, level, wantEnds, out);
  if (level < 0 || level > 1) {
    return;  // no set: the forms' plain arithmetic on the level, as it comes
  }
  out[0] = clampToUnit(out[0]);
  if (!wantEnds) {
    return;
  }
  out[1] = clampToUnit(out[1]);
  // Where the host's quantile function has no answer (shapes it cannot handle, such as
  // Beta(1e294, 0.01)), the constant end alone would not be a set: both ends are NaN.
  if (std::isnan(out[0]) || std::isnan(out[1])) {
    writeUnanswerable(true, out);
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
  // A few ulps beyond [0, 1] is the host's rounding (its qbeta overshoots 1 by up to 4e-14):
  // 0 or 1. Farther beyond, the host has no answer (its qbeta returns 6e173 for
  // Beta(4e18, 0.19) at 0.008): NaN.
  constexpr double kOvershoot = 1e-12;
  if (x < 0) {
    return x >= -kOvershoot ? 0.0 : kNoAnswer;
  }
  if (x > 1) {
    return x <= 1 + kOvershoot ? 1.0 : kNoAnswer;
  }
  return x;
}

void writeSearchResult(Ends ends, double a, double b, int lengthMode, bool wantEnds, double* out) {
  if (wantEnds) {
    out[0] = clampToUnit(ends.lower);
    out[1] = clampToUnit(ends.upper);
    if (std::isnan(out[0]) || std::isnan(out[1])) {
      writeUnanswerable(true, out);  // never one end without the other
    }
    return;
  }
  out[0] = clampToUnit(searchValue(ends, a, b, lengthMode != 0));
}

void writeUnanswerable(bool wantEnds, double* out) {
  out[0] = kNoAnswer;
  if (wantEnds) {
    out[1] = kNoAnswer;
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
