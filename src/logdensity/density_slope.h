// The Beta density's log normalising constant and its slope, plain or as a signed logarithm.
#ifndef BETAPLAN_LOGDENSITY_DENSITY_SLOPE_H
#define BETAPLAN_LOGDENSITY_DENSITY_SLOPE_H

#include "logdensity/signed_log.h"

namespace betaplan {

// ln B(alpha, beta) = (lgamma(alpha) + lgamma(beta)) - lgamma(alpha + beta), with the
// standard runtime's lgamma, evaluated in that order.
double logBetaFunction(double alpha, double beta);

// Slope f'(x) of the Beta(alpha, beta) density as a signed logarithm, with logNormaliser =
// logBetaFunction(alpha, beta). For densities with an interior mode or antimode (and every
// other shape pair except the three below) the two terms of
//   f'(x) B = (alpha-1) x^(alpha-2) (1-x)^(beta-1) - (beta-1) x^(alpha-1) (1-x)^(beta-2)
// are taken with the fixed signs +1 and -1 and the result's sign is turned when alpha < 1,
// which is exact when both shapes lie on the same side of 1. For alpha >= 1 > beta,
// alpha < 1 < beta and alpha = beta = 1 that rule gives no slope; there each term carries
// its true sign instead, so the result is the density's slope for every shape pair.
SignedLog densitySlope(double x, double alpha, double beta, double logNormaliser);

}  // namespace betaplan

#endif
