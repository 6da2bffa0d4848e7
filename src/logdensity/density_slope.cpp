// Beta density slope in signed logarithms; see density_slope.h.
#include "logdensity/density_slope.h"

#include <cmath>

#include "host/rmath_host.h"

namespace betaplan {

double logBetaFunction(double alpha, double beta) {
  const double lgA = host::stdLgamma(alpha);
  const double lgB = host::stdLgamma(beta);
  const double lgAB = host::stdLgamma(alpha + beta);
  return (lgA + lgB) - lgAB;
}

SignedLog densitySlope(double x, double alpha, double beta, double logNormaliser) {
  const double logX = std::log(x);
  const double log1mX = std::log(1 - x);
  // ln of the two bracketed terms' magnitudes; a shape equal to 1 makes its term ln 0 = -inf,
  // which signedLogSum drops.
  const double t0 = ((alpha - 2) * logX + std::log(std::fabs(alpha - 1))) + (beta - 1) * log1mX;
  const double t1 = ((alpha - 1) * logX + std::log(std::fabs(beta - 1))) + (beta - 2) * log1mX;
  const bool fixedSignsHold =
      !((alpha >= 1 && beta < 1) || (alpha < 1 && beta > 1) || (alpha == 1 && beta == 1));
  SignedLog slope;
  if (alpha == 1 && beta == 1 && x > 0 && x < 1) {
    // The uniform density is flat: both terms vanish, and the slope is an exact zero.
    slope = {-INFINITY, 1.0};
  } else if (fixedSignsHold) {
    slope = signedLogSum({t0, 1.0}, {t1, -1.0});
    slope.logMagnitude = slope.logMagnitude - logNormaliser;
    if (alpha < 1) {
      slope.sign = -slope.sign;
    }
  } else {
    // Shapes on opposite sides of 1 (or the flat density): sign(alpha - 1) on the first term,
    // sign(1 - beta) on the second; a zero term's sign does not matter.
    slope = signedLogSum({t0, alpha > 1 ? 1.0 : -1.0}, {t1, beta < 1 ? 1.0 : -1.0});
    slope.logMagnitude = slope.logMagnitude - logNormaliser;
  }
  return slope;
}

}  // namespace betaplan
