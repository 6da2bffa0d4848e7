// Sample-size criteria of an imperfect test for n up to kMaxImperfectSampleSize, in
// O(n log n) work per n, with a bound on their error.
//
// Method (docs/planning.md gives the account and the measurements).
// 1. The joint table's rows are built at every H-th k and columns interpolated between them
//    (table_rows.h), H = rowSpacing(): at most n / kRowDivisions and at most the smallest
//    spread (sd) of a row over the likely k divided by kRowsPerSpread, since a row's
//    logarithm changes on the scale of its spread.
// 2. The outcomes are sampled on a grid of every h-th t, h = max(1, floor(n / kOutcomeDivisions)),
//    over the t that the rows reach, without the least probable grid points at either end
//    whose gaps' mass stays within half of allowedSkippedMass() (criteria.h). At each sampled
//    outcome the posterior's sets are found by the checked set search of OutcomePosterior.
// 3. The set lengths and contents are smooth in t on a scale proportional to n, except where a
//    set changes its number of pieces or starts to reach 0 or 1. Between two sampled
//    outcomes whose sets differ in that shape, the outcome halfway is searched, until the
//    change lies between neighbouring t; a run of sampled outcomes of one shape with fewer
//    than 8 points is searched at every t.
// 4. Each criterion's per-outcome value is the 8-point Lagrange interpolant of the sampled
//    outcomes of the same run (at a sampled t, the value found). log P(T = t) is the 8-point
//    interpolant of its own points: the grid, and the middles of the gaps whose interpolant
//    missed their middle's column, halved until every gap passes (checkProbabilities). The
//    criteria are the sums over every t.
// 5. The same is done with both spacings doubled (every other grid point, rows at 2H there;
//    the outcomes of the shape refinement kept). Gaps where the two answers' curves part by
//    more than kGapTolerance are halved, level by level, until they agree. The error bound of
//    ALC and ACC is the difference of the two answers plus the bounded terms: the
//    probability left out (|1 - sum of P(T = t)|, which holds the skipped outcomes), the
//    skipped k, the rows' cut tails and rounding noise, the misses of the P(T = t) checks,
//    the change of P(T = t) at doubled H divided by 2^8 - 1 (the log rows are analytic in k),
//    and the set searches' own accuracy. WOC lies between the `worst` quantiles of the
//    lengths moved down and up by their fine-to-doubled difference; its bound is the larger
//    distance. The bound is a posteriori: a feature narrower than the grid that both
//    answers miss alike is not seen by it.
// 6. Failed set searches (NaN) of outcomes holding at most kFailedOutcomeMassCap (limits.h;
//    never more than half of 1 - worst) are left out with the skipped outcomes, their mass in
//    the bound; otherwise the criteria are NaN, status unresolved.
//
// `worst = 1` (the longest set of any outcome) is not taken on this route: it needs every
// outcome, which the exact route (imperfect_test.h) does.
#ifndef BETAPLAN_PLANNING_FAST_CRITERIA_H
#define BETAPLAN_PLANNING_FAST_CRITERIA_H

#include <cstddef>
#include <map>
#include <vector>

#include "planning/criteria.h"
#include "planning/fft.h"
#include "planning/table_rows.h"
#include "posterior/study_model.h"

namespace betaplan::planning {

constexpr int kRowDivisions = 1000;
constexpr double kRowsPerSpread = 20.0;
constexpr int kOutcomeDivisions = 250;

// The criteria with their error bounds (NaN for criteria not asked for).
struct BoundedCriteria {
  CriteriaValues values;
  double alcBound;
  double accBound;
  double wocBound;
};

// The node spacing H of the rows (at least 1).
int rowSpacing(const posterior::StudyModel& model);

class FastImperfectEvaluation {
 public:
  FastImperfectEvaluation(const posterior::StudyModel& model, const CriteriaRequest& request,
                          int threads);
  bool valid() const { return fine_.valid() && request_.worst < 1; }
  // Does the next batch of work (a few rows or a few set searches per thread); false once
  // there is nothing left, when finish() can be called.
  bool step();
  BoundedCriteria finish() const;

  // Per-outcome values at every t of the cut grid's range.
  struct Curves {
    std::vector<double> probability, length, coverage;
  };

  // The per-outcome values finish() sums, once step() is done: the fine answer's curves
  // (P(T = t) and the interpolated len(t), cov(t)), the doubled spacings' curves (their
  // probability is the fine one), and the predictive mass the fine curve leaves out, as
  // finish() counts it. Failed searches of negligible mass are set aside as in finish(). A
  // caller that pools outcomes of several evaluations bounds each length by d(t) =
  // |fine - doubled| + kSetSearchAccuracy, as finish() does for WOC. Empty curves and a NaN
  // mass when the evaluation is not valid.
  struct OutcomeCurves {
    Curves fine, doubled;
    double leftOut;
  };
  OutcomeCurves outcomeCurves() const;

 private:
  struct Outcome {
    double probability = 0.0;
    double length = 0.0;
    double coverage = 0.0;
    long signature = 0;
    int level = 0;  // 0: kept by the doubled spacings; l > 0: a point of a halved gap
  };
  struct Task {
    int t;
    bool coarse;
    int level;
  };
  void startOutcomes();
  void checkProbabilities(const std::vector<double>& probability);
  void refine();
  double curves(Curves& fine, Curves& coarse, bool coarseRows) const;
  void runTasks(std::size_t begin, std::size_t end);
  Outcome searchOutcome(int t, const TableRows::Stencils& s, std::vector<double>& column,
                        std::vector<double>& logs) const;

  posterior::StudyModel model_;
  CriteriaRequest request_;
  int threads_;
  int outcomeSpacing_;
  TableRows fine_;
  TableRows::Stencils fineStencils_, coarseStencils_;
  bool rowsCoarser_ = false;  // whether doubling the row spacing changes the rows used
  std::vector<FftWork> work_;
  std::size_t nextRow_ = 0;
  int stage_ = 0;  // 0 rows, 1 outcome searches, 2 done
  int rounds_ = 0;
  std::vector<int> grid_;  // sampled outcomes of the grid, after the cut
  std::vector<Task> tasks_;
  std::size_t nextTask_ = 0;
  std::map<int, Outcome> outcomes_;        // every searched t, rows at spacing H
  std::map<int, Outcome> coarseOutcomes_;  // grid points of spacing 2h, rows at spacing 2H
  double probabilityCheck_ = 0.0;          // mass the interpolant of P(T = t) missed at the checks
  std::vector<double> probabilityCurve_;   // P(T = t), grid_.front() .. grid_.back()
};

}  // namespace betaplan::planning

#endif
