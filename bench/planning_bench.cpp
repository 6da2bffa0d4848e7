// Sample-size criteria of one planned n, by n: the growth of the cost with the number of
// outcomes. Run by hand (see docs/planning.md), never as a timed test.
#include <benchmark/benchmark.h>

#include "planning/perfect_test.h"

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

}  // namespace

BENCHMARK_MAIN();
