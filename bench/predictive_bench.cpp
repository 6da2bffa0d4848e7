// Vantrel beside a bare loop of as many exponentials: the exponentials are the floor of the
// triple sum's cost, so the ratio of the two times says how much the sum adds to them.
//
// Run: predictive_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "vantrel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct Priors {
  const char* name;
  double alpha[3];
  double beta[3];
};

// Flat priors; moderate ones (prevalence about 0.2, sensitivity 0.9, specificity 0.95 with
// shape sums of 20, 50 and 100); the concentrated set of the method's edge cases, whose sum at
// n = 1000 has 73% of its exponentials exactly zero and 2% subnormal; and extreme shapes
// (1e15, 1e-16, a beta of 2.2e-308), which the rising-factorial tables answer.
const Priors kPriors[] = {{"flat", {1, 1, 1}, {1, 1, 1}},
                          {"moderate", {4, 45, 95}, {16, 5, 5}},
                          {"concentrated", {2e5, 9e5, 9.5e5}, {8e5, 1e5, 5e4}},
                          {"extreme", {1e15, 1e-16, 3}, {3e15, 1e-16, 2.2250738585072014e-308}}};

double termCount(int n) {
  return (n + 1.0) * (n + 2.0) * (n + 3.0) / 6.0;
}

void BM_Vantrel(benchmark::State& state) {
  const Priors& priors = kPriors[state.range(0)];
  int n = static_cast<int>(state.range(1));
  std::vector<double> predictive(static_cast<std::size_t>(n) + 1);
  for (auto _ : state) {
    std::fill(predictive.begin(), predictive.end(), 0.0);
    Vantrel(&n, priors.alpha, priors.beta, predictive.data());
    benchmark::DoNotOptimize(predictive.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(priors.name);
  state.counters["ns_per_term"] = benchmark::Counter(
      termCount(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Exponents in [lowest, lowest + span), spread by a fixed linear congruential sequence so that
// neither the branch predictor nor exp's table lookups see a pattern.
std::vector<double> exponents(double lowest, double span) {
  std::vector<double> x(4096);
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (double& v : x) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    v = lowest + span * static_cast<double>(state >> 11) * 0x1p-53;
  }
  return x;
}

// The same number of exp calls as Vantrel at this n, each added to a running sum as the
// triple sum does. Exponents in [-400, -10] (normal results, the range of the flat and moderate
// sums); the underflowing variant takes them in [-1000, -746], where exp returns zero by its
// slow path, which is what the triple sum's exponent test avoids.
void bareExpLoop(benchmark::State& state, double lowest, double span) {
  const std::vector<double> x = exponents(lowest, span);
  const int n = static_cast<int>(state.range(0));
  const std::uint64_t calls = static_cast<std::uint64_t>(termCount(n));
  for (auto _ : state) {
    double sum = 0.0;
    for (std::uint64_t i = 0; i < calls; ++i) {
      sum += std::exp(x[i & 4095u]);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns_per_term"] = benchmark::Counter(
      termCount(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BareExp(benchmark::State& state) {
  bareExpLoop(state, -400.0, 390.0);
}
void BM_BareExpUnderflowing(benchmark::State& state) {
  bareExpLoop(state, -1000.0, 254.0);
}

}  // namespace

BENCHMARK(BM_Vantrel)
    ->ArgsProduct({{0, 1, 2, 3}, {100, 300, 1000}})
    ->ArgNames({"prior", "n"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareExp)->Arg(100)->Arg(300)->Arg(1000)->ArgName("n")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareExpUnderflowing)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->ArgName("n")
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
