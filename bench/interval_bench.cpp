// Speed of the interval entry point of both engines on a batch of 1000 unimodal pairs with
// shapes log-uniform in [1.5, 1e4]: probability mode (0.95) and length mode (0.1), both
// output forms, tolerance 1e-10. Times are per batch of 1000 pairs in milliseconds, which is
// the time per pair in microseconds.
//
// Three runs of each case, side by side: `library`, the built library loaded with dlopen as
// a host loads it; `search`, the same walk and safeguarded search compiled into this
// program; and `bare`, the same walk with each engine's start and Newton iteration alone,
// its ends taken as they come, without the check or the bisection. The ratio of `search` (or
// `library`) to `bare` is what the safeguard costs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/interval_walk.h"
#include "common/safeguarded_search.h"
#include "logdensity/interval_search.h"
#include "logitscale/interval_search.h"
#include "test_support.h"

namespace {

using betaplan::testing::IntervalEntry;
using betaplan::testing::LoadedLibrary;

constexpr int kPairs = 1000;

struct Batch {
  std::vector<double> alpha;
  std::vector<double> beta;
};

const Batch& batch() {
  static const Batch b = [] {
    Batch made;
    std::mt19937_64 generator(20261222);
    std::uniform_real_distribution<double> exponent(std::log(1.5), std::log(1e4));
    for (int i = 0; i < kPairs; ++i) {
      made.alpha.push_back(std::exp(exponent(generator)));
      made.beta.push_back(std::exp(exponent(generator)));
    }
    return made;
  }();
  return b;
}

// The engine's iteration alone, with the level storage handled as the safeguarded search
// does, so that the walk around it is the same.
template <class Engine>
struct BareSearch {
  static betaplan::Ends run(double a, double b, int lengthMode, double* levelStorage,
                            double tolerance) {
    const betaplan::PairSearch pair =
        betaplan::pairSearchFor(a, b, lengthMode, *levelStorage, tolerance);
    if (pair.uShaped) {
      *levelStorage = pair.workingLevel;
    }
    const betaplan::Ends ends = Engine::iterate(pair).ends;
    if (pair.uShaped) {
      *levelStorage = 1 - *levelStorage;
    }
    return ends;
  }
};

template <class Search>
void walk(const int* lengthMode, double* level, const int* count, const double* alpha,
          const double* beta, const double* tolerance, const int* wantEnds, double* result) {
  betaplan::walkIntervalRequest<Search>(lengthMode, level, count, alpha, beta, tolerance, wantEnds,
                                        result);
}

void runBatch(benchmark::State& state, IntervalEntry entry, int lengthMode, double level,
              int wantEnds) {
  const Batch& b = batch();
  std::vector<double> result(2 * kPairs);
  const int n = kPairs;
  const double tol = 1e-10;
  for (auto _ : state) {
    double storage = level;
    entry(&lengthMode, &storage, &n, b.alpha.data(), b.beta.data(), &tol, &wantEnds, result.data());
    benchmark::DoNotOptimize(result.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPairs);
}

void runLibrary(benchmark::State& state, const std::string& library, int lengthMode, double level,
                int wantEnds) {
  LoadedLibrary loaded(library);
  const auto entry = loaded.symbol<IntervalEntry>("Quenor");
  if (entry == nullptr) {
    state.SkipWithError((loaded.path() + " is not built").c_str());
    return;
  }
  runBatch(state, entry, lengthMode, level, wantEnds);
}

using LogDensity = betaplan::LogDensityEngine;
using LogitScale = betaplan::LogitScaleEngine;

#define BETAPLAN_INTERVAL_BENCH(library, engine, name, mode, level, ends)          \
  void BM_##library##_##name##_library(benchmark::State& state) {                  \
    runLibrary(state, #library, mode, level, ends);                                \
  }                                                                                \
  void BM_##library##_##name##_search(benchmark::State& state) {                   \
    runBatch(state, walk<betaplan::SafeguardedSearch<engine>>, mode, level, ends); \
  }                                                                                \
  void BM_##library##_##name##_bare(benchmark::State& state) {                     \
    runBatch(state, walk<BareSearch<engine>>, mode, level, ends);                  \
  }                                                                                \
  BENCHMARK(BM_##library##_##name##_library)->Unit(benchmark::kMillisecond);       \
  BENCHMARK(BM_##library##_##name##_search)->Unit(benchmark::kMillisecond);        \
  BENCHMARK(BM_##library##_##name##_bare)->Unit(benchmark::kMillisecond)

BETAPLAN_INTERVAL_BENCH(Quenor, LogDensity, probability95_ends, 0, 0.95, 1);
BETAPLAN_INTERVAL_BENCH(Quenor, LogDensity, probability95_length, 0, 0.95, 0);
BETAPLAN_INTERVAL_BENCH(Quenor, LogDensity, length01_ends, 1, 0.1, 1);
BETAPLAN_INTERVAL_BENCH(Quenor, LogDensity, length01_content, 1, 0.1, 0);
BETAPLAN_INTERVAL_BENCH(Lirbanet, LogitScale, probability95_ends, 0, 0.95, 1);
BETAPLAN_INTERVAL_BENCH(Lirbanet, LogitScale, probability95_length, 0, 0.95, 0);
BETAPLAN_INTERVAL_BENCH(Lirbanet, LogitScale, length01_ends, 1, 0.1, 1);
BETAPLAN_INTERVAL_BENCH(Lirbanet, LogitScale, length01_content, 1, 0.1, 0);

}  // namespace

BENCHMARK_MAIN();
