// Root of a function of one variable inside a bracket, by Brent's method: inverse quadratic
// or secant steps while they make progress, bisection when they do not, so that the bracket
// always holds a sign change and shrinks to the requested width.
//
// Method: R. P. Brent, Algorithms for Minimization without Derivatives (Prentice-Hall, 1973),
// chapter 4, the zero finder "zero"; the same algorithm as R's uniroot().
#ifndef BETAPLAN_COMMON_BRACKETED_ROOT_H
#define BETAPLAN_COMMON_BRACKETED_ROOT_H

#include <cmath>
#include <limits>

namespace betaplan {

// Point at which f changes sign in [a, b], given fa = f(a) and fb = f(b) of opposite signs
// (or one of them zero). Stops when the bracket is narrower than about 2 eps |x| + tolerance,
// or after maxSteps evaluations of f, returning the end of the bracket with the smaller |f|.
template <class Function>
double bracketedRoot(Function f, double a, double b, double fa, double fb, double tolerance,
                     int maxSteps) {
  constexpr double kEps = std::numeric_limits<double>::epsilon();
  if (fa == 0.0) {
    return a;
  }
  double c = a;
  double fc = fa;
  double d = b - a;
  double e = d;
  for (int step = 0; step < maxSteps; ++step) {
    if ((fb > 0.0) == (fc > 0.0)) {
      // Keep the sign change between b and c.
      c = a;
      fc = fa;
      d = b - a;
      e = d;
    }
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    const double tol = 2.0 * kEps * std::fabs(b) + 0.5 * tolerance;
    const double half = 0.5 * (c - b);
    if (std::fabs(half) <= tol || fb == 0.0) {
      return b;
    }
    if (std::fabs(e) >= tol && std::fabs(fa) > std::fabs(fb)) {
      // Interpolation: secant through a and b, or inverse quadratic through a, b and c.
      const double s = fb / fa;
      double p;
      double q;
      if (a == c) {
        p = 2.0 * half * s;
        q = 1.0 - s;
      } else {
        const double qa = fa / fc;
        const double r = fb / fc;
        p = s * (2.0 * half * qa * (qa - r) - (b - a) * (r - 1.0));
        q = (qa - 1.0) * (r - 1.0) * (s - 1.0);
      }
      if (p > 0.0) {
        q = -q;
      }
      p = std::fabs(p);
      // Accepted only when it lands well inside the bracket and shrinks faster than the
      // step before last; otherwise bisect.
      if (2.0 * p < std::fmin(3.0 * half * q - std::fabs(tol * q), std::fabs(e * q))) {
        e = d;
        d = p / q;
      } else {
        d = half;
        e = d;
      }
    } else {
      d = half;
      e = d;
    }
    a = b;
    fa = fb;
    b += std::fabs(d) > tol ? d : std::copysign(tol, half);
    fb = f(b);
  }
  return std::fabs(fb) <= std::fabs(fc) ? b : c;
}

}  // namespace betaplan

#endif
