// The host's mathematics library, seen through one header.
//
// Every distribution function the libraries use is reached through these wrappers. The
// implementation file is the only place that includes Rmath.h: in the standalone build it is
// compiled with MATHLIB_STANDALONE against libRmath, and inside an R package build R's own
// Rmath.h maps the plain names onto the host's Rf_ exports. Keeping Rmath.h out of every other
// file also keeps its function-like macros (it defines `beta`, among others, in hosted builds)
// away from code whose variables carry those names; the implementation file drops the macros
// before it defines these wrappers, which they would otherwise rename.
#ifndef BETAPLAN_HOST_RMATH_HOST_H
#define BETAPLAN_HOST_RMATH_HOST_H

namespace betaplan::host {

// Beta distribution function: Rf_pbeta(x, a, b, lowerTail, logP).
double pbeta(double x, double a, double b, int lowerTail, int logP);
// Beta quantile function: Rf_qbeta(p, a, b, lowerTail, logP).
double qbeta(double p, double a, double b, int lowerTail, int logP);
// Beta density: Rf_dbeta(x, a, b, giveLog).
double dbeta(double x, double a, double b, int giveLog);
// Normal quantile function: Rf_qnorm5(p, mu, sigma, lowerTail, logP).
double qnorm(double p, double mu, double sigma, int lowerTail, int logP);
// The host's log-gamma function: Rf_lgammafn(x).
double lgammafn(double x);
// The standard runtime's lgamma (natural log of |Gamma(x)|), in its reentrant form so that no
// call writes the runtime's global `signgam`; the value is the same double.
double stdLgamma(double x);

}  // namespace betaplan::host

#endif
