#!/usr/bin/python3
"""Reference values of the large-n limits of the sample-size criteria of an imperfect test.

Writes tests/cpp/data/large_n_limit.csv. As the number of subjects grows, the data fix the
probability of a positive result pi = p s + (1 - p) u (s the sensitivity, u = 1 - the
specificity) and nothing more, and the posterior of the prevalence p tends to its prior
conditioned on pi:

    g(p | pi) = f_prev(p) h(pi | p) / m(pi),
    h(pi | p) = int f_Se(s) f_U((pi - p s) / (1 - p)) / (1 - p) ds,   m(pi) = int f_prev h dp.

With L(pi) the length of the highest-density set of g(. | pi) of content `level` and C(pi) the
largest content of one interval of length `width`,

    ALC_inf = int m L dpi,   ACC_inf = int m C dpi,   WOC_inf = the `worst` quantile of L(pi).

Method (mpmath, 24 significant digits; nothing shared with the library, which integrates
adaptively with Gauss-Kronrod panels in double precision):

  * h(pi | p): composite Gauss-Legendre (24 nodes per piece) over s in the range
    where u stays in [0, 1], cut at the peak of a normal approximation of the integrand and
    3, 6, 10 and 16 of its standard deviations on either side.
  * g(. | pi): a Chebyshev interpolant (300 points) of f_prev h dp/dt in t on [0, 1], with
    p = lo + (hi - lo) t^k over the range [lo, hi] where f_prev h is within e^-64 of its top
    (found on a logit grid in double precision); k = 2 when the prior's first shape is below
    1 and the range starts at 0, which makes the spike p^(a - 1) smooth in t. Contents are
    differences of the interpolant's exact antiderivative.
  * L(pi): the level h by Illinois false position on log h, each end of {g >= h} located on a
    grid of 1500 points and refined by Illinois false position; any number of pieces.
  * C(pi): the roots of g(x + width) = g(x) from the same grid, refined the same way, and the
    two end windows; the best content.
  * The integrals over pi: composite Gauss-Legendre (10 nodes per piece) over [1e-12,
    1 - 1e-12], cut at the mean of pi plus -8, -4, -2, 0, 2, 4, 8 and 12 standard deviations
    (exact from the priors' moments), at 1/32, 1/8, 1/4 and 1/2 of the mean and of 1 - mean
    from either end, and where the number of pieces of the set changes (located by 24
    bisection steps), or where the winning window of C(pi) changes (an end window or an
    inner one): L and C have kinks there.
  * WOC: Lagrange interpolation of L and m through each piece's nodes, the set {L <= l}
    located on 64 subintervals per piece and by bisection, its mass by Gauss-Legendre on
    the interpolant of m, and l by bisection.

Every case is computed twice, with the rules FINE and the coarser COARSE (about 2/3 of the
points); the largest relative difference of the two is written into the provenance, and the
finer values are written. Values have 17 significant digits. Four cases run in parallel;
about half an hour in all.

Usage: tools/gen_large_n_limit_reference.py [data directory]
       tools/gen_large_n_limit_reference.py --only CASE [data directory]   (one row again)
"""

import datetime
import math
import os
import sys
import time

import mpmath
from mpmath import mp, mpf

DPS = 24

# (name, prevalence prior, sensitivity prior, specificity prior, level, width, worst)
CASES = [
    ("good-test", (3.5, 17.25), (90.0, 10.0), (95.0, 5.0), 0.95, 0.1, 0.95),
    ("poor-test", (2.0, 8.0), (12.0, 8.0), (14.0, 6.0), 0.95, 0.15, 0.9),
    ("spike-prior", (0.5, 4.0), (90.0, 10.0), (95.0, 5.0), 0.95, 0.1, 0.95),
    ("rare-infection", (4.485, 162.8), (91.0, 11.0), (496.0, 6.0), 0.95, 0.02, 0.95),
    # A very well-known test: g(p | pi) is a sharp ridge, and pi near 1 leaves m(pi) far
    # below the doubles.
    ("well-known-test", (2.0, 8.0), (98000.0, 2000.0), (99000.0, 1000.0), 0.95, 0.001, 0.95),
]


class Rules:
    """The numbers of points of every rule."""

    def __init__(self, inner, cheb, grid, outer):
        self.inner = inner
        self.cheb = cheb
        self.grid = grid
        self.outer = outer
        self.inner_nodes = gauss_legendre(self.inner)
        self.outer_nodes = gauss_legendre(self.outer)
        self._cos = None

    def cosines(self):
        """cos(j theta_k), theta_k = pi (k + 1/2) / cheb: the Chebyshev transform's table."""
        if self._cos is None:
            n = self.cheb
            theta = [mp.pi * (k + mpf(1) / 2) / n for k in range(n)]
            self._cos = [[mpmath.cos(j * th) for th in theta] for j in range(n)]
        return self._cos


# The rules of the written values, and the coarser ones of the convergence check.
FINE = (24, 300, 1500, 10)
COARSE = (16, 200, 1000, 7)


_GL = {}


def gauss_legendre(n):
    """Nodes and weights of the n-point Gauss-Legendre rule on [-1, 1], by Newton on P_n."""
    if n in _GL:
        return _GL[n]
    nodes = []
    for i in range(1, n + 1):
        x = mpmath.cos(mp.pi * (i - mpf(1) / 4) / (n + mpf(1) / 2))
        for _ in range(100):
            p0, p1 = mpf(1), x
            for k in range(2, n + 1):
                p0, p1 = p1, ((2 * k - 1) * x * p1 - (k - 1) * p0) / k
            dp = n * (x * p1 - p0) / (x * x - 1)
            dx = p1 / dp
            x -= dx
            if abs(dx) < mpf(10) ** (-DPS - 4):
                break
        p0, p1 = mpf(1), x
        for k in range(2, n + 1):
            p0, p1 = p1, ((2 * k - 1) * x * p1 - (k - 1) * p0) / k
        dp = n * (x * p1 - p0) / (x * x - 1)
        nodes.append((x, 2 / ((1 - x * x) * dp * dp)))
    _GL[n] = nodes
    return nodes


def gl_integrate(f, a, b, nodes):
    half = (b - a) / 2
    mid = (a + b) / 2
    return half * mpmath.fsum(w * f(mid + half * x) for x, w in nodes)


class LogBeta:
    def __init__(self, shapes, use_mp=True):
        self.a, self.b = mpf(shapes[0]), mpf(shapes[1])
        self.norm = mpmath.loggamma(self.a + self.b) - mpmath.loggamma(self.a) - mpmath.loggamma(self.b)
        self.fa, self.fb = float(shapes[0]), float(shapes[1])
        self.fnorm = float(self.norm)
        self.mean = self.a / (self.a + self.b)
        s = self.a + self.b
        self.sd = mpmath.sqrt(self.a * self.b / (s * s * (s + 1)))

    def __call__(self, x):
        if x <= 0 or x >= 1:
            return mpf("-inf")
        return (self.a - 1) * mpmath.log(x) + (self.b - 1) * mpmath.log1p(-x) + self.norm

    def f(self, x):
        if x <= 0 or x >= 1:
            return -math.inf
        return (self.fa - 1) * math.log(x) + (self.fb - 1) * math.log1p(-x) + self.fnorm


class Model:
    def __init__(self, prev, se, sp, rules):
        self.prev = LogBeta(prev)
        self.se = LogBeta(se)
        self.u = LogBeta((sp[1], sp[0]))
        self.rules = rules

    def _breaks(self, pi, p, low, high, to_float=float):
        q = 1 - p
        vx = self.se.sd ** 2
        cy = (pi - q * self.u.mean) / p
        sdy = self.u.sd * q / p
        prec = 1 / vx + 1 / sdy ** 2
        c = (self.se.mean / vx + cy / sdy ** 2) / prec
        sd = 1 / mpmath.sqrt(prec)
        pts = [low, high]
        for k in (-16, -10, -6, -3, 0, 3, 6, 10, 16):
            x = c + k * sd
            if low < x < high:
                pts.append(x)
        return sorted(set(pts))

    def log_h(self, pi, p):
        """log h(pi | p) at the working precision (shapes above 1: smooth, vanishing ends)."""
        q = 1 - p
        low = max(mpf(0), (pi - q) / p)
        high = min(mpf(1), pi / p)
        if not high > low:
            return mpf("-inf")
        pts = self._breaks(pi, p, low, high)
        lq = mpmath.log(q)

        def logf(s):
            y = (pi - p * s) / q
            return self.se(s) + self.u(y) - lq

        scale = max(logf(x) for x in pts[1:-1] + [(low + high) / 2])
        total = mpf(0)
        for a, b in zip(pts[:-1], pts[1:]):
            total += gl_integrate(lambda s: mpmath.exp(logf(s) - scale), a, b,
                                  self.rules.inner_nodes)
        return scale + mpmath.log(total)

    def log_h_float(self, pi, p):
        """The same in double precision with 24-point pieces: only to find where the mass is."""
        q = 1 - p
        low = max(0.0, (pi - q) / p)
        high = min(1.0, pi / p)
        if not high > low:
            return -math.inf
        pts = [float(x) for x in self._breaks(mpf(pi), mpf(p), mpf(low), mpf(high))]
        lq = math.log(q)
        nodes = [(float(x), float(w)) for x, w in gauss_legendre(24)]
        vals = []
        for a, b in zip(pts[:-1], pts[1:]):
            for x, w in nodes:
                s = (a + b) / 2 + (b - a) / 2 * x
                y = min(1.0, max(0.0, (pi - p * s) / q))
                vals.append((self.se.f(s) + self.u.f(y) - lq, w * (b - a) / 2))
        top = max(v for v, _ in vals)
        if top == -math.inf:
            return -math.inf
        return top + math.log(sum(w * math.exp(v - top) for v, w in vals))

    def log_joint(self, pi, p):
        return self.prev(p) + self.log_h(pi, p)


class Conditioned:
    """g(. | pi) as a Chebyshev interpolant in t, p = lo + (hi - lo) t^k."""

    def __init__(self, model, pi):
        self.model = model
        self.pi = pi
        rules = model.rules
        fpi = float(pi)
        grid = [1 / (1 + math.exp(-z / 2)) for z in range(-60, 61)]
        gap = float(model.se.mean - model.u.mean)
        c = min(1.0, max(0.0, (fpi - float(model.u.mean)) / gap))
        spread = math.hypot((1 - c) * float(model.u.sd), c * float(model.se.sd)) / gap
        grid += [c + k * spread for k in range(-14, 15)]
        grid = sorted(x for x in set(grid) if 0 < x < 1)
        vals = [model.prev.f(x) + model.log_h_float(fpi, x) for x in grid]
        top = max(vals)
        floor = top - 64
        inside = [i for i, v in enumerate(vals) if v >= floor]
        logj = lambda x: model.prev.f(x) + model.log_h_float(fpi, x)

        def edge(outside, inner):
            # Where log f_prev h crosses the floor between a point outside and one inside.
            for _ in range(60):
                mid = (outside + inner) / 2
                if logj(mid) >= floor:
                    inner = mid
                else:
                    outside = mid
            return outside

        i0, i1 = inside[0], inside[-1]
        self.lo = mpf(0) if i0 == 0 else mpf(edge(grid[i0 - 1], grid[i0]))
        self.hi = mpf(1) if i1 == len(grid) - 1 else mpf(edge(grid[i1 + 1], grid[i1]))
        self.k = 2 if (model.prev.a < 1 and self.lo == 0) else 1
        n = rules.cheb
        self.n = n
        cosines = rules.cosines()
        tk = [(1 + cosines[1][k]) / 2 for k in range(n)]  # Chebyshev points on [0, 1]
        shift = None
        logs = []
        for t in tk:
            p = self.p_of(t)
            logs.append(model.log_joint(pi, p) + mpmath.log(self.dpdt(t)))
        shift = max(logs)
        self.shift = shift
        vals = [mpmath.exp(v - shift) for v in logs]
        coef = []
        for j in range(n):
            coef.append(2 * mpmath.fsum(v * c_ for v, c_ in zip(vals, cosines[j])) / n)
        coef[0] /= 2
        self.coef = coef
        # Antiderivative in x = 2t - 1 (dt = dx / 2): integral of T_j.
        m = n + 1
        anti = [mpf(0)] * (m + 1)
        for j in range(n):
            cj = coef[j]
            if j == 0:
                anti[1] += cj
            elif j == 1:
                anti[0] += cj / 4 * 0  # T_1 integrates to T_2 / 4 + const
                anti[2] += cj / 4
            else:
                anti[j + 1] += cj / (2 * (j + 1))
                anti[j - 1] -= cj / (2 * (j - 1))
        self.anti = [a / 2 for a in anti]  # d/dt = 2 d/dx
        self.anti0 = self._cheb(self.anti, mpf(-1))
        self.total = self._cheb(self.anti, mpf(1)) - self.anti0
        self.log_m = shift + mpmath.log(self.total)
        self.fcoef = [float(c_) for c_ in coef]
        self.ftotal = float(self.total)

    def p_of(self, t):
        return self.lo + (self.hi - self.lo) * t ** self.k

    def dpdt(self, t):
        return (self.hi - self.lo) * self.k * t ** (self.k - 1)

    def t_of(self, p):
        r = (p - self.lo) / (self.hi - self.lo)
        r = min(max(r, mpf(0)), mpf(1))
        return r if self.k == 1 else mpmath.sqrt(r)

    @staticmethod
    def _cheb(c, x):
        b1 = b2 = mpf(0)
        for cj in reversed(c[1:]):
            b1, b2 = 2 * x * b1 - b2 + cj, b1
        return x * b1 - b2 + c[0]

    def cdf_t(self, t):
        return (self._cheb(self.anti, 2 * t - 1) - self.anti0) / self.total

    def density_t(self, t):
        """g at p(t), normalised; 0 where the interpolant dips below 0 in a far tail."""
        d = self.dpdt(t)
        if d == 0:
            return mpf("inf")
        return max(mpf(0), self._cheb(self.coef, 2 * t - 1)) / d / self.total

    def density_t_float(self, t):
        x = 2 * t - 1
        b1 = b2 = 0.0
        for cj in reversed(self.fcoef[1:]):
            b1, b2 = 2 * x * b1 - b2 + cj, b1
        v = x * b1 - b2 + self.fcoef[0]
        d = float(self.hi - self.lo) * self.k * t ** (self.k - 1)
        return math.inf if d == 0 else v / d / self.ftotal

    def density_p(self, p):
        if p < self.lo or p > self.hi:
            return mpf(0)
        return self.density_t(self.t_of(p))

    def density_p_float(self, p):
        lo, hi = float(self.lo), float(self.hi)
        if p < lo or p > hi:
            return 0.0
        r = min(max((p - lo) / (hi - lo), 0.0), 1.0)
        return self.density_t_float(r if self.k == 1 else math.sqrt(r))

    def content_p(self, a, b):
        return self.cdf_t(self.t_of(b)) - self.cdf_t(self.t_of(a))


def illinois(f, lo, hi, flo, fhi, done):
    """Illinois false position for the sign change of f in [lo, hi] (f(lo) = flo, f(hi) =
    fhi of opposite signs), until done(x, f(x), lo, hi); at most 200 steps."""
    side = 0
    x = (lo + hi) / 2
    for _ in range(200):
        gap = flo - fhi
        x = lo + (hi - lo) * flo / gap if gap != 0 else (lo + hi) / 2
        if not lo < x < hi:
            x = (lo + hi) / 2
        fx = f(x)
        if done(x, fx, lo, hi):
            return x
        if (fx > 0) == (flo > 0):
            lo, flo = x, fx
            if side == -1:
                fhi /= 2
            side = -1
        else:
            hi, fhi = x, fx
            if side == 1:
                flo /= 2
            side = 1
    return x


def crossing(f, lo, hi):
    """The root of f in [lo, hi] (a sign change), until |f| or the bracket is below
    10^-(DPS - 2)."""
    flo, fhi = f(lo), f(hi)
    eps = mpf(10) ** (2 - DPS)
    if not (mpmath.isfinite(flo) and mpmath.isfinite(fhi)):
        return bisect(f, lo, hi, flo, eps)
    return illinois(f, lo, hi, flo, fhi,
                    lambda x, fx, a, b: abs(fx) < eps or b - a < eps * max(abs(a), abs(b)))


def bisect(f, lo, hi, flo, tol):
    for _ in range(200):
        if hi - lo <= tol:
            break
        mid = (lo + hi) / 2
        fm = f(mid)
        if (fm > 0) == (flo > 0):
            lo, flo = mid, fm
        else:
            hi = mid
    return (lo + hi) / 2


def hpd(g, level):
    """Total length and number of pieces of {g >= h} of content `level`."""
    n = g.model.rules.grid
    ts = [i / n for i in range(n + 1)]
    fd = [g.density_t_float(t) for t in ts]
    finite = [v for v in fd if math.isfinite(v)]

    def level_set(logh):
        h = mpmath.exp(logh)
        fh = float(h)
        pieces = []
        start = None
        for i, t in enumerate(ts):
            inside = fd[i] >= fh
            if inside and start is None:
                if i == 0:
                    start = mpf(0)
                else:
                    phi = lambda tt: mpmath.log(g.density_t(tt)) - logh
                    start = crossing(phi, mpf(ts[i - 1]), mpf(t))
            if not inside and start is not None:
                phi = lambda tt: mpmath.log(g.density_t(tt)) - logh
                end = crossing(phi, mpf(ts[i - 1]), mpf(t))
                pieces.append((start, end))
                start = None
        if start is not None:
            pieces.append((start, mpf(1)))
        content = mpmath.fsum(g.cdf_t(b) - g.cdf_t(a) for a, b in pieces)
        length = mpmath.fsum(g.p_of(b) - g.p_of(a) for a, b in pieces)
        return content, length, len(pieces)

    hi_ = mpmath.log(mpf(max(finite)))
    lo_ = hi_ - 1
    while level_set(lo_)[0] < level:
        lo_ -= 2 * (hi_ - lo_)
    vlo = level_set(lo_)[0] - level
    vhi = level_set(hi_)[0] - level
    result = []

    def excess(x):
        content, length, pieces = level_set(x)
        result[:] = [length, pieces]
        return content - level

    illinois(excess, lo_, hi_, vlo, vhi, lambda x, v, a, b: abs(v) < mpf(10) ** -20)
    return tuple(result)


def best_window(g, width):
    n = g.model.rules.grid
    w = mpf(width)
    span = 1 - w
    xs = [span * i / n for i in range(n + 1)]
    fw = lambda x: g.density_p_float(x + float(w)) - g.density_p_float(x)
    d = [fw(float(x)) for x in xs]
    cands = [mpf(0), span]
    for i in range(n):
        if d[i] > 0 and d[i + 1] < 0:
            f = lambda x: g.density_p(x + w) - g.density_p(x)
            cands.append(crossing(f, mpf(xs[i]), mpf(xs[i + 1])))
    contents = [g.content_p(x, x + w) for x in cands]
    best = max(range(len(cands)), key=lambda i: contents[i])
    # Which window wins (an end window, or an inner one): where that changes, C(pi) has a kink.
    return contents[best], min(best, 2)


def moments(prev, se, sp):
    def m(a, b):
        a, b = mpf(a), mpf(b)
        mean = a / (a + b)
        return mean, mean * (a + 1) / (a + b + 1)

    p1, p2 = m(*prev)
    s1, s2 = m(*se)
    u1, u2 = m(sp[1], sp[0])
    mean = u1 + p1 * (s1 - u1)
    second = u2 + 2 * p1 * (u1 * s1 - u2) + p2 * (s2 - 2 * s1 * u1 + u2)
    return mean, mpmath.sqrt(second - mean * mean)


def at_pi(model, pi, level, width):
    g = Conditioned(model, pi)
    length, pieces = hpd(g, level)
    content, window = best_window(g, width)
    return {"m": mpmath.exp(g.log_m), "L": length, "C": content, "pieces": pieces,
            "kind": (pieces, window)}


def lagrange(xs, ys, x):
    total = mpf(0)
    for j, xj in enumerate(xs):
        term = ys[j]
        for k, xk in enumerate(xs):
            if k != j:
                term *= (x - xk) / (xj - xk)
        total += term
    return total


def limits(case, counts):
    name, prev, se, sp, level, width, worst = case
    rules = Rules(*counts)
    model = Model(prev, se, sp, rules)
    mean, sd = moments(prev, se, sp)
    points = [mean + k * sd for k in (-8, -4, -2, 0, 2, 4, 8, 12)]
    # pi is skewed when its mean is near an end: cuts also on a scale relative to the ends.
    points += [mean * f for f in (mpf(1) / 32, mpf(1) / 8, mpf(1) / 4, mpf(1) / 2)]
    points += [1 - (1 - mean) * f for f in (mpf(1) / 32, mpf(1) / 8, mpf(1) / 4, mpf(1) / 2)]
    cuts = sorted(set(min(mpf(1) - mpf(10) ** -12, max(mpf(10) ** -12, x)) for x in points))
    cache = {}

    def value(pi):
        key = mpmath.nstr(pi, DPS)
        if key not in cache:
            cache[key] = at_pi(model, pi, level, width)
        return cache[key]

    # Split where the number of pieces of the set, or the winning window, changes. `left` is the
    # kind just right of the last cut, so that a panel holding several changes is cut at each.
    # Each cut costs 24 evaluations at values of pi: a kind that flips back and forth more
    # than kMaxCuts times ends the run with an error instead of running for hours.
    kMaxCuts = 16
    inserted = 0
    k = 0
    left = value(cuts[0])["kind"]
    while k + 1 < len(cuts):
        a, b = cuts[k], cuts[k + 1]
        right = value(b)["kind"]
        if left != right:
            inserted += 1
            if inserted > kMaxCuts:
                raise RuntimeError("%s: the set's kind changes more than %d times" % (name, kMaxCuts))
            for _ in range(24):
                mid = (a + b) / 2
                if value(mid)["kind"] == left:
                    a = mid
                else:
                    b = mid
            cuts.insert(k + 1, (a + b) / 2)
            left = value(b)["kind"]
        else:
            left = right
        k += 1
    panels = []
    totals = {"m": mpf(0), "L": mpf(0), "C": mpf(0)}
    for a, b in zip(cuts[:-1], cuts[1:]):
        half, mid = (b - a) / 2, (a + b) / 2
        xs = [mid + half * x for x, _ in rules.outer_nodes]
        vs = [value(x) for x in xs]
        for (x, w), v in zip(rules.outer_nodes, vs):
            totals["m"] += half * w * v["m"]
            totals["L"] += half * w * v["m"] * v["L"]
            totals["C"] += half * w * v["m"] * v["C"]
        panels.append((a, b, xs, [v["m"] for v in vs], [v["L"] for v in vs]))
    mass = totals["m"]
    alc = totals["L"] / mass
    acc = totals["C"] / mass

    # WOC: the `worst` quantile of L under m, from the interpolants.
    sub = 64
    nodes = rules.outer_nodes

    def mass_at_most(l):
        s = mpf(0)
        for a, b, xs, ms, ls in panels:
            pts = [a + (b - a) * i / sub for i in range(sub + 1)]
            lv = [lagrange(xs, ls, x) for x in pts]
            for i in range(sub):
                ina, inb = lv[i] <= l, lv[i + 1] <= l
                lo_, hi_ = pts[i], pts[i + 1]
                if ina != inb:
                    f = lambda x: lagrange(xs, ls, x) - l
                    cut = bisect(f, lo_, hi_, lv[i] - l, mpf(10) ** -20 * (b - a))
                    lo_, hi_ = (lo_, cut) if ina else (cut, hi_)
                elif not ina:
                    continue
                s += gl_integrate(lambda x: lagrange(xs, ms, x), lo_, hi_, nodes)
        return s

    lows = [min(p[4]) for p in panels]
    highs = [max(p[4]) for p in panels]
    lo_, hi_ = min(lows), max(highs)
    for _ in range(60):
        mid = (lo_ + hi_) / 2
        if mass_at_most(mid) >= worst * mass:
            hi_ = mid
        else:
            lo_ = mid
    woc = hi_
    pieces = sorted(set(v["pieces"] for v in cache.values()))
    return {"alc": alc, "acc": acc, "woc": woc, "mass": mass, "pieces": pieces,
            "nodes": len(cache)}


def both_scales(case):
    mp.dps = DPS
    return limits(case, COARSE), limits(case, FINE)


def rerun_one(out_dir, name):
    """--only NAME: recompute one case and replace its row, adding a provenance line."""
    import multiprocessing
    case = [c for c in CASES if c[0] == name][0]
    started = time.time()
    with multiprocessing.Pool(2) as pool:
        coarse, fine = pool.starmap(limits, [(case, COARSE), (case, FINE)])
    change = max(float(abs(fine[k] - coarse[k]) / fine[k]) for k in ("alc", "acc", "woc"))
    path = os.path.join(out_dir, "large_n_limit.csv")
    lines = open(path).read().splitlines()
    _, prev, se, sp, level, width, worst = case
    row = "%s,%r,%r,%r,%r,%r,%r,%r,%r,%r,%s,%s,%s,%s" % (
        name, prev[0], prev[1], se[0], se[1], sp[0], sp[1], level, width, worst,
        mpmath.nstr(fine["alc"], 17), mpmath.nstr(fine["acc"], 17),
        mpmath.nstr(fine["woc"], 17), "-".join(str(p) for p in fine["pieces"]))
    header = [l for l in lines if l.startswith("#")]
    body = [l for l in lines if not l.startswith("#")]
    if any(l.startswith(name + ",") for l in body):
        body = [row if l.startswith(name + ",") else l for l in body]
    else:
        body.append(row)
    header.append("# %s: regenerated %s with --only (cut also where the winning window of C(pi)"
                  % (name, datetime.date.today().isoformat()))
    header.append("#   changes), relative change against the coarser rules %.1e, %.0f s"
                  % (change, time.time() - started))
    open(path, "w").write("\n".join(header + body) + "\n")


def main():
    mp.dps = DPS
    if len(sys.argv) > 2 and sys.argv[1] == "--only":
        out_dir = sys.argv[3] if len(sys.argv) > 3 else os.path.join(
            os.path.dirname(os.path.abspath(__file__)), "..", "tests", "cpp", "data")
        rerun_one(out_dir, sys.argv[2])
        return
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "tests", "cpp", "data")
    started = time.time()
    rows = []
    worst_change = 0.0
    worst_mass = 0.0
    import multiprocessing
    with multiprocessing.Pool(4) as pool:
        results = pool.map(both_scales, CASES)
    for case, (coarse, fine) in zip(CASES, results):
        for key in ("alc", "acc", "woc"):
            worst_change = max(worst_change, float(abs(fine[key] - coarse[key]) / fine[key]))
        worst_mass = max(worst_mass, float(abs(fine["mass"] - 1)))
        rows.append((case, fine))
        print(case[0], mpmath.nstr(fine["alc"], 12), mpmath.nstr(fine["acc"], 12),
              mpmath.nstr(fine["woc"], 12), "pieces", fine["pieces"], file=sys.stderr)
    elapsed = time.time() - started
    path = os.path.join(out_dir, "large_n_limit.csv")
    with open(path, "w") as f:
        f.write("# Large-n limits of ALC, ACC and WOC with an imperfect test: high-precision references.\n")
        f.write("# generator: tools/gen_large_n_limit_reference.py (run with /usr/bin/python3)\n")
        f.write("# mpmath %s, %d significant digits; Gauss-Legendre and Chebyshev rules, each case\n"
                % (mpmath.__version__, DPS))
        f.write("# also computed with about 2/3 of the points: largest relative change %.1e; largest\n"
                % worst_change)
        f.write("# |int m(pi) dpi - 1| %.1e\n" % worst_mass)
        f.write("# generated: %s (%d rows, %.0f s); pieces: the numbers of pieces of the sets met\n"
                % (datetime.date.today().isoformat(), len(rows), elapsed))
        f.write("scenario,prev_shape1,prev_shape2,se_shape1,se_shape2,sp_shape1,sp_shape2,"
                "level,width,worst,alc,acc,woc,pieces\n")
        for (name, prev, se, sp, level, width, worst), v in rows:
            f.write("%s,%r,%r,%r,%r,%r,%r,%r,%r,%r,%s,%s,%s,%s\n" % (
                name, prev[0], prev[1], se[0], se[1], sp[0], sp[1], level, width, worst,
                mpmath.nstr(v["alc"], 17), mpmath.nstr(v["acc"], 17),
                mpmath.nstr(v["woc"], 17), "-".join(str(p) for p in v["pieces"])))


if __name__ == "__main__":
    main()
