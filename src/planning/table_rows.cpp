// Rows of the joint table at nodes, and columns interpolated from them; see table_rows.h.
#include "planning/table_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "planning/lagrange.h"
#include "planning/parallel.h"
#include "posterior/beta_binomial_terms.h"

namespace betaplan::planning {

namespace {

constexpr double kNegativeInfinity = -std::numeric_limits<double>::infinity();

bool goodShapes(posterior::BetaShapes s) {
  return std::isfinite(s.shape1) && s.shape1 > 0.0 && std::isfinite(s.shape2) && s.shape2 > 0.0;
}

// A beta-binomial vector scaled to a largest entry in [1, 2), cut to the entries at least
// kInputCut of it: the kept range [first, last], the full sum, and the fraction cut.
struct CutTerms {
  std::vector<double> scaled;
  int first = 0, last = -1;
  double sum = 0.0;
  double cut = 0.0;
};

// Returns false when no term is usable; mantissa and exponent are only work space, overwritten by
// each call.
bool cutTerms(int m, posterior::BetaShapes s, CutTerms& terms, std::vector<double>& mantissa,
              std::vector<int>& exponent) {
  int first = 0, last = -1;
  const double sum = posterior::scaledBetaBinomial(m, s.shape1, s.shape2, terms.scaled, mantissa,
                                                   exponent, first, last);
  if (first < 0 || !(sum > 0.0) || !std::isfinite(sum)) {
    return false;
  }
  const double keep = kInputCut;  // the largest entry is at least 1
  double cut = 0.0;
  // Cuts from the ends only and keeps at least one entry. A small entry between two large ones, as
  // in a U-shaped distribution, stays and is not counted as cut.
  while (first < last && terms.scaled[static_cast<std::size_t>(first)] < keep) {
    cut += terms.scaled[static_cast<std::size_t>(first++)];
  }
  while (last > first && terms.scaled[static_cast<std::size_t>(last)] < keep) {
    cut += terms.scaled[static_cast<std::size_t>(last--)];
  }
  terms.first = first;
  terms.last = last;
  terms.sum = sum;
  // sum still includes the cut entries, so a row divided by it lacks the cut mass instead of being
  // scaled up to hide it.
  terms.cut = cut / sum;
  return true;
}

}  // namespace

// An early return leaves valid_ false and no nodes, so nodeCount() is 0 and column() returns 0.
TableRows::TableRows(const posterior::StudyModel& model, int spacing) : n_(model.n) {
  if (model.n < 0 || spacing < 1 || !goodShapes(model.prevalence) ||
      !goodShapes(model.sensitivity) || !goodShapes(model.specificity)) {
    return;
  }
  sensitivity_ = model.sensitivity;
  specificity_ = model.specificity;
  std::vector<double> mantissa;
  std::vector<int> exponent;
  int first = 0, last = -1;
  const double sum =
      posterior::scaledBetaBinomial(n_, model.prevalence.shape1, model.prevalence.shape2,
                                    probabilityK_, mantissa, exponent, first, last);
  if (first < 0 || !(sum > 0.0) || !std::isfinite(sum)) {
    return;
  }
  for (double& p : probabilityK_) {
    p /= sum;
  }
  // Leave out the least probable outer k while their mass stays within kSkippedK.
  while (first < last) {
    const double left = probabilityK_[static_cast<std::size_t>(first)];
    const double right = probabilityK_[static_cast<std::size_t>(last)];
    const double smaller = std::min(left, right);
    // The smaller of the two ends goes first, so both tails share one allowance; first < last
    // keeps at least one k.
    if (skippedK_ + smaller > kSkippedK) {
      break;
    }
    skippedK_ += smaller;
    if (left <= right) {
      probabilityK_[static_cast<std::size_t>(first++)] = 0.0;
    } else {
      probabilityK_[static_cast<std::size_t>(last--)] = 0.0;
    }
  }
  firstK_ = first;
  lastK_ = last;
  // Near k = 0 (k = n) the true (false) positives have only k + 1 (n - k + 1) values, and
  // a row's far tails change with k faster than its spread suggests: there the nodes are
  // spaced by 1/16 of the distance to that end (every k within 16 of it), up to H.
  for (int k = first; k <= last;) {
    node_.push_back(k);
    const int distance = std::min(k, n_ - k);
    // With n = 10000 and spacing 40, a node at k = 320 steps by 20, and between 640 and 9360 the
    // full 40 applies.
    k += std::max(1, std::min(spacing, distance / kDenseEnds));
  }
  // The last k must be a node, so that every k in between has nodes on both sides.
  if (node_.back() != last) {
    node_.push_back(last);
  }
  rowFirst_.assign(node_.size(), 0);
  logRow_.assign(node_.size(), {});
  rowCut_.assign(node_.size(), 0.0);
  valid_ = true;
}

// Writes only logRow_[j], rowFirst_[j] and rowCut_[j]; the node list and the shapes are only read,
// which lets different j run at once.
void TableRows::buildRow(std::size_t j, FftWork& work) {
  const int k = node_[j];
  std::vector<double> mantissa;
  std::vector<int> exponent;
  CutTerms y, z;
  // The shapes of the specificity are swapped because Z counts the false positives among the other
  // n - k subjects.
  if (!cutTerms(k, sensitivity_, y, mantissa, exponent) ||
      !cutTerms(n_ - k, {specificity_.shape2, specificity_.shape1}, z, mantissa, exponent)) {
    // An empty row reads as flushed at every t, and a cut of 1 reports its whole mass as lost.
    logRow_[j].clear();
    rowCut_[j] = 1.0;
    return;
  }
  const int ny = y.last - y.first + 1;
  const int nz = z.last - z.first + 1;
  std::vector<double> row;
  const double* const a = y.scaled.data() + y.first;
  const double* const b = z.scaled.data() + z.first;
  if (fftIsFaster(ny, nz)) {
    fftConvolve(a, ny, b, nz, row, work);
  } else {
    directConvolve(a, ny, b, nz, row);
  }
  const double scale = 1.0 / (y.sum * z.sum);
  double largest = 0.0;
  for (double& r : row) {
    r *= scale;
    largest = std::max(largest, r);
  }
  const double floor = kRowFloor * largest;
  double flushed = 0.0;
  std::size_t lo = 0, hi = row.size();
  // The negated test also drops a NaN, and max() keeps the transform's small negative values out
  // of the flushed mass.
  while (lo < hi && !(row[lo] >= floor)) {
    flushed += std::max(0.0, row[lo++]);
  }
  while (hi > lo && !(row[hi - 1] >= floor)) {
    flushed += std::max(0.0, row[--hi]);
  }
  std::vector<double>& out = logRow_[j];
  out.resize(hi - lo);
  for (std::size_t i = lo; i < hi; ++i) {
    // An entry below the floor inside the range keeps its place, so that offset i - lo still gives
    // t.
    if (row[i] >= floor) {
      out[i - lo] = std::log(row[i]);
    } else {
      flushed += std::max(0.0, row[i]);
      out[i - lo] = kNegativeInfinity;
    }
  }
  // With y.first = 40, z.first = 5 and lo = 2 the row starts at t = 47.
  rowFirst_[j] = y.first + z.first + static_cast<int>(lo);
  // The sum of the parts lost from Y and Z is at least what their convolution loses.
  rowCut_[j] = y.cut + z.cut + flushed;
}

void TableRows::buildRows(std::size_t first, std::size_t count, int threads,
                          std::vector<FftWork>& work) {
  parallelFor(count, threads, [&](std::size_t i, int worker) {
    buildRow(first + i, work[static_cast<std::size_t>(worker)]);
  });
}

int TableRows::firstT() const {
  // Starts at the far end: with no row filled, firstT() is n and lastT() is 0, an empty range when
  // n > 0.
  int t = n_;
  for (std::size_t j = 0; j < node_.size(); ++j) {
    if (!logRow_[j].empty()) {
      t = std::min(t, rowFirst_[j]);
    }
  }
  return t;
}

int TableRows::lastT() const {
  int t = 0;
  for (std::size_t j = 0; j < node_.size(); ++j) {
    if (!logRow_[j].empty()) {
      t = std::max(t, rowFirst_[j] + static_cast<int>(logRow_[j].size()) - 1);
    }
  }
  return t;
}

double TableRows::truncation() const {
  // Each flushed entry is below the floor of its row; the interpolated entries set to 0 next
  // to them are of the same order, hence the factor 2.
  double largest = 0.0;
  // The worst row bounds the average of the cuts under P(K = k), whose weights add up to no more
  // than 1.
  for (double c : rowCut_) {
    largest = std::max(largest, c);
  }
  return 2.0 * largest;
}

TableRows::Stencils TableRows::stencils(int stride) const {
  Stencils s;
  s.stride = stride;
  if (!valid_) {
    return s;
  }
  std::vector<int> subset;
  for (std::size_t j = 0; j < node_.size(); j += static_cast<std::size_t>(stride)) {
    subset.push_back(static_cast<int>(j));
  }
  // Stride 2 over 10 nodes takes 0, 2, 4, 6, 8 and then 9, so that the last k is still bracketed.
  if (subset.back() != static_cast<int>(node_.size()) - 1) {
    subset.push_back(static_cast<int>(node_.size()) - 1);
  }
  const int m = static_cast<int>(subset.size());
  const std::size_t width = static_cast<std::size_t>(lastK_ - firstK_ + 1);
  s.first.assign(width * kStencilPoints, 0);
  s.count.assign(width, 0);
  s.weight.assign(width * kStencilPoints, 0.0);
  int q = 0;  // subset[q] is the last subset node at or below k
  for (int k = firstK_; k <= lastK_; ++k) {
    while (q + 1 < m &&
           node_[static_cast<std::size_t>(subset[static_cast<std::size_t>(q + 1)])] <= k) {
      ++q;
    }
    const std::size_t i = static_cast<std::size_t>(k - firstK_);
    int* const index = s.first.data() + i * kStencilPoints;
    double* const w = s.weight.data() + i * kStencilPoints;
    if (node_[static_cast<std::size_t>(subset[static_cast<std::size_t>(q)])] == k) {
      s.count[i] = 1;
      index[0] = subset[static_cast<std::size_t>(q)];
      w[0] = 1.0;
      continue;
    }
    const int count = std::min(kStencilPoints, m);
    const int start = stencilStart(q, count, 0, m - 1);
    s.count[i] = count;
    for (int l = 0; l < count; ++l) {
      // Every node of the stencil is listed, since with a stride above 1 they are not consecutive.
      index[l] = subset[static_cast<std::size_t>(start + l)];
    }
    // The weights depend on k but not on t, so one set serves every column.
    lagrangeWeights(
        count, [&](int l) { return node_[static_cast<std::size_t>(index[l])]; }, k, w);
  }
  return s;
}

// Changes no member, so threads may share the rows and stencils if each has its own out and logs.
double TableRows::column(int t, const Stencils& s, std::vector<double>& out,
                         std::vector<double>& logs) const {
  out.assign(static_cast<std::size_t>(n_) + 1, 0.0);
  if (!valid_) {
    return 0.0;
  }
  logs.resize(node_.size());
  for (std::size_t j = 0; j < node_.size(); ++j) {
    const int offset = t - rowFirst_[j];
    // A t outside the row's range, or an empty row, counts as flushed.
    logs[j] = offset >= 0 && offset < static_cast<int>(logRow_[j].size())
                  ? logRow_[j][static_cast<std::size_t>(offset)]
                  : kNegativeInfinity;
  }
  double total = 0.0;
  for (int k = firstK_; k <= lastK_; ++k) {
    const std::size_t i = static_cast<std::size_t>(k - firstK_);
    const double pk = probabilityK_[static_cast<std::size_t>(k)];
    if (pk == 0.0) {
      continue;
    }
    const int* const index = s.first.data() + i * kStencilPoints;
    const double* const w = s.weight.data() + i * kStencilPoints;
    double value = 0.0;
    bool flushed = false;
    for (int l = 0; l < s.count[i]; ++l) {
      const double v = logs[static_cast<std::size_t>(index[l])];
      // Weights can be negative, so -inf in the sum could become +inf or NaN; the entry stays 0
      // instead.
      if (v == kNegativeInfinity) {
        flushed = true;
        break;
      }
      value += w[l] * v;
    }
    if (flushed) {
      continue;
    }
    // value is a weighted sum of logarithms: with two nodes and weights of 0.5, entries 1e-2 and
    // 1e-4 give 1e-3, not their mean.
    const double entry = pk * std::exp(value);
    out[static_cast<std::size_t>(k)] = entry;
    total += entry;
  }
  return total;
}

}  // namespace betaplan::planning
