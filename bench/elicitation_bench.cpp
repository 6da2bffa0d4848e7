// The elicitation fits beside the two-quantile solver they start from: a mode or mean fit
// (scan and bracketed root on the concentration), a least-squares fit to two, three and five
// statements, and the solver on one pair of statements. The ratio of the least-squares fit
// to the solver says what the Levenberg-Marquardt refinement and the polish add to the start.
//
// Run: elicitation_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "elicitation/concentration_fit.h"
#include "elicitation/least_squares_fit.h"
#include "quantilefit/quantile_fit.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using betaplan::QuantileStatement;

void BM_ModeFit(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(betaplan::fitModeAndQuantile(0.1, {0.3, 0.95}));
  }
}
BENCHMARK(BM_ModeFit);

void BM_MeanFit(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(betaplan::fitMeanAndQuantile(0.1, {0.3, 0.95}));
  }
}
BENCHMARK(BM_MeanFit);

void BM_TwoQuantileSolver(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(betaplan::fitShapesFromQuantiles({0.05, 0.05}, {0.3, 0.95}));
  }
}
BENCHMARK(BM_TwoQuantileSolver);

// Statement sets of the reference table: two statements, three (a median with two outer
// quantiles) and five.
const std::vector<QuantileStatement> kSets[] = {
    {{0.05, 0.05}, {0.3, 0.95}},
    {{0.05, 0.05}, {0.1, 0.5}, {0.3, 0.95}},
    {{0.02, 0.05}, {0.05, 0.25}, {0.08, 0.5}, {0.12, 0.75}, {0.2, 0.95}}};

void BM_LeastSquaresFit(benchmark::State& state) {
  const auto& statements = kSets[state.range(0)];
  std::vector<double> achieved(statements.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        betaplan::fitQuantileStatements(statements.data(), statements.size(), achieved.data()));
  }
  state.SetLabel(std::to_string(statements.size()) + " statements");
}
BENCHMARK(BM_LeastSquaresFit)->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();
