// Thin forwarding layer over the host's mathematics library; see rmath_host.h.
#include "host/rmath_host.h"

#include <math.h>

#include <Rmath.h>

namespace betaplan::host {

double pbeta(double x, double a, double b, int lowerTail, int logP) {
  return ::pbeta(x, a, b, lowerTail, logP);
}

double qbeta(double p, double a, double b, int lowerTail, int logP) {
  return ::qbeta(p, a, b, lowerTail, logP);
}

double dbeta(double x, double a, double b, int giveLog) {
  return ::dbeta(x, a, b, giveLog);
}

double qnorm(double p, double mu, double sigma, int lowerTail, int logP) {
  return ::qnorm5(p, mu, sigma, lowerTail, logP);
}

double lgammafn(double x) {
  return ::lgammafn(x);
}

double stdLgamma(double x) {
#if defined(__GLIBC__) || defined(__APPLE__) || defined(__FreeBSD__)
  int sign = 0;
  return ::lgamma_r(x, &sign);
#else
  return ::lgamma(x);
#endif
}

}  // namespace betaplan::host
