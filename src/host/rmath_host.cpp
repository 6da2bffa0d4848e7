// Thin forwarding layer over the host's mathematics library; see rmath_host.h.
//
// Rmath.h renames its functions with object-like macros (pbeta to Rf_pbeta inside an R
// build, qnorm to qnorm5 in every build), and those macros would rename the wrappers defined
// below as well. The calls are therefore made from file-local functions written before the
// macros are dropped, and the wrappers are defined after.
#include <math.h>

#include <Rmath.h>

namespace {

double hostPbeta(double x, double a, double b, int lowerTail, int logP) {
  return pbeta(x, a, b, lowerTail, logP);
}
double hostQbeta(double p, double a, double b, int lowerTail, int logP) {
  return qbeta(p, a, b, lowerTail, logP);
}
double hostDbeta(double x, double a, double b, int giveLog) {
  return dbeta(x, a, b, giveLog);
}
double hostQnorm(double p, double mu, double sigma, int lowerTail, int logP) {
  return qnorm5(p, mu, sigma, lowerTail, logP);
}
double hostLgammafn(double x) {
  return lgammafn(x);
}

}  // namespace

#undef pbeta
#undef qbeta
#undef dbeta
#undef qnorm
#undef qnorm5
#undef lgammafn

#include "host/rmath_host.h"

namespace betaplan::host {

double pbeta(double x, double a, double b, int lowerTail, int logP) {
  return hostPbeta(x, a, b, lowerTail, logP);
}

double qbeta(double p, double a, double b, int lowerTail, int logP) {
  return hostQbeta(p, a, b, lowerTail, logP);
}

double dbeta(double x, double a, double b, int giveLog) {
  return hostDbeta(x, a, b, giveLog);
}

double qnorm(double p, double mu, double sigma, int lowerTail, int logP) {
  return hostQnorm(p, mu, sigma, lowerTail, logP);
}

double lgammafn(double x) {
  return hostLgammafn(x);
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
