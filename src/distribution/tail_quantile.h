// Quantiles of a distribution on [0, 1] for a probability in either tail, given as it is or as
// its logarithm, from a function that answers lower-tail probabilities only.
//
// Method. The probability in the stated tail and its complement are both formed to full
// accuracy (1 - p is exact for p in [0.5, 1]; from a logarithm by exp and -expm1). A
// lower-tail probability above one half is answered through the mirrored distribution,
// x = 1 - Q(1 - p; beta, alpha), so that probabilities near 0 and near 1 in either tail keep
// their digits. A plain lower-tail probability goes to the function unchanged, so that the
// default answers are the function's own.
#ifndef BETAPLAN_DISTRIBUTION_TAIL_QUANTILE_H
#define BETAPLAN_DISTRIBUTION_TAIL_QUANTILE_H

namespace betaplan::distribution {

// Q(p; alpha, beta) for a lower-tail probability p.
using LowerQuantile = double (*)(double p, double alpha, double beta);

// The quantile of Beta(alpha, beta) at `probability`, read as P(X <= x) when lowerTail, else
// P(X > x), and as a logarithm when logP.
double tailQuantile(LowerQuantile quantile, double probability, double alpha, double beta,
                    bool lowerTail, bool logP);

}  // namespace betaplan::distribution

#endif
