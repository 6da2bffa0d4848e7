// The joint distribution P(K = k, T = t) of a large study without its n^2 table: the rows
// P(T = t | K = k) are computed at every H-th k (the nodes) and the columns that an outcome
// needs are interpolated between them.
//
// Method. For a node k the row is the convolution of Y ~ BetaBinomial(k, aSe, bSe) and
// Z ~ BetaBinomial(n - k, bSp, aSp) (see study_model.h). Both are cut to the entries at least
// kInputCut of their largest (the cut mass is added to truncation()), convolved by the
// transform or term by term, whichever is faster, and divided by their sums. Entries below
// kRowFloor of the row's largest are rounding noise of the transform and are flushed (their
// total, too, goes to truncation()). Between nodes a row is smooth in k once it is taken as
// log P(T = t | K = k): its logarithm at each t is the 8-point Lagrange interpolant of the
// nearest nodes' logarithms (interpolating the probabilities themselves fails, since the
// rows move along t as k grows); where a node of the stencil has a flushed entry the value is
// 0. Columns are then P(K = k) times the interpolated rows, O(n) work per column. P(K = k)
// is exact at every k (ratio recurrence); the least probable k whose mass stays within
// kSkippedK are left out (skippedK()).
//
// Near k = 0 and k = n the nodes are spaced by 1/16 of the distance to that end (kDenseEnds),
// up to H. With H = 1 every row is a node and nothing is interpolated.
#ifndef BETAPLAN_PLANNING_TABLE_ROWS_H
#define BETAPLAN_PLANNING_TABLE_ROWS_H

#include <cstddef>
#include <vector>

#include "planning/fft.h"
#include "posterior/study_model.h"

namespace betaplan::planning {

constexpr double kInputCut = 1e-18;
constexpr double kRowFloor = 1e-14;
constexpr double kSkippedK = 1e-16;
// Near 0 and n the nodes are spaced by 1/kDenseEnds of the distance to that end, up to H.
constexpr int kDenseEnds = 16;

class TableRows {
 public:
  // Reads only the shapes and n of an imperfect-test model; valid() is false for bad shapes
  // or when no P(K = k) is representable. `spacing` >= 1 is H.
  TableRows(const posterior::StudyModel& model, int spacing);
  bool valid() const { return valid_; }
  int n() const { return n_; }
  int firstK() const { return firstK_; }
  int lastK() const { return lastK_; }
  std::size_t nodeCount() const { return node_.size(); }
  // Builds the row of node j; thread-safe for distinct j, each thread with its own work.
  void buildRow(std::size_t j, FftWork& work);
  // Builds the rows of nodes first .. first + count - 1 among `threads` threads, thread w
  // with work[w] (work.size() >= threads).
  void buildRows(std::size_t first, std::size_t count, int threads, std::vector<FftWork>& work);
  // Once every row is built: the range of t that some row reaches.
  int firstT() const;
  int lastT() const;
  // Sum of the probability cut or flushed, over the rows, weighted by P(K = k) of the nodes
  // (an upper bound on the L1 change of every column together).
  double truncation() const;
  double skippedK() const { return skippedK_; }

  // Which nodes a column is interpolated from: stride 1 uses every node, stride 2 every other
  // node (the check of the node spacing by halving).
  struct Stencils {
    int stride = 1;
    std::vector<int> first;      // per k - firstK: index of the stencil's first node
    std::vector<int> count;      // its number of nodes (8, fewer when there are few)
    std::vector<double> weight;  // 8 Lagrange weights per k
  };
  Stencils stencils(int stride) const;

  // Column t into out[0..n] (k outside firstK..lastK are 0); returns its sum P(T = t).
  // `logs` is work space.
  double column(int t, const Stencils& s, std::vector<double>& out,
                std::vector<double>& logs) const;

 private:
  int n_ = 0;
  bool valid_ = false;
  posterior::BetaShapes sensitivity_{1, 1}, specificity_{1, 1};
  int firstK_ = 0, lastK_ = -1;
  double skippedK_ = 0.0;
  std::vector<double> probabilityK_;
  std::vector<int> node_;                    // the k of each node
  std::vector<int> rowFirst_;                // first t of each node's row
  std::vector<std::vector<double>> logRow_;  // log P(T = t | K = node), -inf when flushed
  std::vector<double> rowCut_;               // probability cut or flushed from each row
};

}  // namespace betaplan::planning

#endif
