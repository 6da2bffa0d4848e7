// Signed logarithms: a real number v held as ln|v| and a sign of +1.0 or -1.0, so that
// densities and slopes far outside the range of a double can still be added and compared.
#ifndef BETAPLAN_LOGDENSITY_SIGNED_LOG_H
#define BETAPLAN_LOGDENSITY_SIGNED_LOG_H

namespace betaplan {

struct SignedLog {
  double logMagnitude;  // ln|v|; -infinity when v is zero
  double sign;          // +1.0 or -1.0, applied by multiplication
};

// Largest of values[0 .. n-1]: an element replaces the running maximum only when it is
// strictly greater, so the first of equal values stays, a NaN in element 0 is returned and a
// later NaN is passed over. values[0] is read whatever n is.
double runningMax(int n, const double* values);

// ln|sum_i signs[i] * exp(logs[i])| with its sign, for n >= 1 terms: the terms are shifted
// by their largest logarithm before exponentiation, so the sum neither overflows nor
// underflows as a whole. Equal logarithms with opposite signs cancel to (-inf, +1.0); a
// term of log -inf adds exactly nothing; all terms -inf give (NaN, +1.0).
SignedLog signedLogSum(int n, const double* logs, const double* signs);

// The two-term form that every caller uses.
inline SignedLog signedLogSum(SignedLog first, SignedLog second) {
  const double logs[2] = {first.logMagnitude, second.logMagnitude};
  const double signs[2] = {first.sign, second.sign};
  return signedLogSum(2, logs, signs);
}

}  // namespace betaplan

#endif
