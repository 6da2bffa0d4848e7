// Log constant and log tables of the predictive distribution; see log_tables.h.
#include "predictive/log_tables.h"

#include "host/rmath_host.h"

namespace betaplan {

std::size_t tableLength(int n) {
  return static_cast<std::size_t>(n) + 1;
}

LogTables::LogTables(std::size_t length, Allocate allocate) {
  // Checked before the multiplication by sizeof(double), which would wrap for a length this
  // large on a 32-bit host.
  if (length > static_cast<std::size_t>(-1) / sizeof(double)) {
    return;
  }
  const std::size_t bytes = length * sizeof(double);
  double** const tables[] = {&diseased, &truePositive, &falseNegative, &trueNegative,
                             &falsePositive};
  for (double** table : tables) {
    *table = static_cast<double*>(allocate(bytes));
    if (*table == nullptr) {
      release();
      return;
    }
  }
}

LogTables::~LogTables() {
  release();
}

void LogTables::release() {
  double** const tables[] = {&diseased, &truePositive, &falseNegative, &trueNegative,
                             &falsePositive};
  for (double** table : tables) {
    std::free(*table);
    *table = nullptr;
  }
}

double predictiveLogConstant(int n, const double* priorAlpha, const double* priorBeta) {
  const double nd = static_cast<double>(n);
  double logConstant = host::lgammafn(nd + 1.0);
  for (int i = 0; i < 3; ++i) {
    logConstant += host::lgammafn(priorAlpha[i] + priorBeta[i]);
    logConstant -= host::lgammafn(priorAlpha[i]);
    logConstant -= host::lgammafn(priorBeta[i]);
  }
  logConstant -= host::lgammafn(priorAlpha[0] + priorBeta[0] + nd);
  return logConstant;
}

void fillLogTables(int n, const double* priorAlpha, const double* priorBeta,
                   const LogTables& tables) {
  const double nd = static_cast<double>(n);
  const double prevalenceAlpha = priorAlpha[0];
  const double prevalenceBeta = priorBeta[0];
  const double sensitivityAlpha = priorAlpha[1];
  const double sensitivityBeta = priorBeta[1];
  const double specificityAlpha = priorAlpha[2];
  const double specificityBeta = priorBeta[2];
  const std::size_t length = tableLength(n);
  for (std::size_t h = 0; h < length; ++h) {
    const double hd = static_cast<double>(h);
    tables.diseased[h] = host::lgammafn(prevalenceAlpha + hd) +
                         host::lgammafn((nd + prevalenceBeta) - hd) -
                         host::lgammafn((sensitivityAlpha + sensitivityBeta) + hd) -
                         host::lgammafn(((specificityAlpha + specificityBeta) + nd) - hd);
    const double logFactorial = host::lgammafn(hd + 1.0);
    tables.truePositive[h] = host::lgammafn(sensitivityAlpha + hd) - logFactorial;
    tables.falseNegative[h] = host::lgammafn(sensitivityBeta + hd) - logFactorial;
    tables.trueNegative[h] = host::lgammafn(specificityAlpha + hd) - logFactorial;
    tables.falsePositive[h] = host::lgammafn(specificityBeta + hd) - logFactorial;
  }
}

}  // namespace betaplan
