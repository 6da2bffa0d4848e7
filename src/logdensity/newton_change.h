// Newton-Raphson change of the lower end of an interval towards equal densities at its ends.
//
// Method: Newton's method on the equal-density condition of a highest-density interval (the
// ends of the highest-density interval of a unimodal density are the interval of the given
// content with equal densities at both ends: G. E. P. Box and G. C. Tiao, Bayesian Inference
// in Statistical Analysis, 1973, section 2.8), with the quantities held as signed logarithms.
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
