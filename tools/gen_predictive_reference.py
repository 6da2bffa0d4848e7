#!/usr/bin/python3
"""Reference values of the prior predictive distribution of positive test counts.

Writes tests/cpp/data/predictive_exact.csv: P(T = j), j = 0..n, for several prior sets and
sample sizes n. Every prior shape is a double, hence a dyadic rational, and with the three Beta
priors integrated out the probability of a 2x2 table of counts (k true positives, l false
negatives, m false positives, r true negatives) is a ratio of rising factorials,

    n! / (k! l! m! r!) * (a0)_(k+l) (b0)_(m+r) / (a0 + b0)_n
                       * (a1)_k (b1)_l / (a1 + b1)_(k+l)
                       * (a2)_r (b2)_m / (a2 + b2)_(m+r),

so P(T = j), the sum over the tables with k + m = j, is computed exactly with fractions.
Each value is cross-checked against the same sum at 60 significant digits with mpmath and
written with 21 significant digits. The formula works with the Beta functions directly; it
shares no cancellation and no log-gamma call with the code under test.

Also writes tests/cpp/data/predictive_stated_order.csv: the doubles that the stated order
of operations gives (the log constant, the five tables with their arguments formed as stated,
the triple sum added term by term onto the value each entry holds), computed in Python
doubles with the host's log-gamma function (libRmath through ctypes) and the runtime's exp.
Python's arithmetic is IEEE double and never fuses a multiply and an add, so these are the
bits the library must reproduce.

Usage: tools/gen_predictive_reference.py [data directory]
"""

import ctypes
import math
import os
import sys
from fractions import Fraction

import mpmath

RMATH = ctypes.CDLL("libRmath.so.1")
RMATH.lgammafn.restype = ctypes.c_double
RMATH.lgammafn.argtypes = [ctypes.c_double]

# (name, (a0, b0), (a1, b1), (a2, b2), sample sizes): prevalence, sensitivity, specificity.
PRIOR_SETS = [
    ("uniform", (1.0, 1.0), (1.0, 1.0), (1.0, 1.0), [0, 1, 2, 3, 10, 30, 60]),
    ("informative", (2.0, 18.0), (90.0, 10.0), (95.0, 5.0), [1, 5, 20, 60]),
    ("fractional", (0.5, 4.25), (30.7, 3.1), (80.2, 1.9), [1, 7, 25, 60]),
    ("j_shaped", (0.3, 6.0), (1.98, 0.496), (12.5, 0.75), [4, 33, 60]),
    ("concentrated", (2e5, 8e5), (9e5, 1e5), (9.5e5, 5e4), [1, 20, 60]),
]

# Concentration ladder for the accuracy statement: prevalence mean 0.2, sensitivity 0.9,
# specificity 0.95, each prior with shapes summing to c.
for exponent in (3, 6, 7, 9, 10, 11, 12, 15):
    c = 10.0 ** exponent
    PRIOR_SETS.append(("concentration_1e%d" % exponent, (0.2 * c, 0.8 * c), (0.9 * c, 0.1 * c),
                       (0.95 * c, 0.05 * c), [20]))

# Shapes at the edges of the doubles, where log-gamma values of the size of the shapes cancel
# or an argument n + b - h loses a shape below eps n: the names start with "extreme_".
DBL_MAX = 1.7976931348623157e308
PRIOR_SETS += [
    ("extreme_all_1e-16", (1e-16, 1e-16), (1e-16, 1e-16), (1e-16, 1e-16), [3, 10]),
    ("extreme_all_1e-15", (1e-15, 1e-15), (1e-15, 1e-15), (1e-15, 1e-15), [3]),
    ("extreme_all_1e15", (1e15, 1e15), (1e15, 1e15), (1e15, 1e15), [3, 20]),
    ("extreme_prevalence_beta_min_normal", (2.0, 2.2250738585072014e-308), (90.0, 10.0),
     (95.0, 5.0), [5, 20]),
    ("extreme_subnormal", (5e-324, 1.0), (1.0, 5e-324), (3.0, 2.0), [4]),
    ("extreme_dbl_max", (DBL_MAX, 1.0), (3.0, DBL_MAX), (DBL_MAX, DBL_MAX), [4]),
    ("extreme_mixed", (1e-300, 1e300), (1e12, 3e11), (0.5, 1e-10), [6]),
    ("extreme_small_beta", (2.5, 1e-9), (30.7, 3.1), (80.2, 1e-12), [60]),
]


def rising(a, count):
    """Rising factorials (a)_0 .. (a)_count of a Fraction or mpf."""
    values = [a * 0 + 1]
    for i in range(count):
        values.append(values[-1] * (a + i))
    return values


def predictive(n, shapes, convert):
    """P(T = j) for j = 0..n; convert turns a double shape into the arithmetic's number type."""
    (a0, b0), (a1, b1), (a2, b2) = [(convert(a), convert(b)) for a, b in shapes]
    ra0, rb0 = rising(a0, n), rising(b0, n)
    ra1, rb1, ra2, rb2 = rising(a1, n), rising(b1, n), rising(a2, n), rising(b2, n)
    rsum0, rsum1, rsum2 = rising(a0 + b0, n), rising(a1 + b1, n), rising(a2 + b2, n)
    factorial = rising(convert(1.0), n)  # (1)_h = h!
    result = []
    for j in range(n + 1):
        total = convert(0.0)
        for k in range(j + 1):
            m = j - k
            for l in range(n - j + 1):
                r = n - j - l
                diseased = k + l
                term = (factorial[n] / (factorial[k] * factorial[l] * factorial[m] * factorial[r])
                        * ra0[diseased] * rb0[n - diseased] / rsum0[n]
                        * ra1[k] * rb1[l] / rsum1[diseased]
                        * ra2[r] * rb2[m] / rsum2[n - diseased])
                total += term
        result.append(total)
    return result


# (name, prevalence, sensitivity, specificity, sample sizes, value held by entry j on entry).
BIT_SETS = [
    ("uniform", (1.0, 1.0), (1.0, 1.0), (1.0, 1.0), [0, 1, 2, 3, 17], lambda j: 0.0),
    ("fractional", (0.5, 4.25), (30.7, 3.1), (80.2, 1.9), [9, 25], lambda j: 0.0),
    ("fractional_held", (0.5, 4.25), (30.7, 3.1), (80.2, 1.9), [9], lambda j: 0.125 * j - 0.5),
    ("concentrated", (2e5, 8e5), (9e5, 1e5), (9.5e5, 5e4), [24], lambda j: 0.0),
]


def stated_order_sum(n, shapes, held):
    """The stated computation, step by step, in doubles."""
    lg = RMATH.lgammafn
    (a0, b0), (a1, b1), (a2, b2) = shapes
    nd = float(n)
    log_constant = lg(nd + 1.0)
    for a, b in shapes:
        log_constant += lg(a + b)
        log_constant -= lg(a)
        log_constant -= lg(b)
    log_constant -= lg(a0 + b0 + nd)
    diseased, tp, fn, tn, fp = [], [], [], [], []
    for h in range(n + 1):
        hd = float(h)
        diseased.append(lg(a0 + hd) + lg((nd + b0) - hd) - lg((a1 + b1) + hd)
                        - lg(((a2 + b2) + nd) - hd))
        log_factorial = lg(hd + 1.0)
        tp.append(lg(a1 + hd) - log_factorial)
        fn.append(lg(b1 + hd) - log_factorial)
        tn.append(lg(a2 + hd) - log_factorial)
        fp.append(lg(b2 + hd) - log_factorial)
    predictive = [held(j) for j in range(n + 1)]
    for j in range(n + 1):
        for k in range(j + 1):
            for l in range(n - j + 1):
                s = ((((diseased[k + l] + log_constant) + tp[k]) + fn[l]) + tn[n - j - l]) + fp[j - k]
                predictive[j] = predictive[j] + math.exp(s)
    return predictive


def write_stated_order(path):
    with open(path, "w") as out:
        out.write("# Doubles of the stated order of operations for P(T = j), added to the value\n")
        out.write("# held on entry. Generated by tools/gen_predictive_reference.py (Python doubles,\n")
        out.write("# libRmath lgammafn, runtime exp); held and result are hexadecimal doubles.\n")
        out.write("set,n,alpha0,beta0,alpha1,beta1,alpha2,beta2,j,held,result\n")
        for name, prevalence, sensitivity, specificity, sizes, held in BIT_SETS:
            shapes = (prevalence, sensitivity, specificity)
            flat = ",".join(repr(x) for pair in shapes for x in pair)
            for n in sizes:
                for j, value in enumerate(stated_order_sum(n, shapes, held)):
                    out.write("%s,%d,%s,%d,%s,%s\n" % (name, n, flat, j, float.hex(held(j)),
                                                      float.hex(value)))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "cpp", "data")
    write_stated_order(os.path.join(data, "predictive_stated_order.csv"))
    path = os.path.join(data, "predictive_exact.csv")
    mpmath.mp.dps = 60
    rows = []
    for name, prevalence, sensitivity, specificity, sizes in PRIOR_SETS:
        shapes = (prevalence, sensitivity, specificity)
        for n in sizes:
            exact = predictive(n, shapes, Fraction)
            approx = predictive(n, shapes, mpmath.mpf)
            if sum(exact) != 1:
                raise SystemExit("%s n=%d: exact probabilities do not add up to 1" % (name, n))
            for j, (e, a) in enumerate(zip(exact, approx)):
                value = mpmath.mpf(e.numerator) / e.denominator
                if abs(value - a) > mpmath.mpf(10) ** -40 * value:
                    raise SystemExit("%s n=%d j=%d: fractions and mpmath disagree" % (name, n, j))
                rows.append((name, n, shapes, j, mpmath.nstr(value, 21, min_fixed=1, max_fixed=0)))
    with open(path, "w") as out:
        out.write("# Exact prior predictive probabilities P(T = j) of positive test counts.\n")
        out.write("# Generated by tools/gen_predictive_reference.py (exact rational arithmetic\n")
        out.write("# over the Beta-function form of each 2x2 table's probability, cross-checked\n")
        out.write("# at 60 digits with mpmath); shapes are exact doubles, values have 21 digits.\n")
        out.write("set,n,alpha0,beta0,alpha1,beta1,alpha2,beta2,j,probability\n")
        for name, n, shapes, j, value in rows:
            flat = ",".join(repr(x) for pair in shapes for x in pair)
            out.write("%s,%d,%s,%d,%s\n" % (name, n, flat, j, value))


if __name__ == "__main__":
    main()
