// Newton-Raphson change of the lower end, in signed logarithms.
//
// With f the Beta density, x the lower end and u(x) its matching upper end, the root sought
// is that of g(x) = f(x) - f(u(x)), whose derivative is g'(x) = f'(x) - f'(u) du/dx with
// du/dx = 1 in length mode and f(x)/f(u) in probability mode (F(u) - F(x) is held fixed).
// Densities and slopes are combined as signed logarithms and only the ratio |g| / |g'| is
// exponentiated, so the change stays finite and accurate where f(x) and f(u) lie many orders
// of magnitude apart or beyond the range of a double.
#include "logdensity/newton_change.h"

#include <cmath>

#include "host/rmath_host.h"
#include "logdensity/density_slope.h"
#include "logdensity/signed_log.h"

namespace betaplan {

double newtonChangeWithUpper(double lower, double upper, int lengthMode, double alpha, double beta,
                             double logNormaliser) {
  const double logDensityLower = host::dbeta(lower, alpha, beta, 1);
  const double logDensityUpper = host::dbeta(upper, alpha, beta, 1);
  const SignedLog slopeLower = densitySlope(lower, alpha, beta, logNormaliser);
  SignedLog slopeUpper = densitySlope(upper, alpha, beta, logNormaliser);
  // (G, sigma): ln|f(x) - f(u)| and the sign of g(x).
  const SignedLog gap = signedLogSum({logDensityLower, 1.0}, {logDensityUpper, -1.0});
  if (lengthMode == 0) {
    // ln|f'(u) du/dx| with du/dx = f(x) / f(u).
    slopeUpper.logMagnitude = (logDensityLower - logDensityUpper) + slopeUpper.logMagnitude;
  }
  // (K, tau): ln|g'(x)| and the sign of -g'(x) = -f'(x) + f'(u) du/dx.
  const SignedLog minusDerivative =
      signedLogSum({slopeLower.logMagnitude, -slopeLower.sign}, slopeUpper);
  return (gap.sign * minusDerivative.sign) *
         std::exp(gap.logMagnitude - minusDerivative.logMagnitude);
}

}  // namespace betaplan
