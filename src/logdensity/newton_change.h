// Newton-Raphson change of the lower end of an interval towards equal densities at its ends.
#ifndef BETAPLAN_LOGDENSITY_NEWTON_CHANGE_H
#define BETAPLAN_LOGDENSITY_NEWTON_CHANGE_H

namespace betaplan {

// The change Delta = -g(x) / g'(x) of x = lower for g(x) = f(x) - f(u(x)), with u = upper the
// matching upper end (upperEnd of common/equal_density.h), every quantity carried as a signed
// logarithm and exponentiated once, at the end. Delta > 0 says the root lies above x.
double newtonChangeWithUpper(double lower, double upper, int lengthMode, double alpha, double beta,
                             double logNormaliser);

}  // namespace betaplan

#endif
