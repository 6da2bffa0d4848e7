// The planning core reaches the interval search only here, through the request walk with the
// logit-scale search bound in, the way the Lirbanet library answers its entry point.
//
// Each pair is its own request with its own copy of the level. A U-shaped pair rewrites its
// request's level storage (1 - level while searched, complemented back afterwards, which can
// move the level by an ulp), and a batch of posteriors must not let one outcome's search
// change the level another outcome is answered at.
#include "planning/interval_engine.h"

#include <algorithm>

#include "common/interval_walk.h"
#include "common/safeguarded_search.h"
#include "host/rmath_host.h"
#include "logitscale/interval_search.h"

namespace betaplan::planning {

namespace {

void oneValuePerPair(int lengthMode, const double* alpha, const double* beta, std::size_t count,
                     double level, double tolerance, double* out) {
  const int one = 1;
  const int oneValue = 0;
  for (std::size_t i = 0; i < count; ++i) {
    double levelStorage = level;
    walkIntervalRequest<SafeguardedSearch<LogitScaleEngine>>(
        &lengthMode, &levelStorage, &one, alpha + i, beta + i, &tolerance, &oneValue, out + i);
  }
}

}  // namespace

void highestDensityLengths(const double* alpha, const double* beta, std::size_t count, double level,
                           double tolerance, double* out) {
  oneValuePerPair(0, alpha, beta, count, level, tolerance, out);
}

void bestIntervalContents(const double* alpha, const double* beta, std::size_t count, double width,
                          double tolerance, double* out) {
  oneValuePerPair(1, alpha, beta, count, width, tolerance, out);
  // A U-shaped density's set of a given length is two outer pieces, not an interval; its best
  // single interval of that length is the one against the end that holds more.
  for (std::size_t i = 0; i < count; ++i) {
    if (alpha[i] < 1 && beta[i] < 1) {
      out[i] = std::max(host::pbeta(width, alpha[i], beta[i], 1, 0),
                        host::pbeta(1 - width, alpha[i], beta[i], 0, 0));
    }
  }
}

}  // namespace betaplan::planning
