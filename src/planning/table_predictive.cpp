// The predictive of the positives from interpolated columns; see table_predictive.h.
#include "planning/table_predictive.h"

#include <algorithm>
#include <cmath>

#include "planning/fast_criteria.h"
#include "planning/lagrange.h"
#include "planning/parallel.h"

namespace betaplan::planning {

namespace {

// n = 5000 puts a grid point at every 10th t; below n = 1000 the spacing is 1 and every t is a
// column.
constexpr int kGridDivisions = 500;
// An absolute error in P(T = t), not a relative one.
constexpr double kPointTolerance = 1e-13;
constexpr std::size_t kRowsPerStep = 4;

}  // namespace

TablePredictive::TablePredictive(const posterior::StudyModel& model, int threads)
    : threads_(std::max(1, threads)),
      rows_(model, rowSpacing(model)),
      work_(static_cast<std::size_t>(std::max(1, threads))) {
  // Bad shapes finish at once: step() returns false and probability() stays empty.
  done_ = !rows_.valid();
}

bool TablePredictive::step() {
  if (done_) {
    return false;
  }
  // One call does at most 32 rows with 8 threads, then returns to the caller.
  if (nextRow_ < rows_.nodeCount()) {
    const std::size_t count =
        std::min(rows_.nodeCount() - nextRow_, kRowsPerStep * static_cast<std::size_t>(threads_));
    rows_.buildRows(nextRow_, count, threads_, work_);
    nextRow_ += count;
    return true;
  }
  // Runs only after the last row, as an unbuilt row would read as empty and drop out of the sums.
  columns();
  done_ = true;
  return false;
}

void TablePredictive::columns() {
  const int n = rows_.n();
  probability_.assign(static_cast<std::size_t>(n) + 1, 0.0);
  const TableRows::Stencils stencils = rows_.stencils(1);
  const int first = rows_.firstT();
  const int last = rows_.lastT();
  if (first > last) {
    return;
  }
  const int spacing = std::max(1, n / kGridDivisions);
  std::vector<int> grid;
  for (int t = first; t <= last; t += spacing) {
    grid.push_back(t);
  }
  // The last t closes the final gap, so no t is extrapolated.
  if (grid.back() != last) {
    grid.push_back(last);
  }
  const auto columnsAt = [&](const std::vector<int>& t) {
    std::vector<double> p(t.size());
    // Each task has its own column and logs and writes only p[i]; probability_ is filled after the
    // join.
    parallelFor(t.size(), threads_, [&](std::size_t i, int) {
      std::vector<double> column, logs;
      p[i] = rows_.column(t[i], stencils, column, logs);
    });
    for (std::size_t i = 0; i < t.size(); ++i) {
      probability_[static_cast<std::size_t>(t[i])] = p[i];
    }
  };
  columnsAt(grid);
  const int m = static_cast<int>(grid.size());
  // The interpolant of the gap after grid point i at t.
  const auto interpolate = [&](int i, int t) {
    // Uses only grid points, so values already filled in between them never feed another estimate.
    const int count = std::min(kStencilPoints, m);
    const int start = stencilStart(i, count, 0, m - 1);
    return logLagrange(
        count, [&](int l) { return grid[static_cast<std::size_t>(start + l)]; },
        [&](int l) {
          return probability_[static_cast<std::size_t>(grid[static_cast<std::size_t>(start + l)])];
        },
        t);
  };
  std::vector<int> middle, gap;
  for (int i = 0; i + 1 < m; ++i) {
    // Neighbouring grid points have nothing between them to check.
    if (grid[static_cast<std::size_t>(i) + 1] - grid[static_cast<std::size_t>(i)] > 1) {
      middle.push_back(grid[static_cast<std::size_t>(i)] +
                       (grid[static_cast<std::size_t>(i) + 1] - grid[static_cast<std::size_t>(i)]) /
                           2);
      gap.push_back(i);
    }
  }
  std::vector<double> estimate(middle.size());
  for (std::size_t j = 0; j < middle.size(); ++j) {
    estimate[j] = interpolate(gap[j], middle[j]);
  }
  columnsAt(middle);
  std::vector<int> every;
  for (std::size_t j = 0; j < middle.size(); ++j) {
    const double actual = probability_[static_cast<std::size_t>(middle[j])];
    const int from = grid[static_cast<std::size_t>(gap[j])];
    const int to = grid[static_cast<std::size_t>(gap[j]) + 1];
    // With a gap from 100 to 110 and middle 105, a miss sends 101 to 104 and 106 to 109 to every;
    // the middle keeps its column value either way.
    if (std::fabs(estimate[j] - actual) > kPointTolerance) {
      for (int t = from + 1; t < to; ++t) {
        if (t != middle[j]) {
          every.push_back(t);
        }
      }
    } else {
      for (int t = from + 1; t < to; ++t) {
        if (t != middle[j]) {
          probability_[static_cast<std::size_t>(t)] = interpolate(gap[j], t);
        }
      }
    }
  }
  // The missed gaps are pooled into one parallel pass; an empty list does nothing.
  columnsAt(every);
}

}  // namespace betaplan::planning
