// The predictive distribution P(T = t), t = 0 .. n, of the positives of an imperfect test for
// n up to kMaxImperfectSampleSize, from the rows of table_rows.h.
//
// Method. The rows are built at the node spacing of fast_criteria.h (rowSpacing()). P(T = t)
// is the sum of its column, found on a grid of every g-th t (g = max(1, n / kGridDivisions))
// over the t the rows reach and interpolated between the grid points on the scale of its
// logarithm by the 8-point Lagrange rule. The interpolant is checked at the middle of every
// gap against the column there; where it misses by more than kPointTolerance, every t of the
// gap is taken from its column instead. P(T = t) is 0 beyond the rows' reach (their tails
// are below 1e-14 of their largest entry, table_rows.h).
#ifndef BETAPLAN_PLANNING_TABLE_PREDICTIVE_H
#define BETAPLAN_PLANNING_TABLE_PREDICTIVE_H

#include <cstddef>
#include <vector>

#include "planning/fft.h"
#include "planning/table_rows.h"
#include "posterior/study_model.h"

namespace betaplan::planning {

class TablePredictive {
 public:
  TablePredictive(const posterior::StudyModel& model, int threads);
  bool valid() const { return rows_.valid(); }
  // The next batch of rows, then the columns; false once probability() is ready.
  bool step();
  const std::vector<double>& probability() const { return probability_; }

 private:
  void columns();
  int threads_;
  TableRows rows_;
  std::vector<FftWork> work_;
  std::size_t nextRow_ = 0;
  bool done_ = false;
  std::vector<double> probability_;
};

}  // namespace betaplan::planning

#endif
