// Linear convolution of two non-negative real sequences by the fast Fourier transform.
//
// Method: the iterative radix-2 Cooley-Tukey transform (decimation in time, bit-reversed
// input order), as in Press, Teukolsky, Vetterling and Flannery, "Numerical Recipes", 3rd
// ed., section 12.2. The two real inputs are packed into one complex sequence a + i b, so one
// forward transform gives both spectra (the even and odd parts of the packed spectrum), and
// one inverse transform gives the product. The twiddle factors are computed directly by
// cos and sin of each angle, not by a recurrence, so the rounding of a transform of length
// N stays of order log2(N) ulps of the largest entry. An entry of the result carries an
// absolute error of a few times 1e-16 * log2(N) * (largest entry of a) * (sum of b); entries
// far below that are rounding noise, which the callers flush.
#ifndef BETAPLAN_PLANNING_FFT_H
#define BETAPLAN_PLANNING_FFT_H

#include <complex>
#include <vector>

namespace betaplan::planning {

// Work space of the transforms, reused between calls of one thread.
struct FftWork {
  std::vector<std::complex<double>> data;
  std::vector<std::complex<double>> twiddle;
  int size = 0;  // transform length the twiddles are for
};

// out[i + j] += a[i] * b[j] for 0 <= i < na, 0 <= j < nb: out is resized to na + nb - 1 and
// overwritten. Negative rounding noise is kept as it is; callers flush small entries.
void fftConvolve(const double* a, int na, const double* b, int nb, std::vector<double>& out,
                 FftWork& work);

// The same sum taken term by term, for short inputs where it is faster.
void directConvolve(const double* a, int na, const double* b, int nb, std::vector<double>& out);

// Whether the transform is the faster way for inputs of these lengths.
bool fftIsFaster(int na, int nb);

}  // namespace betaplan::planning

#endif
