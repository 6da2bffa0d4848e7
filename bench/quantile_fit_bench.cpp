// Dorvane's fits on a fixed batch of 1000 random statement pairs (quantiles and probabilities
// uniform in (0, 1), ordered alike): the first shape alone, and the caller's two-call workflow
// (first shape, then the second shape from it). The first call checks its alpha by running
// the second call, so the ratio of the two rows says what that check costs a caller who
// makes both calls.
//
// Run: quantile_fit_bench --benchmark_repetitions=7 --benchmark_report_aggregates_only=true
#include "Dorvane.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct Pair {
  double x1, x2, p1, p2;
};

std::vector<Pair> batch() {
  std::vector<Pair> pairs;
  std::uint64_t state = 0x243F6A8885A308D3u;
  const auto uniform = [&] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (static_cast<double>(state >> 11) + 0.5) * 0x1p-53;
  };
  while (pairs.size() < 1000) {
    Pair p = {uniform(), uniform(), uniform(), uniform()};
    if (p.x1 == p.x2 || p.p1 == p.p2) {
      continue;
    }
    if ((p.x1 < p.x2) != (p.p1 < p.p2)) {
      std::swap(p.p1, p.p2);
    }
    pairs.push_back(p);
  }
  return pairs;
}

void BM_FirstShape(benchmark::State& state) {
  const std::vector<Pair> pairs = batch();
  for (auto _ : state) {
    for (const Pair& p : pairs) {
      benchmark::DoNotOptimize(BetaParmFromQuantiles(p.x1, p.x2, p.p1, p.p2));
    }
  }
  state.counters["us_per_pair"] =
      benchmark::Counter(1e-6 * pairs.size(), benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}

void BM_TwoCallWorkflow(benchmark::State& state) {
  const std::vector<Pair> pairs = batch();
  for (auto _ : state) {
    for (const Pair& p : pairs) {
      const double alpha = BetaParmFromQuantiles(p.x1, p.x2, p.p1, p.p2);
      benchmark::DoNotOptimize(BetaParmBetaFromQ0AndAlpha(p.x1, p.x2, p.p1, p.p2, alpha));
    }
  }
  state.counters["us_per_pair"] =
      benchmark::Counter(1e-6 * pairs.size(), benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_FirstShape)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoCallWorkflow)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
