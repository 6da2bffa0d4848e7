#!/usr/bin/python3
"""Reference values of the prevalence posterior after a study with an imperfect test.

Model: prevalence ~ Beta(a, b), sensitivity ~ Beta(ase, bse), specificity ~ Beta(asp, bsp);
of n subjects K ~ BetaBinomial(n, a, b) are diseased; given K = k, the true positives are
Y ~ BetaBinomial(k, ase, bse) and the false positives Z ~ BetaBinomial(n - k, bsp, asp), and
T = Y + Z. After T = t the posterior is sum_k w_k Beta(a + k, b + n - k) with
w_k = P(K = k, T = t) / P(T = t).

Weights. For small n every shape is a dyadic rational, and each probability is a ratio of
rising factorials, so the weights are computed exactly with fractions. For large n they are
computed from log-gamma tables at 50 significant digits with mpmath (the closed form
C(m, i) B(alpha + i, beta + m - i) / B(alpha, beta) of each Beta-binomial probability);
neither route shares a step with the code under test, which uses ratio recurrences in
doubles.

Sets. The highest-density set {x : f(x) >= level} of content c (or of total length L) is
found at 30 digits: the density's turning points from a scan, each end by a bracketed root
of f(x) = level, and the level by a bracketed root of content(level) = c (or
length(level) = L). Components of weight below 1e-25 are left out of the set computations;
what that drops changes no content by more than 1e-24.

Every row is verified before the tables are written: exact weights agree with the 50-digit
route to 1e-40, weights sum to 1, a set of a content holds that content, and its inner ends
have one density. The tables are written to temporary files and moved into place at the end,
so a failure leaves the existing tables untouched.

Writes tests/cpp/data/posterior_weights.csv, posterior_sets.csv, posterior_moments.csv.
Usage: tools/gen_posterior_reference.py [data directory [case ...]]
Named cases are computed again and replace their rows; the other rows are kept.
"""

import math
import os
import sys
from fractions import Fraction

import mpmath
from mpmath import mp, mpf

# name, n, t, prevalence (a, b), sensitivity, specificity (None: perfect test), exact?
CASES = [
    ("small_flat", 10, 3, (1, 1), (9, 1), (19, 1), True),
    ("small_poor", 12, 5, (1, 1), (3, 2), (4, 1), True),
    ("small_t0", 20, 0, (2, 8), (45, 5), (95, 5), True),
    ("small_tn", 20, 20, (2, 8), (45, 5), (95, 5), True),
    ("small_halves", 25, 9, (0.5, 1.5), (7.5, 2.5), (18.5, 1.5), True),
    ("survey_80", 80, 12, (1, 1), (45, 5), (95, 5), False),
    ("informative_80", 80, 12, (3.25, 17.75), (45, 5), (95, 5), False),
    ("good_test_200", 200, 30, (1, 1), (900, 100), (990, 10), False),
    ("poor_test_200", 200, 70, (1, 1), (6, 4), (7, 3), False),
    ("t0_150", 150, 0, (1, 1), (45, 5), (95, 5), False),
    ("tn_150", 150, 150, (1, 1), (45, 5), (95, 5), False),
    ("spike_100", 100, 8, (0.5, 4), (45, 5), (90, 10), False),
    ("bimodal_100", 100, 12, (0.5, 4), (45, 5), (95, 5), False),
    ("bimodal_200", 200, 18, (0.5, 2), (45, 5), (95, 5), False),
    ("large_1000", 1000, 150, (1, 1), (45, 5), (95, 5), False),
    ("large_2000", 2000, 300, (2, 8), (85, 15), (97, 3), False),
    ("perfect_80", 80, 12, (1, 1), None, None, False),
    ("perfect_t0", 80, 0, (1, 1), None, None, False),
    ("perfect_u", 3, 0, (0.5, 0.5), None, None, False),
    # All positive with an insensitive, specific test: P(T = t) far below the double range.
    ("improbable_1000", 1000, 1000, (1, 200), (20, 80), (990, 10), False),
    # Above 10000 subjects the library keeps only the k that carry all but 1e-16 of the
    # weight; this reference sums over every k.
    ("cut_12000", 12000, 600, (2, 8), (45, 5), (995, 5), False),
]

CONTENTS = [0.95, 0.5]
LENGTHS = [0.1]


def rising(x, m):
    out = Fraction(1)
    for i in range(m):
        out *= x + i
    return out


def bb_exact(m, alpha, beta):
    """P(X = i), i = 0..m, X ~ BetaBinomial(m, alpha, beta), as fractions."""
    alpha, beta = Fraction(alpha), Fraction(beta)
    total = rising(alpha + beta, m)
    return [Fraction(math.comb(m, i)) * rising(alpha, i) * rising(beta, m - i) / total
            for i in range(m + 1)]


def weights_exact(n, t, prior, se, sp):
    pk = bb_exact(n, *prior)
    joint = []
    for k in range(n + 1):
        py = bb_exact(k, se[0], se[1])
        pz = bb_exact(n - k, sp[1], sp[0])
        cond = sum(py[y] * pz[t - y] for y in range(max(0, t - (n - k)), min(k, t) + 1))
        joint.append(pk[k] * cond)
    total = sum(joint)
    mp.dps = 50
    return [mpf((j / total).numerator) / (j / total).denominator for j in joint]


def weights_mp(n, t, prior, se, sp):
    mp.dps = 50
    lg1 = [mp.loggamma(h + 1) for h in range(n + 1)]

    def table(shape):
        return [mp.loggamma(mpf(shape) + h) for h in range(n + 1)]

    def bb_log(m, i, la, lb, ls, c):
        return lg1[m] - lg1[i] - lg1[m - i] + la[i] + lb[m - i] - ls[m] + c

    a, b = mpf(prior[0]), mpf(prior[1])
    la0, lb0, ls0 = table(a), table(b), table(a + b)
    c0 = mp.loggamma(a + b) - mp.loggamma(a) - mp.loggamma(b)
    logk = [bb_log(n, k, la0, lb0, ls0, c0) for k in range(n + 1)]
    if se is None:
        return [mpf(1) if k == t else mpf(0) for k in range(n + 1)]
    ase, bse = mpf(se[0]), mpf(se[1])
    la1, lb1, ls1 = table(ase), table(bse), table(ase + bse)
    c1 = mp.loggamma(ase + bse) - mp.loggamma(ase) - mp.loggamma(bse)
    # Z counts false positives: success shape bsp, failure shape asp.
    asp, bsp = mpf(sp[0]), mpf(sp[1])
    la2, lb2, ls2 = table(bsp), table(asp), table(asp + bsp)
    c2 = mp.loggamma(asp + bsp) - mp.loggamma(asp) - mp.loggamma(bsp)
    logjoint = []
    for k in range(n + 1):
        terms = [bb_log(k, y, la1, lb1, ls1, c1) + bb_log(n - k, t - y, la2, lb2, ls2, c2)
                 for y in range(max(0, t - (n - k)), min(k, t) + 1)]
        top = max(terms)
        logjoint.append(logk[k] + top + mp.log(mp.fsum(mp.exp(u - top) for u in terms)))
    top = max(logjoint)
    scaled = [mp.exp(u - top) for u in logjoint]
    total = mp.fsum(scaled)
    return [s / total for s in scaled]


def beta_cf(p, q, x):
    """Continued fraction of the incomplete Beta function (modified Lentz), for
    x < (p + 1) / (p + q + 2), where it converges quickly."""
    tiny = mpf("1e-300")
    eps = mpf(10) ** (-mp.dps - 2)
    c, d = mpf(1), 1 - (p + q) * x / (p + 1)
    d = 1 / (d if abs(d) > tiny else tiny)
    h = d
    for m in range(1, 100000):
        m2 = 2 * m
        aa = m * (q - m) * x / ((p + m2 - 1) * (p + m2))
        d = 1 + aa * d
        d = 1 / (d if abs(d) > tiny else tiny)
        c = 1 + aa / c
        c = c if abs(c) > tiny else tiny
        h *= d * c
        aa = -(p + m) * (p + q + m) * x / ((p + m2) * (p + m2 + 1))
        d = 1 + aa * d
        d = 1 / (d if abs(d) > tiny else tiny)
        c = 1 + aa / c
        c = c if abs(c) > tiny else tiny
        delta = d * c
        h *= delta
        if abs(delta - 1) < eps:
            return h
    raise RuntimeError("continued fraction did not converge")


def ibeta(p, q, x):
    """(I_x(p, q), 1 - I_x(p, q)), each to full relative precision."""
    x = mpf(x)
    if x <= 0:
        return mpf(0), mpf(1)
    if x >= 1:
        return mpf(1), mpf(0)
    front = mp.exp(p * mp.log(x) + q * mp.log1p(-x) - mp.log(mp.beta(p, q)))
    if x < (p + 1) / (p + q + 2):
        lower = front * beta_cf(p, q, x) / p
        return lower, 1 - lower if lower < mpf("0.5") else None
    upper = front * beta_cf(q, p, 1 - x) / q
    return 1 - upper, upper


def ibeta_both(p, q, x):
    lower, upper = ibeta(p, q, x)
    if upper is None:
        upper = 1 - lower
    return lower, upper


class Mixture:
    def __init__(self, n, prior, weights, cut):
        mp.dps = 30
        self.comp = [(mpf(prior[0]) + k, mpf(prior[1]) + n - k, w)
                     for k, w in enumerate(weights) if w > cut]
        self.lognorm = [mp.log(w) - mp.log(mp.beta(p, q)) for p, q, w in self.comp]

    def density(self, x):
        x = mpf(x)
        if x <= 0 or x >= 1:
            return mpf(0)
        return mp.fsum(mp.exp(c + (p - 1) * mp.log(x) + (q - 1) * mp.log1p(-x))
                       for (p, q, w), c in zip(self.comp, self.lognorm))

    def cdf(self, x):
        x = mpf(x)
        if x <= 0:
            return mpf(0)
        if x >= 1:
            return mpf(1)
        return mp.fsum(w * ibeta_both(p, q, x)[0] for p, q, w in self.comp)

    def upper(self, x):
        return mp.fsum(w * ibeta_both(p, q, x)[1] for p, q, w in self.comp)

    def content(self, pieces):
        return mp.fsum(self.cdf(u) - self.cdf(l) for l, u in pieces)

    def mean_sd(self):
        s = self.comp[0][0] + self.comp[0][1]
        total = mp.fsum(w for _, _, w in self.comp)
        mean = mp.fsum(w * p / s for p, q, w in self.comp) / total
        second = mp.fsum(w * p * (p + 1) / (s * (s + 1)) for p, q, w in self.comp) / total
        return mean, mp.sqrt(second - mean * mean)


def illinois(f, lo, hi, flo, fhi, xtol, ftol, maxit=400):
    """A root of f in [lo, hi] (f(lo), f(hi) of opposite signs) by the Illinois method."""
    side = 0
    x = lo
    for _ in range(maxit):
        x = (lo * fhi - hi * flo) / (fhi - flo)
        if not lo < x < hi:
            x = (lo + hi) / 2
        fx = f(x)
        if abs(fx) <= ftol or hi - lo <= xtol * abs(x):
            return x
        if (fx > 0) == (fhi > 0):
            hi, fhi = x, fx
            if side == -1:
                flo /= 2
            side = -1
        else:
            lo, flo = x, fx
            if side == 1:
                fhi /= 2
            side = 1
    raise RuntimeError("no convergence")


def bisect_sign(f, lo, hi, sign_lo, steps=110):
    for _ in range(steps):
        mid = (lo + hi) / 2
        if (f(mid) > 0) == sign_lo:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def slope(mix, x):
    h = x * mpf("1e-12")
    return mix.density(x + h) - mix.density(x - h)


def turning_points(mix):
    """[0, cuts..., 1], the density monotone between consecutive entries."""
    s = float(mix.comp[0][0] + mix.comp[0][1])
    lo = float(mix.comp[0][0]) / s
    hi = float(mix.comp[-1][0]) / s
    span = hi - lo
    grid = sorted({lo * 2.0 ** -j for j in range(1, 200, 3)} |
                  {1 - (1 - hi) * 2.0 ** -j for j in range(1, 200, 3)} |
                  {max(1e-300, lo - span) + (span * 3) * i / 400.0 for i in range(401)})
    grid = [mpf(g) for g in grid if 0 < g < 1]
    cuts = [mpf(0)]
    prev = None
    for g in grid:
        d = slope(mix, g)
        if d == 0:
            continue
        sign = d > 0
        if prev is not None and sign != prev[1]:
            cuts.append(bisect_sign(lambda x: slope(mix, x), prev[0], g, prev[1]))
        prev = (g, sign)
    cuts.append(mpf(1))
    return cuts


def end_density(mix, end):
    """Density at 0 or 1: infinite for a shape below 1 there, finite for a shape of 1."""
    p, q, w = mix.comp[0] if end == 0 else mix.comp[-1]
    shape = p if end == 0 else q
    if shape < 1:
        return mpf("inf")
    if shape == 1:
        return w / mp.beta(p, q)
    return mpf(0)


def density_at(mix, x):
    if x == 0:
        return end_density(mix, 0)
    if x == 1:
        return end_density(mix, 1)
    return mix.density(x)


def level_set(mix, cuts, level):
    pieces = []
    start = None
    for a, b in zip(cuts[:-1], cuts[1:]):
        fa, fb = density_at(mix, a), density_at(mix, b)
        ina, inb = fa >= level, fb >= level
        if ina and start is None:
            start = a
        if ina != inb:
            g = lambda x: mp.log(mix.density(x)) - mp.log(level)
            lo = a if a > 0 else mpf("1e-300")
            hi = b if b < 1 else 1 - mpf("1e-29")
            x = illinois(g, lo, hi, g(lo), g(hi), mpf("1e-28"), mpf("1e-28"))
            if ina:
                pieces.append((start, x))
                start = None
            else:
                start = x
    if start is not None:
        pieces.append((start, mpf(1)))
    return pieces


def highest_density(mix, cuts, target, by_length):
    def value(loglevel):
        pieces = level_set(mix, cuts, mp.exp(loglevel))
        if by_length:
            return mp.fsum(u - l for l, u in pieces) - target
        return mix.content(pieces) - target

    # The highest finite density at a turning point or an end, or, for a density that falls
    # from an infinite spike, the density at the mean.
    tops = [density_at(mix, c) for c in cuts] + [mix.density(mix.mean_sd()[0])]
    top = max(t for t in tops if t < mpf("inf"))
    hi = mp.log(top) - mpf("1e-12")
    lo = hi - 1
    vlo = value(lo)
    while vlo < 0:
        lo -= 2
        vlo = value(lo)
    vhi = value(hi)
    while vhi > 0:
        hi += 20  # an infinite density at an end: its own piece shrinks as the level rises
        vhi = value(hi)
    loglevel = illinois(value, lo, hi, vlo, vhi, mpf("1e-27"), mpf("1e-26"))
    pieces = level_set(mix, cuts, mp.exp(loglevel))
    return pieces, mp.fsum(u - l for l, u in pieces), mix.content(pieces)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "tests", "cpp", "data")
    header = ("# Written by tools/gen_posterior_reference.py: exact fractions (small n) or mpmath at\n"
              "# 50 digits (weights) and 30 digits (sets, moments); 21 significant digits.\n")
    names = ["posterior_weights.csv", "posterior_sets.csv", "posterior_moments.csv"]
    fw, fs, fm = (open(os.path.join(out, name + ".tmp"), "w") for name in names)
    for f in (fw, fs, fm):
        f.write(header)
    cols = "case,n,t,a,b,ase,bse,asp,bsp"
    fw.write(cols + ",k,weight\n")
    fs.write(cols + ",by,level,pieces,lower1,upper1,lower2,upper2,length,content\n")
    fm.write(cols + ",mean,sd,x,cdf,upper,density\n")
    only = set(sys.argv[2:])
    if only:
        # Keep the rows of the other cases, in their order, ahead of the new ones.
        for name, f in zip(names, (fw, fs, fm)):
            path = os.path.join(out, name)
            if os.path.exists(path):
                for line in open(path).read().splitlines():
                    if line.startswith("#") or line.startswith("case,"):
                        continue
                    if line.split(",", 1)[0] not in only:
                        f.write(line + "\n")
    for name, n, t, prior, se, sp, exact in CASES:
        if only and name not in only:
            continue
        sys.stderr.write(name + "\n")
        if exact:
            w = weights_exact(n, t, prior, se, sp)
            check = weights_mp(n, t, prior, se, sp)
            assert all(abs(u - v) <= mpf("1e-40") * u for u, v in zip(w, check)), name
        else:
            w = weights_mp(n, t, prior, se, sp)
        assert abs(mp.fsum(w) - 1) < mpf("1e-40"), name
        se_ = se or ("NA", "NA")
        sp_ = sp or ("NA", "NA")
        lead = "%s,%d,%d,%r,%r,%s,%s,%s,%s" % (name, n, t, float(prior[0]), float(prior[1]),
                                               se_[0], se_[1], sp_[0], sp_[1])
        # Above 10000 subjects the weights down to 1e-40 (what the cut's bound can be checked
        # against) keep the table small.
        smallest = mpf("1e-300") if n <= 10000 else mpf("1e-40")
        for k, wk in enumerate(w):
            if wk > smallest:
                fw.write("%s,%d,%s\n" % (lead, k, mpmath.nstr(wk, 21, min_fixed=1, max_fixed=0)))
        # Distribution values in the tails need every component; sets do not.
        full = Mixture(n, prior, w, mpf("1e-300") if n <= 300 else mpf("1e-40"))
        mix = Mixture(n, prior, w, mpf("1e-25"))
        mean, sd = full.mean_sd()
        xs = ((0.001, 0.05, 0.1, 0.15, 0.2, 0.3, 0.5, 0.9, 0.999) if n <= 300 else
              (0.1, 0.15, 0.2) if n <= 10000 else (0.04, 0.05, 0.06))
        for x in sorted({mpf(v) for v in xs}):
            lower = full.cdf(x)
            if n > 300 and min(lower, full.upper(x)) < mpf("1e-30"):
                # The components below 1e-40 left out at this size can hold more than such a
                # tail: no value to vouch for.
                continue
            upper = full.upper(x)
            fm.write("%s,%s,%s,%s,%s,%s,%s\n" % (
                lead, mpmath.nstr(mean, 21), mpmath.nstr(sd, 21), mpmath.nstr(x, 21),
                mpmath.nstr(lower, 21), mpmath.nstr(upper, 21), mpmath.nstr(full.density(x), 21)))
        cuts = turning_points(mix)
        for by, levels in (("content", CONTENTS), ("length", LENGTHS)):
            for level in levels:
                pieces, length, content = highest_density(mix, cuts, mpf(level), by == "length")
                assert abs((length if by == "length" else content) - mpf(level)) < mpf("1e-20"), name
                inner = [x for piece in pieces for x in piece if 0 < x < 1]
                if inner:
                    d = [mix.density(x) for x in inner]
                    assert max(abs(v / d[0] - 1) for v in d) < mpf("1e-15"), name
                ends = []
                for l, u in pieces[:2]:
                    ends += [mpmath.nstr(l, 21), mpmath.nstr(u, 21)]
                ends += ["NA"] * (4 - len(ends))
                fs.write("%s,%s,%r,%d,%s,%s,%s\n" % (lead, by, level, len(pieces), ",".join(ends),
                                                     mpmath.nstr(length, 21),
                                                     mpmath.nstr(content, 21)))
        for f in (fw, fs, fm):
            f.flush()
    for f in (fw, fs, fm):
        f.close()
    for name in names:
        os.replace(os.path.join(out, name + ".tmp"), os.path.join(out, name))


if __name__ == "__main__":
    main()
