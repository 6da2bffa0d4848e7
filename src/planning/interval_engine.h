// The planning core's one door into the interval search: lengths of highest-density sets and
// contents of best intervals of a given length, for a batch of Beta distributions.
#ifndef BETAPLAN_PLANNING_INTERVAL_ENGINE_H
#define BETAPLAN_PLANNING_INTERVAL_ENGINE_H

#include <cstddef>

namespace betaplan::planning {

// out[i] = total length of the highest-density set of Beta(alpha[i], beta[i]) whose content
// is `level` (NaN where the search cannot answer).
void highestDensityLengths(const double* alpha, const double* beta, std::size_t count, double level,
                           double tolerance, double* out);

// out[i] = the largest probability that any interval of length `width` holds under
// Beta(alpha[i], beta[i]): the content of the highest-density set of that length when the
// density has one interior mode or is monotone, the heavier end interval when it is U-shaped.
void bestIntervalContents(const double* alpha, const double* beta, std::size_t count, double width,
                          double tolerance, double* out);

}  // namespace betaplan::planning

#endif
