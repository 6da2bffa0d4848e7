// Classification of a pair and the results written for it: the closed forms of flat and
// monotone densities, and the output rule applied to the ends a search returns.
#ifndef BETAPLAN_COMMON_PAIR_RESULTS_H
#define BETAPLAN_COMMON_PAIR_RESULTS_H

#include "common/interval_types.h"

namespace betaplan {

// Class of Beta(a, b), by the comparisons in this order: monotone-or-flat first, then U-shaped
// for a < 1, else unimodal. Shapes that are NaN fall through every comparison to unimodal.
PairClass classifyPair(double a, double b);

// Writes the closed-form answer of a flat, decreasing or increasing pair: two values into
// out[0], out[1] when wantEnds, else one value into out[0]. `level` is p or L.
void writeClosedForm(PairClass pairClass, double a, double b, int lengthMode, double level,
                     bool wantEnds, double* out);

// The one-value result of a unimodal or U-shaped pair with ends `ends`: the length of the set
// in probability mode, its content in length mode (of the two outer pieces when U-shaped).
double searchValue(Ends ends, double a, double b, bool lengthMode);

// writeClosedForm for a level in [0, 1], with each value moved into [0, 1] by clampToUnit
// and two values of which one is NaN both written as NaN; other levels as writeClosedForm.
void writeClosedFormPair(PairClass pairClass, double a, double b, int lengthMode, double level,
                         bool wantEnds, double* out);

// Writes the results of a unimodal or U-shaped pair from the ends its search returned. An end
// or value that the host's functions put a few ulps outside [0, 1] is written as 0 or 1.
void writeSearchResult(Ends ends, double a, double b, int lengthMode, bool wantEnds, double* out);

// x moved into [0, 1]: within 1e-12 below 0 gives 0, within 1e-12 above 1 gives 1, farther
// outside (a host function with no answer) and NaN give NaN.
double clampToUnit(double x);

// Writes NaN for every value of a pair that cannot be answered.
void writeUnanswerable(bool wantEnds, double* out);

// True when a search can converge for the pair: both shapes finite and at least the smallest
// normal double, with a finite sum, the level strictly between 0 and 1 and the tolerance
// positive (NaN fails every test).
bool searchInputUsable(double a, double b, double level, double tolerance);

}  // namespace betaplan

#endif
