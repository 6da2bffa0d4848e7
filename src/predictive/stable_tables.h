// The five log tables of the predictive distribution in a form that keeps its accuracy at
// every finite positive shape.
//
// Method: ratios of rising factorials, summed in logarithms with compensated summation
// (A. Neumaier, "Rundungsfehleranalyse einiger Verfahren zur Summation endlicher Summen",
// ZAMM 54 (1974) 39-51: Kahan's compensated sum, kept accurate when a term exceeds the sum).
//
// The log-gamma form of the tables subtracts values of the size of lgamma(shape), so for very
// large shapes (1e9 and more) or shapes below eps n the exponents lose most of their digits.
// With the three priors integrated out, each Beta-function ratio of a table's probability is a
// ratio of rising factorials, (a)_c = a (a + 1) ... (a + c - 1):
//
//   B(a + c, b + d) / B(a, b) = (a)_c (b)_d / (a + b)_(c + d).
//
// Dividing every factor by s = a + b turns this into three products of moderate numbers,
//
//   (a)_c / s^c = prod (a + i) / s,   (b)_d / s^d = prod (b + i) / s,
//   (s)_(c + d) / s^(c + d) = prod (1 + i / s),
//
// whose logarithms are sums of logs of ratios that are formed to a few eps each. The tables
// below hold those sums with the log factorials of the multinomial coefficient, arranged so
// that the same triple sum reads them as it reads the log-gamma tables:
//
//   diseased[h]      = A0(h) + B0(n - h) - G1(h) - G2(n - h)
//   truePositive[h]  = A1(h) - log h!     falseNegative[h] = B1(h) - log h!
//   trueNegative[h]  = A2(h) - log h!     falsePositive[h] = B2(h) - log h!
//   constant         = log n! - G0(n)
//
// with Ai(c) = log (ai)_c / si^c, Bi(c) = log (bi)_c / si^c and Gi(c) = log (si)_c / si^c.
// Each sum is accumulated with a compensated (Neumaier) sum, so an exponent's error is a few
// eps times the size of these moderate values, whatever the size of the shapes.
#ifndef BETAPLAN_PREDICTIVE_STABLE_TABLES_H
#define BETAPLAN_PREDICTIVE_STABLE_TABLES_H

#include "predictive/log_tables.h"

namespace betaplan {

// Fills entries 0..n of the five tables (n >= 0) in the rising-factorial form for shapes that
// are all finite and positive, and stores the constant in *logConstant. Calls no log-gamma
// function. Returns false when a table entry or the constant is not finite, which finite
// positive shapes do not produce.
bool fillStableTables(int n, const double* priorAlpha, const double* priorBeta,
                      const LogTables& tables, double* logConstant);

}  // namespace betaplan

#endif
