/* The host functions under the names R exports them by (Rf_pbeta, ...), answered by the
 * standalone math library that the CMake build links. Preloaded into reference_doubles, it
 * makes the R-built libraries call the same host functions as the CMake-built ones, so that
 * the comparison sees the libraries' own arithmetic alone: R's own math in libR.so and
 * Debian's libRmath are separate builds of the host and need not give the same doubles. */
#ifndef MATHLIB_STANDALONE
#define MATHLIB_STANDALONE
#endif
#include <Rmath.h>

double Rf_pbeta(double x, double a, double b, int lowerTail, int logP) {
  return pbeta(x, a, b, lowerTail, logP);
}
double Rf_qbeta(double p, double a, double b, int lowerTail, int logP) {
  return qbeta(p, a, b, lowerTail, logP);
}
double Rf_dbeta(double x, double a, double b, int giveLog) {
  return dbeta(x, a, b, giveLog);
}
double Rf_qnorm5(double p, double mu, double sigma, int lowerTail, int logP) {
  return qnorm5(p, mu, sigma, lowerTail, logP);
}
double Rf_lgammafn(double x) {
  return lgammafn(x);
}
