#!/usr/bin/python3
"""Reference values of the three sample-size criteria, for perfect and imperfect tests.

Writes tests/cpp/data/sample_size_criteria.csv and sample_size_boundaries.csv (the smallest
n meeting a target, for a few perfect-test searches). For a planned n, T is the number of positives
and, for each outcome t, the posterior of the prevalence is a mixture of Beta distributions:

    perfect test    Beta(a + t, b + n - t)
    imperfect test  sum_k w_k(t) Beta(a + k, b + n - k),   w_k(t) = P(K = k, T = t) / P(T = t),

where K ~ BetaBinomial(n, a, b) counts the diseased, and given K = k the true positives are
BetaBinomial(k, a_se, b_se) and the false positives BetaBinomial(n - k, b_sp, a_sp). Every
shape is a double, hence a dyadic rational, so P(T = t) and the joint table P(K = k, T = t)
are computed exactly with fractions from rising factorials,

    P(X = x) = C(m, x) (a)_x (b)_(m - x) / (a + b)_m   for X ~ BetaBinomial(m, a, b).

For each outcome, with the posterior density f and distribution function F (mpmath's
regularized incomplete beta, at 30 significant digits):

    len(t)  the highest-density set {f >= h} of content `level`: its ends solved for each
            density level h (Illinois false position on log f - log h), and h solved by
            Illinois false position on F(upper) - F(lower) - level; a set reaching 0 or 1 (monotone
            or end-heavy densities) keeps that end;
    cov(t)  max over l of F(l + width) - F(l): the root of f(l + width) = f(l) in
            [max(0, m - width), min(m, 1 - width)] around the mode m, or the end of that
            range where f(l + width) - f(l) does not change sign.

Every posterior is checked to be unimodal (or monotone) on a grid of 1000 points, since both
rules assume it. Then ALC = sum P(T = t) len(t), ACC = sum P(T = t) cov(t), and WOC = the
smallest L with P(len(T) <= L) >= worst (the largest len(t) when worst = 1). Where the
cumulative probability at the WOC step lies within 1e-9 of `worst`, rounding could choose
either neighbouring outcome, and WOC is written as NaN (not checked). Values are written with
17 significant digits. Nothing here shares code or method with the library: the library
solves each set with the logit-scale Newton search in double precision.

Usage: tools/gen_sample_size_reference.py [data directory]
"""

import datetime
import os
import sys
import time
from fractions import Fraction

import mpmath
from mpmath import mp, mpf

mp.dps = 30

# (name, prevalence prior, sensitivity prior or None, specificity prior or None, sample sizes)
SCENARIOS = [
    ("flat", (1.0, 1.0), None, None, [1, 3, 10, 25]),
    ("informative", (2.0, 8.0), None, None, [1, 3, 10, 25]),
    ("fitted", (3.5, 17.25), None, None, [2, 10, 25]),
    ("low-shapes", (0.5, 0.75), None, None, [1, 4, 12]),
    ("good-test", (2.0, 8.0), (90.0, 10.0), (95.0, 5.0), [1, 4, 10, 16]),
    ("poor-test", (2.0, 8.0), (12.0, 8.0), (14.0, 6.0), [1, 4, 10, 16]),
    ("poor-test-flat", (1.5, 1.5), (12.0, 8.0), (14.0, 6.0), [2, 8, 14]),
]

# (level, width, worst)
TARGETS = [(0.95, 0.1, 0.95), (0.9, 0.3, 0.9), (0.8, 0.2, 1.0)]

WOC_MARGIN = 1e-9

# Searches whose answer is checked: (name, prevalence prior, criterion, level, width, worst).
# For each, the smallest n that meets the target, found by evaluating n = 0, 1, 2, ... and
# confirmed unique by the next BOUNDARY_CONFIRM sizes all meeting it too.
BOUNDARIES = [
    ("flat", (1.0, 1.0), "alc", 0.9, 0.4, 0.9),
    ("flat", (1.0, 1.0), "acc", 0.8, 0.35, 0.9),
    ("flat", (1.0, 1.0), "woc", 0.9, 0.45, 0.9),
    ("informative", (2.0, 8.0), "alc", 0.95, 0.3, 0.9),
    ("informative", (2.0, 8.0), "acc", 0.9, 0.3, 0.9),
    ("informative", (2.0, 8.0), "woc", 0.9, 0.3, 1.0),
]
BOUNDARY_CONFIRM = 8


def to_mpf(x):
    x = Fraction(x)
    return mpf(x.numerator) / x.denominator


def solve(f, lo, hi):
    """Root of f in [lo, hi], where f changes sign: Illinois false position, with a bisection
    step whenever a step fails to halve the bracket."""
    lo, hi = mpf(lo), mpf(hi)
    f_lo, f_hi = f(lo), f(hi)
    if f_lo == 0:
        return lo
    if f_hi == 0:
        return hi
    assert (f_lo < 0) != (f_hi < 0), "no sign change"
    tol = mpf(10) ** (-mp.dps + 3)
    side = 0
    for _ in range(400):
        width = hi - lo
        x = (lo * f_hi - hi * f_lo) / (f_hi - f_lo)
        if not (lo < x < hi):
            x = (lo + hi) / 2
        f_x = f(x)
        if f_x == 0:
            return x
        if (f_x < 0) == (f_lo < 0):
            lo, f_lo = x, f_x
            if side == -1:
                f_hi /= 2
            side = -1
        else:
            hi, f_hi = x, f_x
            if side == 1:
                f_lo /= 2
            side = 1
        if hi - lo > width / 2:
            m = (lo + hi) / 2
            f_m = f(m)
            if (f_m < 0) == (f_lo < 0):
                lo, f_lo = m, f_m
            else:
                hi, f_hi = m, f_m
            side = 0
        if hi - lo <= tol * max(abs(lo), abs(hi), tol):
            return (lo + hi) / 2
    raise AssertionError("bracketed solve did not converge")


def rising(x, m):
    out = Fraction(1)
    for i in range(m):
        out *= x + i
    return out


def binomial(m, x):
    out = Fraction(1)
    for i in range(x):
        out = out * (m - i) / (i + 1)
    return out


def beta_binomial(m, a, b):
    """Exact P(X = x), x = 0..m, for X ~ BetaBinomial(m, a, b) with rational shapes."""
    a, b = Fraction(a), Fraction(b)
    total = rising(a + b, m)
    return [binomial(m, x) * rising(a, x) * rising(b, m - x) / total for x in range(m + 1)]


def joint_table(n, prev, sens, spec):
    """Exact P(K = k, T = t) as table[t][k]."""
    pk = beta_binomial(n, *prev)
    table = [[Fraction(0)] * (n + 1) for _ in range(n + 1)]
    for k in range(n + 1):
        true_pos = beta_binomial(k, sens[0], sens[1])
        false_pos = beta_binomial(n - k, spec[1], spec[0])
        for y in range(k + 1):
            for z in range(n - k + 1):
                table[y + z][k] += pk[k] * true_pos[y] * false_pos[z]
    return table


class Mixture:
    """sum_i w_i Beta(alpha_i, beta_i), weights normalised."""

    def __init__(self, components):
        total = sum(w for w, _, _ in components)
        self.parts = []
        for w, a, b in components:
            if w == 0:
                continue
            a, b = to_mpf(a), to_mpf(b)
            self.parts.append((to_mpf(Fraction(w) / total), a, b, mpmath.log(mpmath.beta(a, b))))

    def log_pdf(self, x):
        if x <= 0 or x >= 1:
            return self.end_log_pdf(x)
        terms = [mpmath.log(w) + (a - 1) * mpmath.log(x) + (b - 1) * mpmath.log1p(-x) - lb
                 for w, a, b, lb in self.parts]
        top = max(terms)
        return top + mpmath.log(sum(mpmath.exp(v - top) for v in terms))

    def end_log_pdf(self, x):
        total = mpf(0)
        for w, a, b, lb in self.parts:
            shape = a if x <= 0 else b
            if shape < 1:
                return mpmath.inf
            if shape == 1:
                total += w * mpmath.exp(-lb)
        return mpmath.log(total) if total > 0 else -mpmath.inf

    def cdf(self, x):
        if x <= 0:
            return mpf(0)
        if x >= 1:
            return mpf(1)
        return sum(w * mpmath.betainc(a, b, 0, x, regularized=True) for w, a, b, _ in self.parts)

    def mode(self):
        """The mode, after checking on a grid that the density rises then falls."""
        grid = [mpf(i) / 1000 for i in range(1, 1000)]
        values = [self.log_pdf(x) for x in grid]
        top = max(range(len(values)), key=lambda i: values[i])
        rising_ok = all(values[i] <= values[i + 1] for i in range(top))
        falling_ok = all(values[i] >= values[i + 1] for i in range(top, len(values) - 1))
        if not (rising_ok and falling_ok):
            raise ValueError("posterior is not unimodal")
        if top == 0 and values[0] > values[1]:
            return mpf(0)
        if top == len(values) - 1 and values[-1] > values[-2]:
            return mpf(1)
        lo, hi = grid[max(top - 1, 0)], grid[min(top + 1, len(grid) - 1)]

        def slope(x):
            return mpmath.diff(self.log_pdf, x)

        if slope(lo) <= 0:
            return mpf(0) if top == 0 else lo
        if slope(hi) >= 0:
            return mpf(1) if top == len(grid) - 1 else hi
        return solve(slope, lo, hi)


def end_at_level(mix, log_h, lo, hi, falling):
    """The x in [lo, hi] where log f(x) = log_h, f monotone on [lo, hi]."""
    def g(x):
        return mix.log_pdf(x) - log_h
    g_lo, g_hi = g(lo), g(hi)
    if falling:
        if g_hi >= 0:
            return hi
        if g_lo <= 0:
            return lo
    else:
        if g_lo >= 0:
            return lo
        if g_hi <= 0:
            return hi
    return solve(g, lo, hi)


def hpd_length(mix, mode, level):
    # A monotone density's set runs from its high end: a quantile.
    if mode == 0:
        return solve(lambda x: mix.cdf(x) - level, 0, 1)
    if mode == 1:
        return 1 - solve(lambda x: mix.cdf(x) - (1 - mpf(level)), 0, 1)
    log_top = mix.log_pdf(mode)
    lower_end = lambda log_h: (mpf(0) if mode == 0 else
                               end_at_level(mix, log_h, mpf(0), mode, falling=False))
    upper_end = lambda log_h: (mpf(1) if mode == 1 else
                               end_at_level(mix, log_h, mode, mpf(1), falling=True))

    def excess(log_h):
        return mix.cdf(upper_end(log_h)) - mix.cdf(lower_end(log_h)) - level

    # Bracket the density level in logs: the top gives content 0, a low enough level gives
    # more than `level`.
    hi = log_top - mpf(10) ** -20
    lo = log_top - 1
    while excess(lo) < 0:
        lo -= 2 * (log_top - lo)
    log_h = solve(excess, lo, hi)
    return upper_end(log_h) - lower_end(log_h)


def best_content(mix, mode, width):
    width = mpf(width)
    lo = max(mpf(0), mode - width)
    hi = min(mode, 1 - width)

    def g(l):
        return mix.log_pdf(l + width) - mix.log_pdf(l)

    if g(lo) <= 0:
        l = lo
    elif g(hi) >= 0:
        l = hi
    else:
        l = solve(g, lo, hi)
    return mix.cdf(l + width) - mix.cdf(l)


def outcome_posteriors(n, prev, sens, spec):
    """[(P(T = t), Mixture)] for t = 0..n."""
    if sens is None:
        pt = beta_binomial(n, *prev)
        return [(pt[t], Mixture([(1, Fraction(prev[0]) + t, Fraction(prev[1]) + n - t)]))
                for t in range(n + 1)]
    table = joint_table(n, prev, sens, spec)
    out = []
    for t in range(n + 1):
        total = sum(table[t])
        comps = [(table[t][k], Fraction(prev[0]) + k, Fraction(prev[1]) + n - k)
                 for k in range(n + 1)]
        out.append((total, Mixture(comps)))
    return out


def worst_outcome(probability, length, worst):
    if worst >= 1:
        return max(length)
    order = sorted(range(len(length)), key=lambda i: length[i])
    cumulative = mpf(0)
    for i in order:
        before = cumulative
        cumulative += probability[i]
        if cumulative >= worst:
            if cumulative - worst < WOC_MARGIN or worst - before < WOC_MARGIN:
                return mpmath.nan
            return length[i]
    raise AssertionError("probabilities do not sum to 1")


def criterion_at(n, prev, criterion, level, width, worst):
    posts = outcome_posteriors(n, prev, None, None)
    probability = [to_mpf(p) for p, _ in posts]
    modes = [mix.mode() for _, mix in posts]
    if criterion == "acc":
        cover = [best_content(mix, m, width) for (_, mix), m in zip(posts, modes)]
        return sum(p * x for p, x in zip(probability, cover))
    length = [hpd_length(mix, m, level) for (_, mix), m in zip(posts, modes)]
    if criterion == "alc":
        return sum(p * x for p, x in zip(probability, length))
    return worst_outcome(probability, length, worst)


def meets(criterion, value, level, width):
    return value >= level if criterion == "acc" else value <= width


def first_meeting_n(prev, criterion, level, width, worst):
    n = 0
    while not meets(criterion, criterion_at(n, prev, criterion, level, width, worst), level,
                    width):
        n += 1
    for m in range(n + 1, n + 1 + BOUNDARY_CONFIRM):
        value = criterion_at(m, prev, criterion, level, width, worst)
        assert meets(criterion, value, level, width), "crossing is not unique"
    return n


def fmt(x):
    return "NaN" if mpmath.isnan(x) else mpmath.nstr(x, 17, min_fixed=-5, max_fixed=1)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "tests", "cpp", "data")
    started = time.time()
    rows = []
    for name, prev, sens, spec, sizes in SCENARIOS:
        for n in sizes:
            posts = outcome_posteriors(n, prev, sens, spec)
            assert sum(p for p, _ in posts) == 1
            probability = [to_mpf(p) for p, _ in posts]
            modes = [mix.mode() for _, mix in posts]
            for level, width, worst in TARGETS:
                length = [hpd_length(mix, m, level) for (_, mix), m in zip(posts, modes)]
                cover = [best_content(mix, m, width) for (_, mix), m in zip(posts, modes)]
                alc = sum(p * x for p, x in zip(probability, length))
                acc = sum(p * x for p, x in zip(probability, cover))
                woc = worst_outcome(probability, length, worst)
                rows.append((name, n, prev, sens, spec, level, width, worst, alc, acc, woc))
            print(name, n, f"{time.time() - started:.0f} s", file=sys.stderr)

    path = os.path.join(out_dir, "sample_size_criteria.csv")
    with open(path, "w") as f:
        f.write("# Sample-size criteria ALC, ACC and WOC: high-precision references.\n")
        f.write("# generator: tools/gen_sample_size_reference.py (run with /usr/bin/python3)\n")
        f.write(f"# mpmath {mpmath.__version__}, {mp.dps} significant digits; predictive and "
                "joint table exact in fractions\n")
        f.write(f"# generated: {datetime.date.today().isoformat()} ({len(rows)} rows, "
                f"{time.time() - started:.0f} s)\n")
        f.write("# sensitivity and specificity shapes 0 mean a perfect test; woc NaN where "
                "the outcome at the step is ambiguous\n")
        f.write("scenario,n,prev_shape1,prev_shape2,se_shape1,se_shape2,sp_shape1,sp_shape2,"
                "level,width,worst,alc,acc,woc\n")
        for name, n, prev, sens, spec, level, width, worst, alc, acc, woc in rows:
            se = sens if sens is not None else (0, 0)
            sp = spec if spec is not None else (0, 0)
            f.write(",".join([name, str(n)] + [repr(float(x)) for x in (*prev, *se, *sp)]
                             + [repr(level), repr(width), repr(worst)]
                             + [fmt(alc), fmt(acc), fmt(woc)]) + "\n")

    boundaries = []
    for name, prev, criterion, level, width, worst in BOUNDARIES:
        boundaries.append((name, prev, criterion, level, width, worst,
                           first_meeting_n(prev, criterion, level, width, worst)))
        print(name, criterion, boundaries[-1][-1], f"{time.time() - started:.0f} s",
              file=sys.stderr)
    path = os.path.join(out_dir, "sample_size_boundaries.csv")
    with open(path, "w") as f:
        f.write("# Smallest n meeting a sample-size target for a perfect test: references.\n")
        f.write("# generator: tools/gen_sample_size_reference.py (run with /usr/bin/python3)\n")
        f.write(f"# criteria evaluated at every n from 0 as in sample_size_criteria.csv; the "
                f"next {BOUNDARY_CONFIRM} sizes were checked to meet the target too\n")
        f.write("scenario,prev_shape1,prev_shape2,criterion,level,width,worst,n\n")
        for name, prev, criterion, level, width, worst, n in boundaries:
            f.write(",".join([name, repr(prev[0]), repr(prev[1]), criterion, repr(level),
                              repr(width), repr(worst), str(n)]) + "\n")


if __name__ == "__main__":
    main()
