// The large-n limit row of an imperfect test (all three criteria, or ALC alone as a search
// asks), beside the finite-n criteria at n = 250 as the yardstick of the same run. Run by
// hand (see docs/planning.md), never as a timed test.
#include <benchmark/benchmark.h>

#include "planning/imperfect_test.h"
#include "planning/large_n_limit.h"

namespace {

using betaplan::planning::CriteriaRequest;
using betaplan::planning::TestPriors;

void limitRow(benchmark::State& state, TestPriors priors, double width, bool lengthOnly) {
  CriteriaRequest request;
  request.width = width;
  request.wantCoverage = !lengthOnly;
  int nodes = 0;
  for (auto _ : state) {
    const betaplan::planning::LimitValues v = betaplan::planning::largeSampleLimit(priors, request);
    nodes = v.positiveNodes;
    benchmark::DoNotOptimize(v);
  }
  state.counters["pi_nodes"] = nodes;
}

void finiteYardstick(benchmark::State& state) {
  const betaplan::posterior::StudyModel model{250, {3.5, 17.25}, false, {90.0, 10.0}, {95.0, 5.0}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(betaplan::planning::imperfectTestCriteria(model, CriteriaRequest{}));
  }
}

const TestPriors kGood{{3.5, 17.25}, {90.0, 10.0}, {95.0, 5.0}};
const TestPriors kPoor{{2.0, 8.0}, {12.0, 8.0}, {14.0, 6.0}};
const TestPriors kSpike{{0.5, 4.0}, {90.0, 10.0}, {95.0, 5.0}};
const TestPriors kRare{{4.485, 162.8}, {91.0, 11.0}, {496.0, 6.0}};
// A herd study's test after 18 of 25 infected and 30 of 36 free herds (a validation grid's
// cell without further validation).
const TestPriors kHerd{{2.0, 6.0}, {19.0, 8.0}, {31.0, 7.0}};

BENCHMARK(finiteYardstick)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(limitRow, good, kGood, 0.1, false)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(limitRow, poor, kPoor, 0.15, false)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(limitRow, spike, kSpike, 0.1, false)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(limitRow, rare, kRare, 0.02, false)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(limitRow, rare_alc_only, kRare, 0.02, true)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(limitRow, herd_alc_only, kHerd, 0.3, true)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
