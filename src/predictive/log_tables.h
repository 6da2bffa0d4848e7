// The log constant and the five log tables of the predictive distribution of positive counts.
//
// Every log-gamma value the triple sum needs is computed here, once: eleven for the constant
// and nine per count h for the tables, so that the sum itself costs additions and one
// exponential per term.
#ifndef BETAPLAN_PREDICTIVE_LOG_TABLES_H
#define BETAPLAN_PREDICTIVE_LOG_TABLES_H

#include <cstddef>
#include <cstdlib>

namespace betaplan {

// Allocation function of the scratch tables; the tables are released with std::free.
using Allocate = void* (*)(std::size_t bytes);

// Number of entries of each table for n subjects: n + 1, computed in std::size_t so that it
// does not overflow for n = INT_MAX. Requires n >= 0.
std::size_t tableLength(int n);

// The five scratch tables of `length` doubles each, indexed by a count h = 0..n. They are
// taken with `allocate` at construction and released with std::free at destruction; when any
// allocation fails, those that succeeded are released at once and allocated() is false.
class LogTables {
 public:
  LogTables(std::size_t length, Allocate allocate);
  ~LogTables();
  LogTables(const LogTables&) = delete;
  LogTables& operator=(const LogTables&) = delete;

  bool allocated() const { return diseased != nullptr; }

  // lgamma(a0 + h) + lgamma(n + b0 - h) - lgamma(a1 + b1 + h) - lgamma(a2 + b2 + n - h): the
  // parts of the log probability that depend on the number h of diseased subjects alone.
  double* diseased = nullptr;
  // lgamma(a1 + h) - lgamma(h + 1), lgamma(b1 + h) - lgamma(h + 1), lgamma(a2 + h) -
  // lgamma(h + 1) and lgamma(b2 + h) - lgamma(h + 1): one Beta numerator with its log factorial.
  double* truePositive = nullptr;
  double* falseNegative = nullptr;
  double* trueNegative = nullptr;
  double* falsePositive = nullptr;

 private:
  void release();
};

// lgamma(n + 1) + sum over i of [lgamma(ai + bi) - lgamma(ai) - lgamma(bi)] - lgamma(a0 + b0 + n),
// accumulated left to right in that order; priorAlpha and priorBeta hold the three shapes
// (prevalence, sensitivity, specificity). Defined for every n, negative included. When
// `roundingError` is given it receives the estimated rounding error of the constant (see
// fillLogTables).
double predictiveLogConstant(int n, const double* priorAlpha, const double* priorBeta,
                             double* roundingError = nullptr);

// Fills entries 0..n of the five tables for n >= 0, with lgamma(h + 1) evaluated once per h.
//
// Returns an estimate of the largest absolute rounding error that one term's exponent takes
// from the tables: per table, the largest over h of the sum of eps (|lgamma| + 1) over its
// log-gamma values, plus, for each argument formed by additions, the rounding of the argument
// times a bound on the log-gamma function's slope there. The log-gamma values cancel in the
// exponent, so their own size, not the exponent's, sets the error: for shapes of 1e15 an
// exponent near 0 is the difference of values near 3e16. The estimate is +infinity where an
// argument rounds to zero or below (n + b0 - h loses a shape below eps n entirely).
double fillLogTables(int n, const double* priorAlpha, const double* priorBeta,
                     const LogTables& tables);

}  // namespace betaplan

#endif
