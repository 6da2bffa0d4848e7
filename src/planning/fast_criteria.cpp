// The criteria of an imperfect test from sampled outcomes and interpolated columns; see
// fast_criteria.h.
#include "planning/fast_criteria.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/no_answer.h"
#include "planning/lagrange.h"
#include "planning/limits.h"
#include "planning/outcome_posterior.h"
#include "planning/parallel.h"

namespace betaplan::planning {

namespace {

// Rounds of the shape refinement: each halves the gaps around a change of shape, so 40 rounds
// resolve any gap of a study of up to 2^40 subjects.
constexpr int kMaxRounds = 40;
// Rows or set searches per thread in one step: a few tens of milliseconds at n = 1e5.
constexpr std::size_t kRowsPerStep = 4;
constexpr std::size_t kSearchesPerStep = 4;
// An outcome whose column is empty (every entry flushed) has no posterior to search.
constexpr long kEmptyColumn = -2;
constexpr long kNoValue = -1;
// Mass of P(T = t) over one gap of the grid that its interpolant may miss.
constexpr double kProbabilityCheck = 1e-14;
// The logarithm of a row is an analytic function of k (a convolution of beta-binomial
// terms) on the scale of the row's spread, far wider than the node spacing, so the error of
// its 8-point interpolant falls by 2^8 when the spacing halves: the change of P(T = t) that
// doubling the row spacing makes, divided by 2^8 - 1, estimates the error at the spacing
// used.
constexpr double kRowHalvingGain = 255.0;
// Criterion mass by which the two answers may part over one gap before it is searched at
// every t.
constexpr double kGapTolerance = 1e-12;

long shapeCode(const SetSummary& s) {
  if (std::isnan(s.value)) {
    return kNoValue;
  }
  return 4L * (64L * s.part + s.pieces) + (s.atZero ? 2 : 0) + (s.atOne ? 1 : 0);
}

struct Node {
  int t;
  double probability, length, coverage;
  long signature;
};

// The per-outcome values at every t from first to last, interpolated within runs of nodes
// of one shape (nodes sorted by t, covering first and last).
FastImperfectEvaluation::Curves interpolate(const std::vector<Node>& nodes, int first, int last) {
  const std::size_t width = static_cast<std::size_t>(last - first + 1);
  FastImperfectEvaluation::Curves c;
  c.probability.assign(width, 0.0);
  c.length.assign(width, 0.0);
  c.coverage.assign(width, 0.0);
  const int m = static_cast<int>(nodes.size());
  std::vector<int> runStart(static_cast<std::size_t>(m)), runEnd(static_cast<std::size_t>(m));
  for (int i = 0; i < m; ++i) {
    const bool continues = i > 0 && nodes[static_cast<std::size_t>(i)].signature ==
                                        nodes[static_cast<std::size_t>(i - 1)].signature;
    runStart[static_cast<std::size_t>(i)] =
        continues ? runStart[static_cast<std::size_t>(i - 1)] : i;
  }
  for (int i = m - 1; i >= 0; --i) {
    const bool continues = i + 1 < m && nodes[static_cast<std::size_t>(i)].signature ==
                                            nodes[static_cast<std::size_t>(i + 1)].signature;
    runEnd[static_cast<std::size_t>(i)] = continues ? runEnd[static_cast<std::size_t>(i + 1)] : i;
  }
  double weight[kStencilPoints];
  for (int i = 0; i < m; ++i) {
    const Node& node = nodes[static_cast<std::size_t>(i)];
    const std::size_t at = static_cast<std::size_t>(node.t - first);
    c.probability[at] = node.probability;
    c.length[at] = node.length;
    c.coverage[at] = node.coverage;
    if (i + 1 == m) {
      break;
    }
    const int next = nodes[static_cast<std::size_t>(i + 1)].t;
    if (next - node.t < 2) {
      continue;
    }
    const int lo = runStart[static_cast<std::size_t>(i)];
    const int hi = runEnd[static_cast<std::size_t>(i)];
    const int count = std::min(kStencilPoints, hi - lo + 1);
    const int start = stencilStart(i, count, lo, hi);
    bool positive = true;
    for (int l = 0; l < count; ++l) {
      positive = positive && nodes[static_cast<std::size_t>(start + l)].probability > 0.0;
    }
    for (int t = node.t + 1; t < next; ++t) {
      lagrangeWeights(
          count, [&](int l) { return nodes[static_cast<std::size_t>(start + l)].t; }, t, weight);
      double logP = 0.0, length = 0.0, coverage = 0.0;
      for (int l = 0; l < count; ++l) {
        const Node& s = nodes[static_cast<std::size_t>(start + l)];
        if (positive) {
          logP += weight[l] * std::log(s.probability);
        }
        length += weight[l] * s.length;
        coverage += weight[l] * s.coverage;
      }
      const std::size_t j = static_cast<std::size_t>(t - first);
      c.probability[j] = positive ? std::exp(logP) : 0.0;
      c.length[j] = std::isnan(length) ? length : std::min(1.0, std::max(0.0, length));
      c.coverage[j] = std::isnan(coverage) ? coverage : std::min(1.0, std::max(0.0, coverage));
    }
  }
  return c;
}

struct Sums {
  double total, alc, acc, woc;
};

Sums summarise(const FastImperfectEvaluation::Curves& c, const CriteriaRequest& request,
               double leftOut) {
  Sums s{0.0, 0.0, 0.0, host::kNoAnswer};
  for (std::size_t i = 0; i < c.probability.size(); ++i) {
    s.total += c.probability[i];
    s.alc += c.probability[i] * c.length[i];
    s.acc += c.probability[i] * c.coverage[i];
  }
  if (request.wantLength) {
    s.woc = worstOutcomeLength(c.probability, c.length, request.worst, leftOut).upper;
  }
  return s;
}

// Outcomes whose set search failed (NaN values) are left out, with the skipped outcomes,
// when their summed probability stays within `allowed`: the deep tails of a large study,
// P(T = t) of 1e-22, where a set's ends lie beyond what doubles resolve. Otherwise the
// curves are left with their NaN, which the criteria then carry.
void setAsideFailedOutcomes(FastImperfectEvaluation::Curves& f, FastImperfectEvaluation::Curves& c,
                            double allowed) {
  double failed = 0.0;
  std::vector<std::size_t> where;
  for (std::size_t i = 0; i < f.probability.size(); ++i) {
    if (std::isnan(f.length[i]) || std::isnan(c.length[i]) || std::isnan(f.coverage[i]) ||
        std::isnan(c.coverage[i])) {
      failed += f.probability[i];
      where.push_back(i);
    }
  }
  if (!(failed <= allowed)) {
    return;
  }
  for (std::size_t i : where) {
    for (FastImperfectEvaluation::Curves* curve : {&f, &c}) {
      curve->probability[i] = 0.0;
      curve->length[i] = 0.0;
      curve->coverage[i] = 0.0;
    }
  }
}

// How much predictive probability the failed outcomes may hold and still be left out: the
// cap, and never more than half of 1 - worst, which the worst-outcome length counts them in.
double failedOutcomeAllowance(const CriteriaRequest& request) {
  return request.wantLength ? std::min(kFailedOutcomeMassCap, 0.5 * (1 - request.worst))
                            : kFailedOutcomeMassCap;
}

double betaBinomialSd(double m, posterior::BetaShapes s) {
  const double sum = s.shape1 + s.shape2;
  return std::sqrt(m * s.shape1 * s.shape2 * (sum + m) / (sum * sum * (sum + 1)));
}

}  // namespace

int rowSpacing(const posterior::StudyModel& model) {
  // The narrowest row over the likely k: at k = 0, at n and at the prior mean of K.
  const double n = model.n;
  const double meanK =
      n * model.prevalence.shape1 / (model.prevalence.shape1 + model.prevalence.shape2);
  const posterior::BetaShapes falsePositive{model.specificity.shape2, model.specificity.shape1};
  double narrowest = std::numeric_limits<double>::infinity();
  for (double k : {0.0, meanK, n}) {
    const double sd =
        std::hypot(betaBinomialSd(k, model.sensitivity), betaBinomialSd(n - k, falsePositive));
    narrowest = std::min(narrowest, sd);
  }
  const double spacing = std::min(n / kRowDivisions, narrowest / kRowsPerSpread);
  return spacing >= 2 ? static_cast<int>(spacing) : 1;
}

FastImperfectEvaluation::FastImperfectEvaluation(const posterior::StudyModel& model,
                                                 const CriteriaRequest& request, int threads)
    : model_(model),
      request_(request),
      threads_(std::max(1, threads)),
      outcomeSpacing_(std::max(1, model.n / kOutcomeDivisions)),
      fine_(model, rowSpacing(model)),
      rowsCoarser_(rowSpacing(model) > 1),
      work_(static_cast<std::size_t>(std::max(1, threads))) {
  if (!valid()) {
    stage_ = 2;
  }
}

bool FastImperfectEvaluation::step() {
  if (stage_ == 0) {
    const std::size_t count =
        std::min(fine_.nodeCount() - nextRow_, kRowsPerStep * static_cast<std::size_t>(threads_));
    fine_.buildRows(nextRow_, count, threads_, work_);
    nextRow_ += count;
    if (nextRow_ == fine_.nodeCount()) {
      startOutcomes();
      stage_ = 1;
    }
    return true;
  }
  if (stage_ == 1) {
    if (nextTask_ < tasks_.size()) {
      const std::size_t end = std::min(
          tasks_.size(), nextTask_ + kSearchesPerStep * static_cast<std::size_t>(threads_));
      runTasks(nextTask_, end);
      nextTask_ = end;
      return true;
    }
    refine();
    if (tasks_.empty()) {
      stage_ = 2;
      return false;
    }
    return true;
  }
  return false;
}

void FastImperfectEvaluation::startOutcomes() {
  fineStencils_ = fine_.stencils(1);
  if (rowsCoarser_) {
    coarseStencils_ = fine_.stencils(2);
  }
  const int first = fine_.firstT();
  const int last = fine_.lastT();
  std::vector<int> grid;
  for (int t = first; t <= last; t += outcomeSpacing_) {
    grid.push_back(t);
  }
  if (grid.empty()) {
    return;
  }
  if (grid.back() != last) {
    grid.push_back(last);
  }
  // P(T = t) alone on the grid, to cut its ends.
  std::vector<double> probability(grid.size());
  parallelFor(grid.size(), threads_, [&](std::size_t i, int) {
    std::vector<double> column, logs;
    probability[i] = fine_.column(grid[i], fineStencils_, column, logs);
  });
  // The least probable outcomes at either end are left out while the mass of the gaps they
  // stand for (each counted at the probability of its inner end, the tails rising inward)
  // stays within half the mass the request may skip; what is really left out is measured
  // afterwards by how far the kept P(T = t) fall short of 1.
  const double budget = 0.5 * allowedSkippedMass(request_);
  const double spacing = outcomeSpacing_;
  double cut = 0.0;
  std::size_t lo = 0, hi = grid.size() - 1;
  while (lo < hi && cut + spacing * std::max(probability[lo], probability[lo + 1]) <= budget) {
    cut += spacing * std::max(probability[lo], probability[lo + 1]);
    ++lo;
  }
  while (hi > lo && cut + spacing * std::max(probability[hi], probability[hi - 1]) <= budget) {
    cut += spacing * std::max(probability[hi], probability[hi - 1]);
    --hi;
  }
  grid_.assign(grid.begin() + static_cast<std::ptrdiff_t>(lo),
               grid.begin() + static_cast<std::ptrdiff_t>(hi) + 1);
  checkProbabilities(
      std::vector<double>(probability.begin() + static_cast<std::ptrdiff_t>(lo),
                          probability.begin() + static_cast<std::ptrdiff_t>(hi) + 1));
  for (std::size_t i = 0; i < grid_.size(); ++i) {
    tasks_.push_back({grid_[i], false, i % 2 == 0 || i + 1 == grid_.size() ? 0 : 1});
  }
  if (rowsCoarser_) {
    for (std::size_t i = 0; i < grid_.size(); i += 2) {
      tasks_.push_back({grid_[i], true, 0});
    }
    if ((grid_.size() - 1) % 2 != 0) {
      tasks_.push_back({grid_.back(), true, 0});
    }
  }
}

// log P(T = t) is smooth in t on the grid's scale except near an end of the range where
// P(T = t) rises steeply from a tiny value (a spike prior, or t near 0), and its 8-point
// interpolant needs a relative accuracy near 1e-12 in the bulk. P(T = t) alone is cheap (one
// column), so it has its own points: at first the grid, then, for every gap between two
// points, the middle is compared with the interpolant of the points; a gap where it misses
// by more than kProbabilityCheck of mass over the gap gets its middle as a point, and the
// comparison is made again, with the points as they then stand, until every gap passes or
// holds no t between its ends. P(T = t) at every t is that interpolant (the middles and the
// points themselves from their columns), and the misses of the final gaps are summed for
// the bound.
void FastImperfectEvaluation::checkProbabilities(const std::vector<double>& probability) {
  const int first = grid_.front();
  const int last = grid_.back();
  std::map<int, double> point;  // t with P(T = t) from its column: the interpolant's nodes
  for (std::size_t i = 0; i < grid_.size(); ++i) {
    point[grid_[i]] = probability[i];
  }
  std::map<int, double> middle;  // P(T = t) at middles of gaps, from their columns
  std::vector<int> t;
  std::vector<double> p;
  std::vector<std::pair<int, double>> misses;  // each gap's middle and the mass missed there
  for (int pass = 0; pass <= kMaxRounds; ++pass) {
    t.clear();
    p.clear();
    for (const auto& entry : point) {
      t.push_back(entry.first);
      p.push_back(entry.second);
    }
    std::vector<int> needed;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
      const int m = t[i] + (t[i + 1] - t[i]) / 2;
      if (t[i + 1] - t[i] > 1 && middle.count(m) == 0) {
        needed.push_back(m);
      }
    }
    std::vector<double> value(needed.size());
    parallelFor(needed.size(), threads_, [&](std::size_t i, int) {
      std::vector<double> column, logs;
      value[i] = fine_.column(needed[i], fineStencils_, column, logs);
    });
    for (std::size_t i = 0; i < needed.size(); ++i) {
      middle[needed[i]] = value[i];
    }
    misses.clear();
    bool refined = false;
    const int count = static_cast<int>(std::min<std::size_t>(kStencilPoints, t.size()));
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
      if (t[i + 1] - t[i] < 2) {
        continue;
      }
      const int m = t[i] + (t[i + 1] - t[i]) / 2;
      const double exact = middle.at(m);
      const int start = stencilStart(static_cast<int>(i), count, 0, static_cast<int>(t.size()) - 1);
      const double estimate = logLagrange(
          count, [&](int l) { return t[static_cast<std::size_t>(start + l)]; },
          [&](int l) { return p[static_cast<std::size_t>(start + l)]; }, m);
      const double missed = (t[i + 1] - t[i]) * std::fabs(estimate - exact);
      if (missed > kProbabilityCheck && pass < kMaxRounds) {
        point[m] = exact;
        refined = true;
      } else {
        misses.push_back({m, missed});
      }
    }
    if (!refined) {
      break;
    }
  }
  // The points as they stand passed (or, at the cap, their misses are counted whatever
  // they are).
  probabilityCheck_ = 0.0;
  for (const auto& miss : misses) {
    probabilityCheck_ += miss.second;
  }
  probabilityCurve_.assign(static_cast<std::size_t>(last - first + 1), 0.0);
  const int count = static_cast<int>(std::min<std::size_t>(kStencilPoints, t.size()));
  for (std::size_t i = 0; i < t.size(); ++i) {
    probabilityCurve_[static_cast<std::size_t>(t[i] - first)] = p[i];
    if (i + 1 == t.size()) {
      break;
    }
    const int start = stencilStart(static_cast<int>(i), count, 0, static_cast<int>(t.size()) - 1);
    for (int s = t[i] + 1; s < t[i + 1]; ++s) {
      probabilityCurve_[static_cast<std::size_t>(s - first)] = logLagrange(
          count, [&](int l) { return t[static_cast<std::size_t>(start + l)]; },
          [&](int l) { return p[static_cast<std::size_t>(start + l)]; }, s);
    }
  }
  for (const auto& miss : misses) {
    probabilityCurve_[static_cast<std::size_t>(miss.first - first)] = middle.at(miss.first);
  }
}

FastImperfectEvaluation::Outcome FastImperfectEvaluation::searchOutcome(
    int t, const TableRows::Stencils& s, std::vector<double>& column,
    std::vector<double>& logs) const {
  Outcome o;
  o.probability = fine_.column(t, s, column, logs);
  if (!(o.probability > 0.0)) {
    o.probability = 0.0;
    o.signature = kEmptyColumn;
    return o;
  }
  for (double& w : column) {
    w /= o.probability;
  }
  const OutcomePosterior posterior(model_.prevalence, model_.n, column);
  long code = 0;
  if (request_.wantLength) {
    const SetSummary set = posterior.highestDensitySummary(request_.level);
    o.length = set.value;
    code = shapeCode(set);
  }
  if (request_.wantCoverage) {
    const SetSummary set = posterior.bestIntervalSummary(request_.width);
    o.coverage = set.value;
    const long c = shapeCode(set);
    code = code == kNoValue || c == kNoValue ? kNoValue : (1L << 20) * code + c;
  }
  o.signature = code;
  return o;
}

void FastImperfectEvaluation::runTasks(std::size_t begin, std::size_t end) {
  std::vector<Outcome> result(end - begin);
  parallelFor(end - begin, threads_, [&](std::size_t i, int) {
    const Task& task = tasks_[begin + i];
    std::vector<double> column, logs;
    result[i] = searchOutcome(task.t, task.coarse ? coarseStencils_ : fineStencils_, column, logs);
  });
  for (std::size_t i = 0; i < result.size(); ++i) {
    const Task& task = tasks_[begin + i];
    result[i].level = task.level;
    (task.coarse ? coarseOutcomes_ : outcomes_)[task.t] = result[i];
  }
}

void FastImperfectEvaluation::refine() {
  tasks_.clear();
  nextTask_ = 0;
  if (outcomes_.empty() || ++rounds_ > kMaxRounds) {
    return;
  }
  std::vector<int> t;
  std::vector<long> code;
  for (const auto& entry : outcomes_) {
    t.push_back(entry.first);
    code.push_back(entry.second.signature);
  }
  // First the changes of shape, halving the gaps around them.
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    if (code[i] != code[i + 1] && t[i + 1] - t[i] > 1) {
      tasks_.push_back({t[i] + (t[i + 1] - t[i]) / 2, false, 0});
    }
  }
  if (!tasks_.empty()) {
    return;
  }
  // Then the runs too short for an 8-point stencil, at every t.
  std::size_t start = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (i + 1 < t.size() && code[i + 1] == code[i]) {
      continue;
    }
    if (i - start + 1 < static_cast<std::size_t>(kStencilPoints)) {
      for (int s = t[start]; s <= t[i]; ++s) {
        if (outcomes_.count(s) == 0) {
          tasks_.push_back({s, false, 0});
        }
      }
    }
    start = i + 1;
  }
  if (!tasks_.empty()) {
    return;
  }
  // Last, the gaps where the two answers' curves part by more than kGapTolerance of
  // criterion mass are halved, the new outcome one level finer than its neighbours. The
  // curves vary on a scale proportional to n in the bulk of the outcomes but on one of
  // order sqrt(n) where the posterior is pressed against 0 or 1 (t / n near the false
  // positive rate), and where a piece of a set is born the length grows like a square root.
  Curves f, c;
  curves(f, c, false);
  const int first = grid_.front();
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    double apart = 0.0;
    for (int s = t[i] + 1; s < t[i + 1]; ++s) {
      const std::size_t j = static_cast<std::size_t>(s - first);
      apart += f.probability[j] *
               (std::fabs(f.length[j] - c.length[j]) + std::fabs(f.coverage[j] - c.coverage[j]));
    }
    if (apart > kGapTolerance && t[i + 1] - t[i] > 1) {
      const int level = 1 + std::max(outcomes_.at(t[i]).level, outcomes_.at(t[i + 1]).level);
      tasks_.push_back({t[i] + (t[i + 1] - t[i]) / 2, false, level});
    }
  }
}

// The two answers' per-outcome curves over grid_.front() .. grid_.back(), and the mass
// that doubling the row spacing moves in P(T = t) at the grid. `coarseRows`: whether the
// coarser answer takes its grid outcomes from rows at 2H (else both spacings but the
// outcomes' are the same, which is what the search for rough gaps compares).
double FastImperfectEvaluation::curves(Curves& f, Curves& c, bool coarseRows) const {
  const int first = grid_.front();
  const int last = grid_.back();
  std::vector<Node> fine;
  for (const auto& entry : outcomes_) {
    const Outcome& o = entry.second;
    fine.push_back({entry.first, o.probability, o.length, o.coverage, o.signature});
  }
  // The doubled spacings: the outcomes of level 0 (every other grid point, with the last,
  // their rows at 2H), those of a level below a neighbour's (a halved gap keeps its ends),
  // and every searched outcome next to a change of shape or in a short run, so that both
  // curves have the same kinks.
  std::map<int, Outcome> coarseMap;
  std::vector<int> level;
  for (const auto& entry : outcomes_) {
    level.push_back(entry.second.level);
  }
  for (std::size_t i = 0; i < fine.size(); ++i) {
    const bool change = (i > 0 && fine[i - 1].signature != fine[i].signature) ||
                        (i + 1 < fine.size() && fine[i + 1].signature != fine[i].signature);
    std::size_t lo = i, hi = i;
    while (lo > 0 && fine[lo - 1].signature == fine[i].signature && i - lo < 2 * kStencilPoints) {
      --lo;
    }
    while (hi + 1 < fine.size() && fine[hi + 1].signature == fine[i].signature &&
           hi - i < 2 * kStencilPoints) {
      ++hi;
    }
    const bool shortRun = hi - lo + 1 < 2 * static_cast<std::size_t>(kStencilPoints);
    const bool coarser = level[i] == 0 || (i > 0 && level[i - 1] > level[i]) ||
                         (i + 1 < fine.size() && level[i + 1] > level[i]);
    const int t = fine[i].t;
    if (level[i] == 0 && coarseRows && rowsCoarser_ && coarseOutcomes_.count(t) != 0) {
      coarseMap[t] = coarseOutcomes_.at(t);
    } else if (change || shortRun || coarser) {
      coarseMap[t] = outcomes_.at(t);
    }
  }
  std::vector<Node> coarse;
  for (const auto& entry : coarseMap) {
    const Outcome& o = entry.second;
    coarse.push_back({entry.first, o.probability, o.length, o.coverage, o.signature});
  }
  f = interpolate(fine, first, last);
  c = interpolate(coarse, first, last);
  // P(T = t) from its own points (checkProbabilities), exact at every searched t.
  f.probability = probabilityCurve_;
  for (const auto& entry : outcomes_) {
    f.probability[static_cast<std::size_t>(entry.first - first)] = entry.second.probability;
  }
  // One curve of P(T = t) for both answers: its own errors are bounded apart (below).
  c.probability = f.probability;
  double rowsOnP = 0.0;
  if (coarseRows && rowsCoarser_) {
    for (std::size_t i = 0; i < grid_.size(); i += 2) {
      const int t = grid_[i];
      rowsOnP += 2.0 * outcomeSpacing_ *
                 std::fabs(coarseOutcomes_.at(t).probability - outcomes_.at(t).probability);
    }
    rowsOnP /= kRowHalvingGain;
  }
  return rowsOnP;
}

BoundedCriteria FastImperfectEvaluation::finish() const {
  BoundedCriteria r{{host::kNoAnswer, host::kNoAnswer, host::kNoAnswer, host::kNoAnswer,
                     host::kNoAnswer, 0, posterior::Status::invalid},
                    host::kNoAnswer,
                    host::kNoAnswer,
                    host::kNoAnswer};
  if (!valid() || grid_.empty() || outcomes_.empty()) {
    return r;
  }
  if (!withinAccurateShapes(model_.prevalence.shape1, model_.prevalence.shape2, model_.n)) {
    r.values = unresolvedCriteria();
    return r;
  }
  r.values.status = posterior::Status::converged;
  Curves f, c;
  const double rowsOnP = curves(f, c, true);
  setAsideFailedOutcomes(f, c, failedOutcomeAllowance(request_));
  double total = 0.0;
  for (double p : f.probability) {
    total += p;
  }
  const double leftOut = std::fabs(1.0 - total) + fine_.skippedK() + fine_.truncation();
  const double bounded = leftOut + probabilityCheck_ + rowsOnP + kSetSearchAccuracy;
  const Sums sf = summarise(f, request_, leftOut);
  const Sums sc = summarise(c, request_, leftOut);
  r.values.skippedMass = leftOut;
  int searched = 0;
  for (const auto& entry : outcomes_) {
    searched += entry.second.signature != kEmptyColumn;
  }
  for (const auto& entry : coarseOutcomes_) {
    searched += entry.second.signature != kEmptyColumn;
  }
  r.values.outcomes = searched;
  if (request_.wantLength) {
    r.values.alc = sf.alc;
    r.alcBound = std::fabs(sf.alc - sc.alc) + bounded;
    const WorstOutcome w = worstOutcomeLength(f.probability, f.length, request_.worst, leftOut);
    r.values.woc = w.upper;
    r.values.wocLower = w.lower;
    // Each interpolated length lies within d(t) = |fine - coarse| of the truth, so the
    // quantile lies between those of the lengths moved down and up by d(t).
    std::vector<double> lower(f.length.size()), upper(f.length.size());
    for (std::size_t i = 0; i < f.length.size(); ++i) {
      const double d = std::fabs(f.length[i] - c.length[i]) + kSetSearchAccuracy;
      lower[i] = f.length[i] - d;
      upper[i] = f.length[i] + d;
    }
    const double below = worstOutcomeLength(f.probability, lower, request_.worst, leftOut).upper;
    const double above = worstOutcomeLength(f.probability, upper, request_.worst, leftOut).upper;
    r.wocBound = std::max(w.upper - below, above - w.upper);
    if (std::isnan(sf.alc) || std::isnan(sc.alc)) {
      r.alcBound = host::kNoAnswer;
      r.wocBound = host::kNoAnswer;
    }
  }
  if (request_.wantCoverage) {
    r.values.acc = sf.acc;
    r.accBound = std::fabs(sf.acc - sc.acc) + bounded;
    if (std::isnan(sf.acc) || std::isnan(sc.acc)) {
      r.accBound = host::kNoAnswer;
    }
  }
  if ((request_.wantLength && (std::isnan(r.values.alc) || std::isnan(r.values.woc))) ||
      (request_.wantCoverage && std::isnan(r.values.acc))) {
    r.values.status = posterior::Status::unresolved;
  }
  return r;
}

FastImperfectEvaluation::OutcomeCurves FastImperfectEvaluation::outcomeCurves() const {
  OutcomeCurves r{{}, {}, host::kNoAnswer};
  if (!valid() || grid_.empty() || outcomes_.empty()) {
    return r;
  }
  curves(r.fine, r.doubled, true);
  setAsideFailedOutcomes(r.fine, r.doubled, failedOutcomeAllowance(request_));
  double total = 0.0;
  for (double p : r.fine.probability) {
    total += p;
  }
  r.leftOut = std::fabs(1.0 - total) + fine_.skippedK() + fine_.truncation();
  return r;
}

}  // namespace betaplan::planning
