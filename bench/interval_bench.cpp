// Speed of the interval entry point of both engines on a batch of 1000 unimodal pairs with
// shapes log-uniform in [1.5, 1e4]: probability mode (0.95) and length mode (0.1), both
// output forms. Each library is loaded with dlopen, as a host loads it. Times are per batch
// of 1000 pairs in milliseconds, which is the time per pair in microseconds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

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

void runEntry(benchmark::State& state, const std::string& library, int lengthMode, double level,
              int wantEnds) {
  LoadedLibrary loaded(library);
  const auto entry = loaded.symbol<IntervalEntry>("Quenor");
  if (entry == nullptr) {
    state.SkipWithError((loaded.path() + " is not built").c_str());
    return;
  }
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

#define BETAPLAN_INTERVAL_BENCH(library, name, mode, level, ends) \
  void BM_##library##_##name(benchmark::State& state) {           \
    runEntry(state, #library, mode, level, ends);                 \
  }                                                               \
  BENCHMARK(BM_##library##_##name)->Unit(benchmark::kMillisecond)

BETAPLAN_INTERVAL_BENCH(Quenor, probability95_ends, 0, 0.95, 1);
BETAPLAN_INTERVAL_BENCH(Quenor, probability95_length, 0, 0.95, 0);
BETAPLAN_INTERVAL_BENCH(Quenor, length01_ends, 1, 0.1, 1);
BETAPLAN_INTERVAL_BENCH(Quenor, length01_content, 1, 0.1, 0);
BETAPLAN_INTERVAL_BENCH(Lirbanet, probability95_ends, 0, 0.95, 1);
BETAPLAN_INTERVAL_BENCH(Lirbanet, probability95_length, 0, 0.95, 0);
BETAPLAN_INTERVAL_BENCH(Lirbanet, length01_ends, 1, 0.1, 1);
BETAPLAN_INTERVAL_BENCH(Lirbanet, length01_content, 1, 0.1, 0);

}  // namespace

BENCHMARK_MAIN();
