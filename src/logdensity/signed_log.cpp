// Signed-logarithm addition; see signed_log.h.
#include "logdensity/signed_log.h"

#include <cmath>

namespace betaplan {

double runningMax(int n, const double* values) {
  double largest = values[0];
  for (int i = 1; i < n; ++i) {
    if (values[i] > largest) {
      largest = values[i];
    }
  }
  return largest;
}

SignedLog signedLogSum(int n, const double* logs, const double* signs) {
  const double shift = runningMax(n, logs);
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    sum = sum + signs[i] * std::exp(logs[i] - shift);
  }
  // A zero sum and a NaN sum both carry the sign +1.0.
  const double sign = sum < 0 ? -1.0 : 1.0;
  return {std::log(std::fabs(sum)) + shift, sign};
}

}  // namespace betaplan
