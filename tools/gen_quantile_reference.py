#!/usr/bin/python3
"""Reference values for the Beta shapes fitted to quantile statements.

Writes two tables under tests/cpp/data/:

quantile_two_statements.csv: for realistic expert statements "below x1 with probability p1,
  below x2 with probability p2" (bell-, J- and U-shaped beliefs, quantiles near 0 and 1), the
  Beta(alpha, beta) that honours both, solved at 40 significant digits with mpmath (nested
  bracketed root searches on log alpha and log beta over the regularised incomplete beta
  function, evaluated by its continued fraction and cross-checked against mpmath's
  hypergeometric form wherever that converges; both residuals are checked below 1e-30). Where the damped Newton iteration of the
  method, run here in plain Python doubles over the host's math library (libRmath, through
  ctypes), converges to shapes that honour the statements, the row also carries its first
  shape as a hexadecimal double, and the second shape that the one-statement Newton iteration
  then gives for it: the exact doubles the library must return. Python's arithmetic is
  IEEE double without contraction into fused multiply-adds, so these bits follow the stated
  order of operations.

quantile_second_shape.csv: for one statement and a fixed first shape alpha, the beta with
  F(x1; alpha, beta) = p1 (mpmath, 40 digits), and the Newton iteration's bits where it
  converges.

Usage: tools/gen_quantile_reference.py [data directory]
"""

import ctypes
import math
import os
import sys

import mpmath

RMATH = ctypes.CDLL("libRmath.so.1")
RMATH.pbeta.restype = ctypes.c_double
RMATH.pbeta.argtypes = [ctypes.c_double] * 3 + [ctypes.c_int] * 2
RMATH.qnorm5.restype = ctypes.c_double
RMATH.qnorm5.argtypes = [ctypes.c_double] * 3 + [ctypes.c_int] * 2

# Newton passes allowed and the honouring rule: the library's choices (limits.h).
MAX_PASSES = 1000
HONOUR_FRACTION = 0.01

# (name, (x1, p1), (x2, p2)).
TWO_STATEMENTS = [
    # Bell-shaped beliefs.
    ("bell_symmetric", (0.4, 0.25), (0.6, 0.75)),
    ("bell_prevalence", (0.05, 0.05), (0.30, 0.95)),
    ("bell_damped_first_step", (0.9, 0.05), (0.99, 0.95)),
    ("bell_median_statement", (0.10, 0.5), (0.25, 0.95)),
    ("bell_sensitivity", (0.80, 0.05), (0.95, 0.95)),
    ("bell_specificity", (0.95, 0.025), (0.995, 0.975)),
    ("bell_wide", (0.2, 0.1), (0.5, 0.9)),
    ("bell_concentrated", (0.49, 0.05), (0.51, 0.95)),
    ("bell_swapped_order", (0.30, 0.95), (0.05, 0.05)),
    ("bell_low_prevalence", (0.02, 0.05), (0.08, 0.95)),
    ("bell_very_concentrated", (0.2999, 0.025), (0.3001, 0.975)),
    # J-shaped beliefs: a shape below 1, mass piled towards 0 or 1.
    ("j_sensitivity_median", (0.34, 0.05), (0.88, 0.5)),
    ("j_sensitivity_high", (0.70, 0.05), (0.99, 0.5)),
    ("j_specificity", (0.90, 0.10), (0.999, 0.6)),
    ("j_wide_high", (0.5, 0.05), (0.98, 0.5)),
    ("j_prevalence_rare", (0.001, 0.5), (0.05, 0.95)),
    ("j_prevalence_median", (0.01, 0.5), (0.2, 0.9)),
    ("j_prevalence_tiny", (0.0001, 0.25), (0.01, 0.75)),
    ("j_near_one", (0.8, 0.2), (0.9999, 0.9)),
    # U-shaped beliefs: both shapes below 1.
    ("u_moderate", (0.1, 0.3), (0.9, 0.7)),
    ("u_strong", (0.05, 0.4), (0.95, 0.6)),
    ("u_wide", (0.01, 0.2), (0.99, 0.8)),
    ("u_extreme", (0.2, 0.45), (0.8, 0.55)),
    ("u_skewed", (0.001, 0.3), (0.999, 0.6)),
    # Quantiles near 0 and 1.
    ("edge_both_near_zero", (1e-4, 0.05), (1e-3, 0.95)),
    ("edge_both_near_one", (0.999, 0.05), (0.9999, 0.95)),
    ("edge_spanning", (0.001, 0.01), (0.999, 0.99)),
    ("edge_tiny_quantile", (1e-6, 0.1), (1e-2, 0.9)),
    ("edge_tail_probabilities", (0.9, 0.001), (0.999999, 0.999)),
]

# (name, (x1, p1), (x2, p2), alpha): the second shape for a fixed first shape.
SECOND_SHAPE = [
    ("symmetric_once_updated", (0.4, 0.25), (0.6, 0.75), 5.82),
    ("prevalence", (0.05, 0.05), (0.30, 0.95), 3.29),
    ("halved_first_step", (0.02, 0.05), (0.5, 0.95), 0.5),
    ("median_above_one", (0.95, 0.2), (0.99, 0.3), 4.0),
    ("median_below_zero", (0.02, 0.8), (0.2, 0.95), 0.7),
    ("second_pair_degenerate", (0.3, 0.5), (0.3, 0.5), 2.0),
    ("tiny_beta", (0.999, 0.5), (0.9999, 0.9), 0.02),
    ("large_beta", (0.001, 0.5), (0.01, 0.9), 3.0),
    ("j_shaped_fitted_alpha", (0.34, 0.05), (0.88, 0.5), 1.98),
    ("u_shaped", (0.1, 0.3), (0.9, 0.7), 0.3),
]


def pbeta(x, a, b):
    return RMATH.pbeta(x, a, b, 1, 0)


def honours(a, b, x, p):
    return abs(pbeta(x, a, b) - p) <= HONOUR_FRACTION * min(p, 1.0 - p)


def newton_two(s1, s2):
    """The damped two-shape Newton iteration in doubles; (alpha, beta) or None."""
    (x1, p1), (x2, p2) = s1, s2
    z2 = RMATH.qnorm5(p2, 0.0, 1.0, 1, 0)
    z1 = RMATH.qnorm5(p1, 0.0, 1.0, 1, 0)
    m = ((0.5 - p1) * ((x2 - x1) / (p2 - p1))) + x1
    s = (x2 - x1) / (z2 - z1)
    a = ((m * m) * (1.0 - m)) / (s * s) - m
    b = ((1.0 / m) - 1.0) * a
    h = 0.001
    for _ in range(MAX_PASSES):
        f1, f2 = pbeta(x1, a, b), pbeta(x2, a, b)
        j11 = (f1 - pbeta(x1, a - h, b)) / h
        j21 = (f2 - pbeta(x2, a - h, b)) / h
        j12 = (f1 - pbeta(x1, a, b - h)) / h
        j22 = (f2 - pbeta(x2, a, b - h)) / h
        det = j11 * j22 - j21 * j12
        if det == 0.0 or math.isnan(det):
            return None
        i11, i12, i21, i22 = j22 / det, -j12 / det, -j21 / det, j11 / det
        r1, r2 = f1 - p1, f2 - p2
        da = i11 * r1 + i12 * r2
        db = i21 * r1 + i22 * r2
        na, nb = a - da, b - db
        if na < 0.0 or nb < 0.0:
            a0, b0 = na + da, nb + db
            if na < 0.0 and nb < 0.0:
                ra, rb = a0 / da, b0 / db
                r = rb if rb < ra else ra
            elif na < 0.0:
                r = a0 / da
            else:
                r = b0 / db
            na = a0 - da * (0.5 * r)
            nb = b0 - db * (0.5 * r)
        a, b = na, nb
        if abs(da) < h and abs(db) < h:
            return a, b
        if not (math.isfinite(a) and math.isfinite(b)):
            return None
    return None


def newton_second(s1, s2, alpha):
    """The one-statement Newton iteration for beta in doubles; beta or None."""
    (x1, p1), (x2, p2) = s1, s2
    m = (((x2 - x1) / (p2 - p1)) * (0.5 - p1)) + x1 if p2 != p1 else math.nan
    b = ((1.0 / m) - 1.0) * alpha if m != 0.0 else math.nan
    for _ in range(MAX_PASSES):
        f = pbeta(x1, alpha, b)
        slope = (f - pbeta(x1, alpha, b - 0.001)) / 0.001
        if slope == 0.0 or math.isnan(slope):
            return None
        d = (f - p1) / slope
        nb = b - d
        if nb < 0.0:
            nb = (nb + d) * 0.5
        b = nb
        if abs(d) < 0.001:
            return b
        if not math.isfinite(b):
            return None
    return None


def continued_fraction(a, b, x):
    """Continued fraction of the incomplete beta function (modified Lentz), which converges
    fast for x < (a + 1) / (a + b + 2) whatever the size of the shapes."""
    tiny = mpmath.mpf(10) ** -(mpmath.mp.dps * 4)
    eps = mpmath.mpf(10) ** -(mpmath.mp.dps + 2)
    c = mpmath.mpf(1)
    d = 1 - (a + b) * x / (a + 1)
    d = 1 / (d if abs(d) > tiny else tiny)
    h = d
    for m in range(1, 10 ** 7):
        for numerator in (m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m)),
                          -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1))):
            d = 1 + numerator * d
            d = 1 / (d if abs(d) > tiny else tiny)
            c = 1 + numerator / c
            c = c if abs(c) > tiny else tiny
            delta = c * d
            h *= delta
        if abs(delta - 1) < eps:
            return h
    raise SystemExit("continued fraction did not converge")


def cdf(x, a, b):
    """Regularised incomplete beta function I_x(a, b), by the continued fraction on the side
    where it converges fast."""
    x = mpmath.mpf(x)
    if x > (a + 1) / (a + b + 2):
        return 1 - cdf(1 - x, b, a)
    log_front = a * mpmath.log(x) + b * mpmath.log1p(-x) - (
        mpmath.loggamma(a) + mpmath.loggamma(b) - mpmath.loggamma(a + b))
    return mpmath.exp(log_front) * continued_fraction(a, b, x) / a


def check_cdf(x, a, b):
    """Cross-check of cdf against mpmath's hypergeometric betainc where that converges."""
    if max(a, b) < 1000:
        other = mpmath.betainc(a, b, 0, mpmath.mpf(x), regularized=True)
        if abs(cdf(x, a, b) - other) > mpmath.mpf(10) ** -32:
            raise SystemExit("incomplete beta evaluations disagree at %r %r %r" % (x, a, b))


def illinois(f, a, b, fa, fb):
    """Root of f in [a, b] with f(a) < 0 <= f(b), by the Illinois variant of regula falsi."""
    width = mpmath.mpf(10) ** -34
    side = 0
    for _ in range(400):
        c = b - fb * (b - a) / (fb - fa)
        fc = f(c)
        if fc == 0 or abs(b - a) < width * (1 + abs(c)):
            return c
        if fc < 0:
            a, fa = c, fc
            if side == -1:
                fb /= 2
            side = -1
        else:
            b, fb = c, fc
            if side == 1:
                fa /= 2
            side = 1
    raise SystemExit("Illinois iteration did not converge")


class OutsideGrid(Exception):
    def __init__(self, side):
        super().__init__(side)
        self.side = side


def bracket_root(f, lo, hi, step):
    """Root of an increasing f between lo and hi, first located on a grid of the given step;
    raises OutsideGrid(-1) when f is already non-negative at lo, OutsideGrid(+1) when it is
    still negative at hi."""
    a, fa = mpmath.mpf(lo), f(mpmath.mpf(lo))
    if fa >= 0:
        raise OutsideGrid(-1)
    while a < hi:
        b = a + step
        fb = f(b)
        if fb >= 0:
            return illinois(f, a, b, fa, fb)
        a, fa = b, fb
    raise OutsideGrid(1)


LOG_SHAPE_GRID = (-25, 30, 2.5)


def second_shape(x, p, a):
    """beta with F(x; a, beta) = p, for mpf a."""
    x, p = mpmath.mpf(x), mpmath.mpf(p)
    return mpmath.exp(bracket_root(lambda lb: cdf(x, a, mpmath.exp(lb)) - p, *LOG_SHAPE_GRID))


def two_statement_solution(s1, s2):
    """Along the curve F(xl; alpha, beta(alpha)) = pl, F(xu) - pu increases from pl - pu to
    1 - pu; a beta(alpha) below the grid belongs to the smallest alphas, one above it to the
    largest."""
    low, high = sorted([s1, s2])
    xu, pu = mpmath.mpf(high[0]), mpmath.mpf(high[1])

    def residual(log_alpha):
        a = mpmath.exp(log_alpha)
        try:
            b = second_shape(low[0], low[1], a)
        except OutsideGrid as outside:
            return mpmath.mpf(outside.side)
        return cdf(xu, a, b) - pu

    a = mpmath.exp(bracket_root(residual, *LOG_SHAPE_GRID))
    b = second_shape(low[0], low[1], a)
    for x, p in (s1, s2):
        check_cdf(x, a, b)
        if abs(cdf(x, a, b) - mpmath.mpf(p)) > mpmath.mpf(10) ** -30:
            raise SystemExit("unresolved solution for %r %r" % (s1, s2))
    return a, b


def hex_or_empty(value):
    return "" if value is None else float.hex(value)


def digits(value):
    return mpmath.nstr(value, 20, min_fixed=1, max_fixed=0)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "cpp", "data")
    mpmath.mp.dps = 40
    provenance = ("# Generated by tools/gen_quantile_reference.py: mpmath at 40 digits for the\n"
                  "# shapes; the Newton iterations in Python doubles over libRmath for the bits.\n")

    with open(os.path.join(data, "quantile_two_statements.csv"), "w") as out:
        out.write("# Beta shapes honouring two quantile statements.\n" + provenance)
        out.write("# newton_alpha, newton_beta: exact doubles of the Newton iterations where they\n"
                  "# converge to shapes honouring the statements; empty where they do not.\n")
        out.write("case,x1,p1,x2,p2,alpha,beta,newton_alpha,newton_beta\n")
        for name, s1, s2 in TWO_STATEMENTS:
            a, b = two_statement_solution(s1, s2)
            fit = newton_two(s1, s2)
            if fit is not None and not (honours(*fit, *s1) and honours(*fit, *s2)):
                fit = None
            beta_bits = None if fit is None else newton_second(s1, s2, fit[0])
            if beta_bits is not None and not honours(fit[0], beta_bits, *s1):
                beta_bits = None
            out.write("%s,%r,%r,%r,%r,%s,%s,%s,%s\n" % (
                name, s1[0], s1[1], s2[0], s2[1], digits(a), digits(b),
                hex_or_empty(None if fit is None else fit[0]), hex_or_empty(beta_bits)))

    with open(os.path.join(data, "quantile_second_shape.csv"), "w") as out:
        out.write("# Second Beta shape honouring the first statement for a fixed first shape.\n"
                  + provenance)
        out.write("# newton_beta: exact double of the Newton iteration where it converges to a\n"
                  "# beta honouring the statement; empty where it does not.\n")
        out.write("case,x1,p1,x2,p2,alpha,beta,newton_beta\n")
        for name, s1, s2, alpha in SECOND_SHAPE:
            b = second_shape(s1[0], s1[1], mpmath.mpf(alpha))
            check_cdf(s1[0], mpmath.mpf(alpha), b)
            bits = newton_second(s1, s2, alpha)
            if bits is not None and not honours(alpha, bits, *s1):
                bits = None
            out.write("%s,%r,%r,%r,%r,%r,%s,%s\n" % (
                name, s1[0], s1[1], s2[0], s2[1], alpha, digits(b), hex_or_empty(bits)))


if __name__ == "__main__":
    main()
