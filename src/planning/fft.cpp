// Convolution by the radix-2 transform; see fft.h.
#include "planning/fft.h"

#include <algorithm>
#include <cmath>

namespace betaplan::planning {

namespace {

using Complex = std::complex<double>;

// The transform lengths are powers of two up to 2^30; every loop below is bounded by them.
constexpr int kMaxLog2Size = 30;

int transformSize(int length) {
  int size = 1;
  for (int i = 0; i < kMaxLog2Size && size < length; ++i) {
    size *= 2;
  }
  return size;
}

void prepareTwiddles(FftWork& work, int size) {
  if (work.size == size) {
    return;
  }
  const double pi = 3.14159265358979323846;
  work.twiddle.resize(static_cast<std::size_t>(size / 2));
  for (int j = 0; j < size / 2; ++j) {
    const double angle = -2.0 * pi * j / size;
    work.twiddle[static_cast<std::size_t>(j)] = Complex(std::cos(angle), std::sin(angle));
  }
  work.size = size;
}

// In place; `inverse` conjugates the twiddles (no division by the size).
void transform(std::vector<Complex>& x, const std::vector<Complex>& twiddle, bool inverse) {
  const int size = static_cast<int>(x.size());
  for (int i = 1, j = 0; i < size; ++i) {
    int bit = size >> 1;
    for (; j & bit; bit >>= 1) {
      j ^= bit;
    }
    j ^= bit;
    if (i < j) {
      std::swap(x[static_cast<std::size_t>(i)], x[static_cast<std::size_t>(j)]);
    }
  }
  // The butterflies in real arithmetic: the products are those of std::complex, (ac - bd,
  // ad + bc), without its recovery of infinite parts from NaN, which finite data never need.
  double* const data = reinterpret_cast<double*>(x.data());
  const double* const roots = reinterpret_cast<const double*>(twiddle.data());
  const double sign = inverse ? -1.0 : 1.0;
  for (int length = 2; length <= size; length *= 2) {
    const int half = length / 2;
    const int stride = size / length;
    for (int start = 0; start < size; start += length) {
      for (int j = 0; j < half; ++j) {
        const std::size_t r = 2 * static_cast<std::size_t>(j * stride);
        const double wr = roots[r];
        const double wi = sign * roots[r + 1];
        double* const lo = data + 2 * static_cast<std::size_t>(start + j);
        double* const hi = data + 2 * static_cast<std::size_t>(start + j + half);
        const double pr = wr * hi[0] - wi * hi[1];
        const double pi = wr * hi[1] + wi * hi[0];
        hi[0] = lo[0] - pr;
        hi[1] = lo[1] - pi;
        lo[0] = lo[0] + pr;
        lo[1] = lo[1] + pi;
      }
    }
  }
}

}  // namespace

bool fftIsFaster(int na, int nb) {
  const int size = transformSize(na + nb - 1);
  int log2Size = 0;
  while ((1 << log2Size) < size) {
    ++log2Size;
  }
  // Two complex transforms of about 5 N log2 N flops each against na * nb multiply-adds.
  return static_cast<double>(na) * nb > 12.0 * size * (log2Size + 1);
}

void directConvolve(const double* a, int na, const double* b, int nb, std::vector<double>& out) {
  out.assign(static_cast<std::size_t>(na + nb - 1), 0.0);
  for (int i = 0; i < na; ++i) {
    const double ai = a[i];
    if (ai == 0.0) {
      continue;
    }
    double* const o = out.data() + i;
    for (int j = 0; j < nb; ++j) {
      o[j] += ai * b[j];
    }
  }
}

void fftConvolve(const double* a, int na, const double* b, int nb, std::vector<double>& out,
                 FftWork& work) {
  const int length = na + nb - 1;
  const int size = transformSize(length);
  prepareTwiddles(work, size);
  std::vector<Complex>& x = work.data;
  x.assign(static_cast<std::size_t>(size), Complex(0.0, 0.0));
  for (int i = 0; i < na; ++i) {
    x[static_cast<std::size_t>(i)].real(a[i]);
  }
  for (int j = 0; j < nb; ++j) {
    x[static_cast<std::size_t>(j)].imag(b[j]);
  }
  transform(x, work.twiddle, false);
  // With X the transform of a + i b: A_k = (X_k + conj X_(N-k)) / 2 and
  // B_k = (X_k - conj X_(N-k)) / (2i), so A_k B_k = (X_k^2 - conj(X_(N-k))^2) / (4i).
  std::vector<Complex> product(static_cast<std::size_t>(size));
  for (int k = 0; k < size; ++k) {
    const Complex xk = x[static_cast<std::size_t>(k)];
    const Complex xm = std::conj(x[static_cast<std::size_t>((size - k) & (size - 1))]);
    product[static_cast<std::size_t>(k)] = (xk * xk - xm * xm) * Complex(0.0, -0.25);
  }
  transform(product, work.twiddle, true);
  out.resize(static_cast<std::size_t>(length));
  const double scale = 1.0 / size;
  for (int i = 0; i < length; ++i) {
    out[static_cast<std::size_t>(i)] = product[static_cast<std::size_t>(i)].real() * scale;
  }
}

}  // namespace betaplan::planning
