// A Beta prior from two or more quantile statements, by least squares on the probability
// scale: the shapes that minimise
//   S(alpha, beta) = sum_i (F(x_i; alpha, beta) - p_i)^2
// over log alpha and log beta, by a Levenberg-Marquardt iteration with central difference
// quotients. It starts from the library's two-quantile solution for a pair of the statements
// (the pair with the smallest sum of squares among a few candidates), and from a grid of shapes
// when no pair of statements has a solution. When the statements are consistent, as two
// usable statements always are, the minimum is 0 and the fit is the exact solution.
#ifndef BETAPLAN_ELICITATION_LEAST_SQUARES_FIT_H
#define BETAPLAN_ELICITATION_LEAST_SQUARES_FIT_H

#include <cstddef>

#include "elicitation/concentration_fit.h"
#include "quantilefit/statements.h"

namespace betaplan {

struct LeastSquaresFit {
  BetaShapes shapes;    // NaN when the statements are unusable or the fit ends outside range
  double sumOfSquares;  // S at the shapes
  int steps;            // Levenberg-Marquardt steps taken, rejected trial steps included
  ElicitationStatus status;
};

// The least-squares fit to `count` statements. Every statement must be usable and count at
// least 2; otherwise the status is `unusable`. `achieved`, when not null, receives
// F(x_i; alpha, beta) for each statement (NaN when there are no shapes).
LeastSquaresFit fitQuantileStatements(const QuantileStatement* statements, std::size_t count,
                                      double* achieved);

}  // namespace betaplan

#endif
