// Sample-size criteria of one planned n, by n: the growth of the cost with the number of
// outcomes. Run by hand (see docs/planning.md), never as a timed test.
#include <benchmark/benchmark.h>

#include "planning/fast_criteria.h"
#include "planning/imperfect_test.h"
#include "planning/perfect_test.h"
#include "posterior/joint_table.h"

namespace {

using betaplan::planning::CriteriaRequest;

// All three criteria at n under a flat prior (every outcome equally likely, none skipped)
// and under an informative one (Beta(3.5, 17.25), whose far tail is skipped).
void perfectTestAllCriteria(benchmark::State& state, double a, double b) {
  const int n = static_cast<int>(state.range(0));
  const CriteriaRequest request;
  for (auto _ : state) {
    benchmark::DoNotOptimize(betaplan::planning::perfectTestCriteria(n, a, b, request));
  }
  state.counters["outcomes"] = betaplan::planning::perfectTestCriteria(n, a, b, request).outcomes;
}

void perfectTestOneCriterion(benchmark::State& state, bool coverage) {
  const int n = static_cast<int>(state.range(0));
  CriteriaRequest request;
  request.wantLength = !coverage;
  request.wantCoverage = coverage;
  for (auto _ : state) {
    benchmark::DoNotOptimize(betaplan::planning::perfectTestCriteria(n, 1.0, 1.0, request));
  }
}

// All three criteria with an imperfect test, prior Beta(3.5, 17.25); the joint table of the
// same n alone beside it, the part of the work that grows with n^3.
void imperfectTestAllCriteria(benchmark::State& state, double aSe, double bSe, double aSp,
                              double bSp) {
  const betaplan::posterior::StudyModel model{
      static_cast<int>(state.range(0)), {3.5, 17.25}, false, {aSe, bSe}, {aSp, bSp}};
  const CriteriaRequest request;
  for (auto _ : state) {
    benchmark::DoNotOptimize(betaplan::planning::imperfectTestCriteria(model, request));
  }
}

// The same criteria by the default route (sampled outcomes, rows at nodes), on `threads`
// threads.
void fastImperfectAllCriteria(benchmark::State& state, int threads) {
  const betaplan::posterior::StudyModel model{
      static_cast<int>(state.range(0)), {3.5, 17.25}, false, {90.0, 10.0}, {95.0, 5.0}};
  CriteriaRequest request;
  request.width = 0.1;
  int outcomes = 0;
  for (auto _ : state) {
    betaplan::planning::FastImperfectEvaluation evaluation(model, request, threads);
    for (int step = 0; step < 10000000 && evaluation.step(); ++step) {
    }
    const betaplan::planning::BoundedCriteria result = evaluation.finish();
    outcomes = result.values.outcomes;
    benchmark::DoNotOptimize(result);
  }
  state.counters["searched"] = outcomes;
}

void jointTableOnly(benchmark::State& state) {
  const betaplan::posterior::StudyModel model{
      static_cast<int>(state.range(0)), {3.5, 17.25}, false, {90.0, 10.0}, {95.0, 5.0}};
  for (auto _ : state) {
    betaplan::posterior::JointTable table(model);
    benchmark::DoNotOptimize(table.outcome(0));
  }
}

BENCHMARK_CAPTURE(perfectTestAllCriteria, flat, 1.0, 1.0)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(perfectTestAllCriteria, informative, 3.5, 17.25)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(perfectTestOneCriterion, lengths, false)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(perfectTestOneCriterion, contents, true)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(imperfectTestAllCriteria, good, 90.0, 10.0, 95.0, 5.0)
    ->Arg(100)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(imperfectTestAllCriteria, poor, 12.0, 8.0, 14.0, 6.0)
    ->Arg(100)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(fastImperfectAllCriteria, one_thread, 1)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(fastImperfectAllCriteria, four_threads, 4)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(jointTableOnly)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
