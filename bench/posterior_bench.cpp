// The posterior core beside vantrel, in one run: one posterior (weights, highest-density set,
// moments) for a study of n, the joint table P(K = k, T = t) of every outcome of that n, and
// the predictive distribution of vantrel for the same n and priors, the table's only peer.
//
// Run: posterior_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "vantrel.h"

#include <benchmark/benchmark.h>

#include <vector>

#include "posterior/density_set.h"
#include "posterior/joint_table.h"
#include "posterior/mixture_weights.h"

namespace {

using namespace betaplan::posterior;

struct Priors {
  const char* name;
  StudyModel model;  // n is set per run
};

// Flat priors throughout, the convolution's worst case; a survey-like set (prevalence about
// 0.2, sensitivity 0.9, specificity 0.95); and a prior with shape1 < 1 whose posteriors have a
// spike at 0.
const Priors kPriors[] = {
    {"flat", {0, {1, 1}, false, {1, 1}, {1, 1}}},
    {"moderate", {0, {4, 16}, false, {45, 5}, {95, 5}}},
    {"spike", {0, {0.5, 4}, false, {45, 5}, {95, 5}}},
};

StudyModel modelFor(const benchmark::State& state) {
  StudyModel model = kPriors[state.range(0)].model;
  model.n = static_cast<int>(state.range(1));
  return model;
}

// One posterior after 15% positives: weights, the 95% set and the moments.
void BM_Posterior(benchmark::State& state) {
  const StudyModel model = modelFor(state);
  const int positives = static_cast<int>(0.15 * model.n);
  for (auto _ : state) {
    const MixtureWeights w = mixtureWeights(model, positives);
    const BetaMixture mixture(model.prevalence, model.n, w.weight);
    const DensitySet set = highestDensitySet(mixture, 0.95);
    benchmark::DoNotOptimize(set.length);
    benchmark::DoNotOptimize(mixture.sd());
  }
  state.SetLabel(kPriors[state.range(0)].name);
}

// The 95% set alone, of the posterior after 15% positives (weights computed once): the set
// search's cost, for a single Beta (perfect test), a mixture, and a concentrated Beta.
void BM_SetSearch(benchmark::State& state) {
  const StudyModel model = modelFor(state);
  const int positives = static_cast<int>(0.15 * model.n);
  const MixtureWeights w = mixtureWeights(model, positives);
  const BetaMixture mixture(model.prevalence, model.n, w.weight);
  for (auto _ : state) {
    benchmark::DoNotOptimize(highestDensitySet(mixture, 0.95).length);
  }
  state.SetLabel(kPriors[state.range(0)].name);
}

void BM_SetSearchPerfectTest(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const BetaMixture mixture = BetaMixture::posterior({n, {1.0, 1.0}, true, {}, {}}, n / 2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(highestDensitySet(mixture, 0.95).length);
  }
}

void BM_Weights(benchmark::State& state) {
  const StudyModel model = modelFor(state);
  const int positives = static_cast<int>(0.15 * model.n);
  for (auto _ : state) {
    const MixtureWeights w = mixtureWeights(model, positives);
    benchmark::DoNotOptimize(w.weight.data());
  }
  state.SetLabel(kPriors[state.range(0)].name);
}

void BM_JointTable(benchmark::State& state) {
  const StudyModel model = modelFor(state);
  for (auto _ : state) {
    const JointTable table(model);
    benchmark::DoNotOptimize(table.outcomes().data());
  }
  state.SetLabel(kPriors[state.range(0)].name);
}

void BM_Vantrel(benchmark::State& state) {
  const StudyModel model = modelFor(state);
  int n = model.n;
  const double alpha[3] = {model.prevalence.shape1, model.sensitivity.shape1,
                           model.specificity.shape1};
  const double beta[3] = {model.prevalence.shape2, model.sensitivity.shape2,
                          model.specificity.shape2};
  std::vector<double> predictive(static_cast<std::size_t>(n) + 1);
  for (auto _ : state) {
    std::fill(predictive.begin(), predictive.end(), 0.0);
    Vantrel(&n, alpha, beta, predictive.data());
    benchmark::DoNotOptimize(predictive.data());
  }
  state.SetLabel(kPriors[state.range(0)].name);
}

void sizes(benchmark::internal::Benchmark* b, std::initializer_list<int> ns) {
  for (int priors = 0; priors < 3; ++priors) {
    for (int n : ns) {
      b->Args({priors, n});
    }
  }
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Posterior)->Apply([](auto* b) { sizes(b, {125, 250, 500, 1000, 2000}); });
BENCHMARK(BM_SetSearch)->Apply([](auto* b) { sizes(b, {125, 1000}); });
BENCHMARK(BM_SetSearchPerfectTest)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Weights)->Apply([](auto* b) { sizes(b, {125, 250, 500, 1000, 2000}); });
BENCHMARK(BM_JointTable)->Apply([](auto* b) { sizes(b, {125, 250, 500, 1000, 2000}); });
BENCHMARK(BM_Vantrel)->Apply([](auto* b) { sizes(b, {125, 250, 500, 1000}); });

}  // namespace

BENCHMARK_MAIN();
