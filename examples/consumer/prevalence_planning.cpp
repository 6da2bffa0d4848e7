// Planning a prevalence study with the installed betaplan libraries: a prior from two
// quantile statements (Dorvane), its 95% highest-density interval (Quenor, and Lirbanet
// loaded at run time), and the prior predictive distribution of positive results among 50
// tested subjects (vantrel). Exits non-zero when a result is not what the libraries promise.
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "Dorvane.h"
#include "Quenor.h"
#include "vantrel.h"

#ifndef LIRBANET_PATH
#define LIRBANET_PATH "Lirbanet.so"
#endif

using IntervalEntry = void (*)(const int*, double*, const int*, const double*, const double*,
                               const double*, const int*, double*);

int main() {
  // "Prevalence below 5% with probability 0.05, below 30% with probability 0.95."
  const double alpha = BetaParmFromQuantiles(0.05, 0.30, 0.05, 0.95);
  const double beta = BetaParmBetaFromQ0AndAlpha(0.05, 0.30, 0.05, 0.95, alpha);
  std::printf("prior Beta(%.4f, %.4f)\n", alpha, beta);
  if (!(std::fabs(alpha - 3.29) < 0.01 && std::fabs(beta - 17.8) < 0.1)) {
    return 1;
  }

  const int lengthMode = 0;
  const int count = 1;
  const int wantEnds = 1;
  const double tolerance = 1e-10;
  double level = 0.95;
  double ends[2];
  Quenor(&lengthMode, &level, &count, &alpha, &beta, &tolerance, &wantEnds, ends);
  std::printf("95%% HPD interval (Quenor):   [%.6f, %.6f]\n", ends[0], ends[1]);

  void* lirbanet = dlopen(LIRBANET_PATH, RTLD_NOW | RTLD_LOCAL);
  if (lirbanet == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", LIRBANET_PATH, dlerror());
    return 1;
  }
  const auto logit = reinterpret_cast<IntervalEntry>(dlsym(lirbanet, "Quenor"));
  double other[2];
  logit(&lengthMode, &level, &count, &alpha, &beta, &tolerance, &wantEnds, other);
  std::printf("95%% HPD interval (Lirbanet): [%.6f, %.6f]\n", other[0], other[1]);
  dlclose(lirbanet);
  if (!(std::fabs(ends[0] - other[0]) < 1e-8 && std::fabs(ends[1] - other[1]) < 1e-8)) {
    return 1;
  }

  // Sensitivity about 0.9, specificity about 0.95.
  const int n = 50;
  const double priorAlpha[3] = {alpha, 90.0, 95.0};
  const double priorBeta[3] = {beta, 10.0, 5.0};
  std::vector<double> predictive(n + 1, 0.0);
  Vantrel(&n, priorAlpha, priorBeta, predictive.data());
  double total = 0.0;
  double mean = 0.0;
  for (int j = 0; j <= n; ++j) {
    total += predictive[j];
    mean += j * predictive[j];
  }
  std::printf("P(T = 0..%d) adds up to %.15f; expected positives %.3f\n", n, total, mean);
  return std::fabs(total - 1.0) < 1e-12 ? 0 : 1;
}
