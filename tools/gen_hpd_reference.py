#!/usr/bin/python3
"""High-precision reference table for highest-density sets of Beta(a, b).

Writes tests/cpp/data/hpd_reference.csv, the table the C++ HPD tests compare
against.  Run with Debian's /usr/bin/python3 (it has python3-mpmath):

    tools/gen_hpd_reference.py                 # write the table
    tools/gen_hpd_reference.py --self-test     # independent spot checks only
    tools/gen_hpd_reference.py --jobs 4 --out /tmp/x.csv

What is computed
----------------
Log density (normalising constant dropped)  g(x) = (a-1) ln x + (b-1) ln(1-x).

* Unimodal, a > 1 and b > 1, mode m = (a-1)/(a+b-2): the HPD set is the
  interval [lower, upper] with g(lower) = g(upper), lower <= m <= upper.
* U-shaped, a < 1 and b < 1, antimode m = (a-1)/(a+b-2): the HPD set is
  [0, lower] u [upper, 1], where [lower, upper] is the middle interval of lowest
  density, g(lower) = g(upper), lower <= m <= upper.

A caller's level v is turned into a working level W for the interval
[lower, upper]: W = v for unimodal pairs, W = 1 - v for U-shaped ones.  In
"probability" mode F(upper) - F(lower) = W; in "length" mode
upper - lower = W.

Method
------
1. Points are carried in logit coordinates t = ln(x/(1-x)).  From t we get
   x, 1-x, ln x and ln(1-x) each to full relative precision, so an end point
   like e^-10000 (Beta(2, 1e6), length 0.01) or 1 - e^-10000 (its mirror
   image) is represented exactly as well as one near 1/2.  mpmath's unbounded
   exponent range does the rest; such an end simply prints as 1e-4366 and a
   C++ strtod turns it into the intended double 0.

2. Both modes are parametrised by the density level.  With s = +1 (unimodal)
   or s = -1 (U-shaped), d(t) = s (g(m) - g(t)) is 0 at the (anti)mode and
   increases to +inf towards either boundary; as a function of t it is convex
   (d'' = s (a+b-2) x (1-x) >= 0).  For a level k > 0 the two ends L(k) < m <
   U(k) solve d(t) = k on each side; each is found by Newton's method started
   from an outer point found by doubling the step, which by convexity
   converges monotonically without overshooting (bisection guards it anyway).
   Each end comes from its own equation, so no end is ever obtained by
   subtracting a length or a probability from the other one.

3. The interval's length x(U) - x(L) and content F(U) - F(L) both increase
   with k.  The outer equation (length = W or content = W) is solved for
   u = ln k with a bracketed Anderson-Bjorck regula falsi that falls back to
   bisection, after bracketing k by factors of 4.

4. Probabilities.  mpmath.betainc (hypergeometric series) is exact and fast
   for moderate shapes but raises NoConvergence for large shapes such as
   Beta(1e5, 3e5) or Beta(1e6, 1e6) near the centre, so it is not used for the
   table.  Instead each tail is computed directly, never as a difference close
   to 1: the left tail I_x(a, b) and the right tail I_{1-x}(b, a) from the
   classical continued fraction for the incomplete beta ratio (modified Lentz),
   evaluated on the side where it converges (x < (a+1)/(a+b+2)); its prefactor
   x^a (1-x)^b / (a B(a, b)) is formed from the logs above and lgamma.  The
   content of [L, U] is 1 - left tail - right tail.  The continued fraction
   needs O(sqrt(max(a, b))) terms near the centre, a few thousand at 1e6,
   which is affordable.

5. Every row is verified before it is written (a failure stops the run with
   a non-zero exit status and the offending case):
   * |g(L) - g(U)| below 1e-35 relative to the size of the terms of g;
   * L <= m <= U;
   * the length or content condition met to 1e-35 relative;
   * the two tails and the middle content recomputed independently by
     tanh-sinh quadrature of the density in the logit variable (integrand
     x^a (1-x)^b / B(a, b) dt, smooth and log-concave, with break points on
     the scale of its width), agreeing to 1e-28 relative;
   * the whole case solved again from scratch at a higher precision
     (dps 75 against dps 50), all five outputs agreeing to 1e-30 relative.
   The outputs are written with 25 significant digits.

--self-test compares with closed forms (Beta(2, 2), Beta(3, 3), the arcsine
law Beta(1/2, 1/2)), with rounded values known beforehand for Beta(3, 5),
Beta(2, 5) and Beta(0.5, 0.7), with a second algorithm for moderate shapes
(lower end as the unknown, mpmath.findroot and mpmath.betainc), the continued
fraction with mpmath.betainc where that converges, reflection symmetry
Beta(a, b) <-> Beta(b, a), and a normal approximation for Beta(1e6, 1e6).
It exits non-zero if any check fails.
"""

import argparse
import datetime
import multiprocessing
import os
import sys
import time

import mpmath as mp
from mpmath import mpf

WORK_DPS = 50      # precision of the table
CHECK_DPS = 75     # independent re-solve
OUT_DIGITS = 25    # significant digits written

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(os.path.dirname(HERE), "tests", "cpp", "data",
                           "hpd_reference.csv")
BROAD_OUT = os.path.join(os.path.dirname(HERE), "tests", "cpp", "data",
                         "hpd_broad_reference.csv")


class VerificationError(RuntimeError):
    pass


# ---------------------------------------------------------------- points


class Point:
    """A point of (0, 1) held by its logit t, with x, 1-x and their logs."""

    __slots__ = ("t", "x", "y", "lx", "ly")

    def __init__(self, t):
        self.t = t
        if t < 0:
            e = mp.exp(t)
            l1 = mp.log1p(e)
            self.x = e / (1 + e)
            self.y = 1 / (1 + e)
            self.lx = t - l1
            self.ly = -l1
        else:
            e = mp.exp(-t)
            l1 = mp.log1p(e)
            self.x = 1 / (1 + e)
            self.y = e / (1 + e)
            self.lx = -l1
            self.ly = -t - l1


# ---------------------------------------------------------------- Beta


class Beta:
    def __init__(self, a, b):
        self.a = mpf(a)
        self.b = mpf(b)
        a, b = self.a, self.b
        if a > 1 and b > 1:
            self.s = 1
            self.tm = mp.log((a - 1) / (b - 1))
        elif a < 1 and b < 1:
            self.s = -1
            self.tm = mp.log((1 - a) / (1 - b))
        else:
            raise ValueError("neither unimodal nor U-shaped: %r, %r" % (a, b))
        self.pm = Point(self.tm)
        self.gm = self.g(self.pm)
        self.lnB = mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(a + b)

    @property
    def unimodal(self):
        return self.s == 1

    def g(self, p):
        return (self.a - 1) * p.lx + (self.b - 1) * p.ly

    def g_scale(self, p):
        return abs(self.a - 1) * abs(p.lx) + abs(self.b - 1) * abs(p.ly)

    def dg(self, p):
        # d g / d t
        return (self.a - 1) * p.y - (self.b - 1) * p.x

    def d(self, p):
        return self.s * (self.gm - self.g(p))

    # -- one end of the level set {d <= k}

    def end(self, k, side):
        """Point on side (-1 left, +1 right) of the (anti)mode with d = k."""
        tm = self.tm
        # first guess from the curvature at the (anti)mode, d ~ c (t-tm)^2 / 2
        c = abs(self.a + self.b - 2) * self.pm.x * self.pm.y
        h = min(mpf(1), mp.sqrt(2 * k / c))
        while True:
            p = Point(tm + side * h)
            if self.d(p) >= k:
                break
            h *= 2
            if h > mpf(2) ** 80:
                raise VerificationError("cannot bracket end for k=%s" % k)
        outer = p.t           # d(outer) >= k
        inner = tm            # d(inner) = 0 < k
        t = outer
        tol = mpf(2) ** (-(mp.mp.prec - 6))
        # d is a difference of terms of size |g(m)|, so it carries rounding
        # noise of about that size times the unit roundoff; below it Newton
        # steps are noise and the end is as good as the precision allows.
        noise = 16 * mpf(2) ** (-mp.mp.prec) * (1 + abs(self.gm) + abs(k))
        for _ in range(400):
            dp = self.d(p) - k
            if abs(dp) <= noise:
                return p
            if dp > 0:
                outer = t
            else:
                inner = t
            slope = -self.s * self.dg(p)
            tn = None
            if slope != 0:
                tn = t - dp / slope
            lo, hi = (outer, inner) if outer < inner else (inner, outer)
            if tn is None or not (lo <= tn <= hi):
                tn = (outer + inner) / 2
            step = abs(tn - t)
            t = tn
            p = Point(t)
            if step <= tol * max(1, abs(t)):
                return p
        raise VerificationError("Newton did not converge for end, k=%s" % k)

    def ends(self, k):
        return self.end(k, -1), self.end(k, +1)

    # -- probabilities

    def _cf(self, a, b, x):
        """Continued fraction for I_x(a, b) (modified Lentz)."""
        tiny = mpf(2) ** (-4 * mp.mp.prec)
        eps = mpf(2) ** (-(mp.mp.prec + 4))
        qab = a + b
        qap = a + 1
        qam = a - 1
        c = mpf(1)
        d = 1 - qab * x / qap
        if abs(d) < tiny:
            d = tiny
        d = 1 / d
        h = d
        m = 1
        while m < 10 ** 7:
            m2 = 2 * m
            aa = m * (b - m) * x / ((qam + m2) * (a + m2))
            d = 1 + aa * d
            if abs(d) < tiny:
                d = tiny
            c = 1 + aa / c
            if abs(c) < tiny:
                c = tiny
            d = 1 / d
            h *= d * c
            aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2))
            d = 1 + aa * d
            if abs(d) < tiny:
                d = tiny
            c = 1 + aa / c
            if abs(c) < tiny:
                c = tiny
            d = 1 / d
            de = d * c
            h *= de
            if abs(de - 1) < eps:
                return h
            m += 1
        raise VerificationError("continued fraction did not converge")

    def _ibeta(self, a, b, x, y, lx, ly):
        """(I_x(a, b), 1 - I_x(a, b)) for the pair (a, b), x, 1-x given."""
        lnB = self.lnB  # B(a, b) = B(b, a)
        if x < (a + 1) / (a + b + 2):
            r = mp.exp(a * lx + b * ly - lnB) * self._cf(a, b, x) / a
            return r, 1 - r
        r = mp.exp(b * ly + a * lx - lnB) * self._cf(b, a, y) / b
        return 1 - r, r

    def left_tail(self, p):
        """F(x) = P(X <= x)."""
        return self._ibeta(self.a, self.b, p.x, p.y, p.lx, p.ly)[0]

    def right_tail(self, p):
        """1 - F(x) = P(X >= x)."""
        return self._ibeta(self.b, self.a, p.y, p.x, p.ly, p.lx)[0]

    def middle(self, L, U):
        return 1 - self.left_tail(L) - self.right_tail(U)

    # -- quadrature in the logit variable, for verification

    def _lnphi(self, t):
        p = Point(t)
        return self.a * p.lx + self.b * p.ly - self.lnB

    def _width(self, t):
        p = Point(t)
        slope = abs(self.a * p.y - self.b * p.x)
        curv = (self.a + self.b) * p.x * p.y
        return 1 / max(slope, mp.sqrt(curv))

    def quad_t(self, lo, hi):
        """Integral of the density over logit range [lo, hi] (may be inf)."""
        a, b = self.a, self.b
        tstar = mp.log(a / b)
        sig = 1 / mp.sqrt(a * b / (a + b))
        pts = {tstar}
        for j in range(16):
            pts.add(tstar + sig * 2 ** j)
            pts.add(tstar - sig * 2 ** j)
        for e in (lo, hi):
            if mp.isinf(e):
                continue
            w = self._width(e)
            for j in range(12):
                pts.add(e + w * 2 ** j)
                pts.add(e - w * 2 ** j)
        inner = sorted(q for q in pts if lo < q < hi)
        nodes = [lo] + inner + [hi]
        # mpmath's quad stops on an absolute error estimate, so each piece is
        # scaled by the integrand's largest value on it (log-concave: at t*
        # if inside, else at the nearer end) and the scale multiplied back.
        total = mpf(0)
        err = mpf(0)
        for u, v in zip(nodes[:-1], nodes[1:]):
            if u < tstar < v:
                top = self._lnphi(tstar)
            elif v <= tstar:
                top = self._lnphi(v)
            else:
                top = self._lnphi(u)
            val, e = mp.quad(lambda t: mp.exp(self._lnphi(t) - top), [u, v],
                             error=True, maxdegree=10)
            total += val * mp.exp(top)
            err += e * mp.exp(top)
        return total, err


# ---------------------------------------------------------------- solving


def solve_bracketed(f, lo, hi, flo, fhi, tol):
    """Root of increasing f in [lo, hi], f(lo) < 0 < f(hi).

    Anderson-Bjorck regula falsi, with a bisection step whenever the bracket
    fails to halve over two steps.
    """
    side = 0
    last_width = hi - lo
    count = 0
    for _ in range(2000):
        width = hi - lo
        if width <= tol:
            return lo, hi
        count += 1
        if count >= 3:
            if width > last_width / 2:
                x = (lo + hi) / 2
            else:
                x = None
            last_width = width
            count = 0
        else:
            x = None
        if x is None:
            x = hi - fhi * (hi - lo) / (fhi - flo)
            if not (lo < x < hi):
                x = (lo + hi) / 2
        fx = f(x)
        if fx == 0:
            return x, x
        if fx < 0:
            if side == -1:
                m = 1 - fx / flo
                fhi = fhi * (m if m > 0 else mpf(1) / 2)
            lo, flo = x, fx
            side = -1
        else:
            if side == 1:
                m = 1 - fx / fhi
                flo = flo * (m if m > 0 else mpf(1) / 2)
            hi, fhi = x, fx
            side = 1
    raise VerificationError("outer solve did not converge")


def solve_case(a, b, mode, v):
    """HPD set of Beta(a, b) at caller level v, at the current precision.

    Returns a dict with Point ends L, U and the outputs as mpf.
    """
    B = Beta(a, b)
    v = mpf(v)
    W = v if B.unimodal else 1 - v
    if not (0 < W < 1):
        raise ValueError("working level out of range")

    if mode == "length":
        def F(k):
            L, U = B.ends(k)
            return U.x - L.x
    elif mode == "probability":
        def F(k):
            L, U = B.ends(k)
            return B.middle(L, U)
    else:
        raise ValueError(mode)

    cache = {}

    def G(u):
        k = mp.exp(u)
        val = F(k) - W
        cache[u] = val
        return val

    u_lo = u_hi = mpf(0)
    f0 = G(mpf(0))
    if f0 == 0:
        u_star = mpf(0)
    else:
        if f0 < 0:
            f_lo = f0
            u_hi = u_lo + mp.log(4)
            f_hi = G(u_hi)
            while f_hi < 0:
                u_lo, f_lo = u_hi, f_hi
                u_hi += mp.log(4)
                f_hi = G(u_hi)
                if u_hi > 60:
                    raise VerificationError("cannot bracket level")
        else:
            f_hi = f0
            u_lo = u_hi - mp.log(4)
            f_lo = G(u_lo)
            while f_lo > 0:
                u_hi, f_hi = u_lo, f_lo
                u_lo -= mp.log(4)
                f_lo = G(u_lo)
                if u_lo < -400:
                    raise VerificationError("cannot bracket level")
        if f_hi == 0:
            u_star = u_hi
        elif f_lo == 0:
            u_star = u_lo
        else:
            tol = mpf(10) ** (-(mp.mp.dps - 6)) * max(1, abs(u_lo), abs(u_hi))
            lo, hi = solve_bracketed(G, u_lo, u_hi, f_lo, f_hi, tol)
            u_star = (lo + hi) / 2
    k = mp.exp(u_star)
    L, U = B.ends(k)
    tl = B.left_tail(L)
    tr = B.right_tail(U)
    if B.unimodal:
        length = U.x - L.x
        content = 1 - tl - tr
    else:
        length = L.x + U.y
        content = tl + tr
    value = length if mode == "probability" else content
    return dict(B=B, W=W, k=k, L=L, U=U, tl=tl, tr=tr,
                lower=L.x, upper=U.x, length=length, content=content,
                value=value)


def rel(x, y):
    x, y = mpf(x), mpf(y)
    s = max(abs(x), abs(y))
    if s == 0:
        return mpf(0)
    return abs(x - y) / s


def verify(case, r):
    """Raise VerificationError unless the solved case r checks out."""
    a, b, mode, v = case
    B, L, U, W = r["B"], r["L"], r["U"], r["W"]
    tag = "Beta(%r, %r) %s %r" % (a, b, mode, v)
    # equal density at the two ends
    gap = abs(B.g(L) - B.g(U))
    scale = 1 + B.g_scale(L) + B.g_scale(U)
    if not gap <= mpf(10) ** -35 * scale:
        raise VerificationError("%s: density gap %s" % (tag, mp.nstr(gap, 5)))
    if not (L.t <= B.tm <= U.t):
        raise VerificationError("%s: ends do not straddle the mode" % tag)
    if mode == "length":
        achieved = U.x - L.x
    else:
        achieved = B.middle(L, U)
    if not rel(achieved, W) <= mpf(10) ** -35:
        raise VerificationError("%s: level missed, %s vs %s"
                                % (tag, mp.nstr(achieved, 30), mp.nstr(W, 30)))
    # independent probabilities by quadrature
    ql, el = B.quad_t(-mp.inf, L.t)
    qm, em = B.quad_t(L.t, U.t)
    qr, er = B.quad_t(U.t, mp.inf)
    checks = [("left tail", ql, el, r["tl"]), ("right tail", qr, er, r["tr"]),
              ("middle", qm, em, 1 - r["tl"] - r["tr"])]
    for name, q, e, cf in checks:
        if not rel(q, cf) <= mpf(10) ** -28:
            raise VerificationError("%s: %s quadrature %s vs cf %s (err %s)"
                                    % (tag, name, mp.nstr(q, 32),
                                       mp.nstr(cf, 32), mp.nstr(e, 3)))
    if not abs(ql + qm + qr - 1) <= mpf(10) ** -28:
        raise VerificationError("%s: quadrature total %s" % (tag, ql + qm + qr))


OUTPUTS = ("lower", "upper", "length", "content", "value")


def fmt(x):
    """25 significant digits, scientific below 1e-3 (e.g. 1.234e-5), in a
    form strtod reads; a value below the double range prints as it is."""
    return mp.nstr(x, OUT_DIGITS, min_fixed=-3, max_fixed=1)


def run_case(case):
    """Worker: solve, verify, re-solve at higher precision; return strings."""
    a, b, mode, v = case
    t0 = time.time()
    try:
        with mp.workdps(WORK_DPS):
            r = solve_case(a, b, mode, v)
            verify(case, r)
            low = {name: +r[name] for name in OUTPUTS}
            strs = [fmt(r[name]) for name in OUTPUTS]
        with mp.workdps(CHECK_DPS):
            r2 = solve_case(a, b, mode, v)
            for name in OUTPUTS:
                if not rel(low[name], r2[name]) <= mpf(10) ** -30:
                    raise VerificationError(
                        "Beta(%r, %r) %s %r: %s differs between dps %d and %d:"
                        " %s vs %s" % (a, b, mode, v, name, WORK_DPS, CHECK_DPS,
                                       mp.nstr(low[name], 35),
                                       mp.nstr(r2[name], 35)))
    except Exception as exc:  # reported by the parent, which then fails
        return case, None, "%s: %s" % (type(exc).__name__, exc), time.time() - t0
    return case, strs, None, time.time() - t0


# ---------------------------------------------------------------- grid


P_ALL = [0.5, 0.8, 0.9, 0.95, 0.99]
P_SUB = [0.5, 0.9, 0.95, 0.99]
L_ALL = [0.01, 0.05, 0.1, 0.3, 0.5, 0.7, 0.9]
L_SUB = [0.01, 0.1, 0.3, 0.5, 0.9]


def grid():
    cases = []

    def add(pairs, plevels, llevels):
        for a, b in pairs:
            for v in plevels:
                cases.append((a, b, "probability", v))
            for v in llevels:
                cases.append((a, b, "length", v))

    # U-shaped, symmetric and unequal small shapes
    add([(0.05, 0.05), (0.1, 0.1), (0.3, 0.3), (0.5, 0.5), (0.9, 0.9)],
        P_ALL, L_ALL)
    add([(0.05, 0.1), (0.05, 0.5), (0.1, 0.3), (0.1, 0.9), (0.3, 0.9),
         (0.5, 0.7), (0.9, 0.1), (0.9, 0.05), (0.5, 0.05), (0.9, 0.3)],
        P_SUB, L_SUB)
    # shapes next to 1, on both sides
    add([(1.0001, 3.0), (3.0, 1.0001), (1.0001, 1.0001), (1.0001, 1.5),
         (2.0, 1.0001), (1.0001, 30.0)], P_ALL, L_SUB)
    add([(0.9999, 0.9999), (0.9999, 0.5), (0.5, 0.9999), (0.05, 0.9999),
         (0.9999, 0.05)], P_ALL, L_SUB)
    # moderate unimodal
    add([(1.5, 1.5), (2.0, 2.0), (2.5, 2.5), (3.0, 3.0), (5.0, 5.0),
         (10.0, 10.0), (30.0, 30.0), (100.0, 100.0)], P_ALL, L_ALL)
    add([(1.5, 3.0), (2.0, 5.0), (3.0, 5.0), (5.0, 3.0), (2.5, 10.0),
         (2.0, 30.0), (3.0, 100.0), (100.0, 3.0), (10.0, 30.0), (30.0, 100.0),
         (1.5, 100.0), (10.0, 2.0)], P_SUB, L_SUB)
    # huge shapes
    add([(1e4, 1e4), (1e5, 1e5), (1e6, 1e6), (1e5, 3e5), (3e5, 1e5),
         (1e4, 1e6), (1e6, 1e4)], P_ALL, [0.0001, 0.001, 0.003, 0.01, 0.1])
    # very asymmetric
    add([(2.0, 1e6), (1e6, 2.0)], P_ALL, [1e-6, 1e-5, 0.01, 0.1, 0.5, 0.9])
    add([(2.0, 1800.0), (1800.0, 2.0)], P_ALL,
        [0.001, 0.003, 0.01, 0.1, 0.5, 0.9])
    add([(3.0, 1e5), (1e5, 3.0)], P_ALL, [1e-5, 1e-4, 0.01, 0.1, 0.5])
    add([(2.0, 1e7), (1e7, 2.0)], P_ALL, [])
    # wide intervals of concentrated shapes: the densities at the two ends lie hundreds of
    # orders of magnitude below the mode and far apart from each other
    add([(1e5, 1e5), (1e4, 1e4), (1e5, 3e5), (1e4, 1e6)], [], [0.3, 0.5, 0.7])
    add([(300.0, 1000.0), (30.0, 3000.0)], [], [0.1, 0.5, 0.9])
    # tiny U shapes: nearly all the mass sits within e^-10000 of 0 and 1
    add([(1e-5, 1e-5), (1e-3, 1e-3), (1e-3, 0.5)], [0.5, 0.9], [0.1, 0.5, 0.9])

    return _usable(cases)


# A broad grid of shapes, levels and lengths for measuring how often the acceptance check
# of the searches replaces answers that are right; written to its own table.
BROAD_SHAPES_UNIMODAL = [1.0001, 1.05, 1.5, 2.0, 3.0, 5.0, 20.0, 100.0, 1000.0, 1e5, 1e6]
BROAD_SHAPES_U = [0.05, 0.2, 0.5, 0.9, 0.9999]
BROAD_P = [0.01, 0.1, 0.5, 0.9, 0.95, 0.999]
BROAD_L = [0.01, 0.1, 0.3, 0.7, 0.99]


def broad_grid():
    cases = []
    for shapes in (BROAD_SHAPES_UNIMODAL, BROAD_SHAPES_U):
        for a in shapes:
            for b in shapes:
                for v in BROAD_P:
                    cases.append((a, b, "probability", v))
                for v in BROAD_L:
                    cases.append((a, b, "length", v))
    return _usable(cases)


def _usable(cases):
    seen = set()
    out = []
    for c in cases:
        if c in seen:
            continue
        seen.add(c)
        a, b, mode, v = c
        if (a - 1) * (b - 1) <= 0:       # not unimodal nor U-shaped
            continue
        w = v if (a > 1) else 1 - v
        if not (0 < v < 1 and 0 < w < 1):
            continue
        out.append(c)
    return out


# ---------------------------------------------------------------- self-test


def self_test():
    mp.mp.dps = WORK_DPS
    failures = []

    def check(name, got, want, tol):
        ok = abs(mpf(got) - mpf(want)) <= tol * max(1, abs(mpf(want)))
        print("%-4s %-55s got %s want %s" % ("ok" if ok else "FAIL", name,
                                               mp.nstr(got, 20),
                                               mp.nstr(want, 20)))
        if not ok:
            failures.append(name)

    def solved(a, b, mode, v):
        r = solve_case(a, b, mode, v)
        verify((a, b, mode, v), r)
        return r

    tight = mpf(10) ** -40
    # Beta(2, 2): density 6x(1-x).  Content of [1/2-t, 1/2+t] is 3t - 4t^3,
    # so sin(3 theta) = p with t = sin(theta): t = sin(asin(p)/3).
    for p in (0.5, 0.9, 0.99):
        t = mp.sin(mp.asin(mpf(p)) / 3)
        r = solved(2.0, 2.0, "probability", p)
        check("Beta(2,2) p=%g lower" % p, r["lower"], mpf(1) / 2 - t, tight)
        check("Beta(2,2) p=%g upper" % p, r["upper"], mpf(1) / 2 + t, tight)
        check("Beta(2,2) p=%g length" % p, r["value"], 2 * t, tight)
    for w in (0.1, 0.5, 0.9):
        t = mpf(w) / 2
        r = solved(2.0, 2.0, "length", w)
        check("Beta(2,2) len=%g content" % w, r["value"], 3 * t - 4 * t ** 3,
              tight)
    # Beta(3, 3): F(x) = 10x^3 - 15x^4 + 6x^5; length 0.75 -> [1/8, 7/8].
    r = solved(3.0, 3.0, "length", 0.75)
    Fx = lambda x: 10 * x ** 3 - 15 * x ** 4 + 6 * x ** 5
    check("Beta(3,3) len=0.75 lower", r["lower"], mpf(1) / 8, tight)
    check("Beta(3,3) len=0.75 upper", r["upper"], mpf(7) / 8, tight)
    check("Beta(3,3) len=0.75 content", r["value"],
          Fx(mpf(7) / 8) - Fx(mpf(1) / 8), tight)
    check("Beta(3,3) len=0.75 content (decimal)", r["value"],
          mpf("0.9678955078125"), tight)
    # Arcsine law Beta(1/2, 1/2), F(x) = (2/pi) asin(sqrt x).  HPD of content
    # 0.95 leaves out the central interval of content 0.05.
    # (The level is the double nearest 0.95, so the middle content is
    # W = 1 - mpf(0.95) and F(lower) = (1 - W)/2, not exactly 0.475.)
    r = solved(0.5, 0.5, "probability", 0.95)
    W = 1 - mpf(0.95)
    lo = mp.sin((1 - W) / 2 * mp.pi / 2) ** 2
    check("Beta(.5,.5) p=0.95 lower ~ sin^2(0.475 pi/2)", r["lower"],
          mp.sin(mpf("0.475") * mp.pi / 2) ** 2, mpf(10) ** -15)
    check("Beta(.5,.5) p=0.95 lower", r["lower"], lo, tight)
    check("Beta(.5,.5) p=0.95 upper", r["upper"], 1 - lo, tight)
    check("Beta(.5,.5) p=0.95 length", r["value"], 2 * lo, tight)
    # Length 0.4: middle [L, 1 - L] with L = v/2, pieces' content 2 F(L).
    r = solved(0.5, 0.5, "length", 0.4)
    L = mpf(0.4) / 2
    check("Beta(.5,.5) len=0.4 lower", r["lower"], L, tight)
    check("Beta(.5,.5) len=0.4 content", r["value"],
          4 / mp.pi * mp.asin(mp.sqrt(L)), tight)
    # Rounded values known beforehand.
    loose = mpf(10) ** -5
    r = solved(3.0, 5.0, "probability", 0.9)
    check("Beta(3,5) p=0.9 lower", r["lower"], mpf("0.10761"), loose)
    check("Beta(3,5) p=0.9 upper", r["upper"], mpf("0.63168"), loose)
    r = solved(3.0, 5.0, "length", 0.3)
    check("Beta(3,5) len=0.3 lower", r["lower"], mpf("0.19478"), loose)
    check("Beta(3,5) len=0.3 upper", r["upper"], mpf("0.49478"), loose)
    check("Beta(3,5) len=0.3 content", r["value"], mpf("0.62561"), loose)
    r = solved(0.5, 0.7, "probability", 0.9)
    check("Beta(.5,.7) p=0.9 lower", r["lower"], mpf("0.54949"), loose)
    check("Beta(.5,.7) p=0.9 upper", r["upper"], mpf("0.69664"), loose)
    check("Beta(.5,.7) p=0.9 value", r["value"], mpf("0.85285"), loose)
    r = solved(0.5, 0.7, "length", 0.3)
    check("Beta(.5,.7) len=0.3 lower", r["lower"], mpf("0.22617"), loose)
    check("Beta(.5,.7) len=0.3 upper", r["upper"], mpf("0.92617"), loose)
    check("Beta(.5,.7) len=0.3 value", r["value"], mpf("0.48247"), loose)
    r = solved(2.0, 5.0, "probability", 0.95)
    check("Beta(2,5) p=0.95 lower", r["lower"], mpf("0.0178267"),
          mpf(10) ** -7)
    check("Beta(2,5) p=0.95 upper", r["upper"], mpf("0.5906173"),
          mpf(10) ** -7)
    # Continued fraction against mpmath.betainc where the series converges.
    for a, b, x in [(3, 5, "0.3"), (0.05, 0.9999, "0.3"), (0.5, 0.7, "0.9"),
                    (2, 1e6, "3e-6"), (1e6, 2, "0.999997"), (30, 100, "0.25"),
                    (1.0001, 3, "1e-30"), (0.9, 0.1, "0.999")]:
        B = (Beta(a, b) if (a - 1) * (b - 1) > 0 else None)
        if B is None:
            continue
        x = mpf(x)
        p = Point(mp.log(x / (1 - x)))
        ref = mp.betainc(B.a, B.b, 0, p.x, regularized=True)
        check("I_x(%g,%g) x=%s cf vs betainc" % (a, b, mp.nstr(x, 6)),
              B.left_tail(p), ref, mpf(10) ** -40)
        check("1-I_x(%g,%g) x=%s cf vs betainc" % (a, b, mp.nstr(x, 6)),
              B.right_tail(p),
              mp.betainc(B.a, B.b, p.x, 1, regularized=True), mpf(10) ** -40)
    # Reflection: Beta(b, a) gives the mirror image.
    for a, b, mode, v in [(1e5, 3e5, "probability", 0.95),
                          (2.0, 1e6, "length", 0.01),
                          (0.05, 0.9999, "probability", 0.9),
                          (1.0001, 3.0, "length", 0.5)]:
        r1 = solved(a, b, mode, v)
        r2 = solved(b, a, mode, v)
        check("reflect Beta(%g,%g) %s %g: lower" % (a, b, mode, v),
              r1["L"].x, r2["U"].y, mpf(10) ** -35)
        check("reflect Beta(%g,%g) %s %g: 1-upper" % (a, b, mode, v),
              r1["U"].y, r2["L"].x, mpf(10) ** -35)
        check("reflect Beta(%g,%g) %s %g: value" % (a, b, mode, v),
              r1["value"], r2["value"], mpf(10) ** -35)
    # A different algorithm for moderate shapes: parametrise by the lower
    # end, get the upper end from g(U) = g(L) and use mpmath.betainc.
    for a, b, mode, v in [(2.5, 10.0, "probability", 0.9),
                          (30.0, 3.0, "length", 0.1),
                          (0.3, 0.9, "probability", 0.8),
                          (0.3, 0.9, "length", 0.3),
                          (0.9, 0.5, "probability", 0.95)]:
        A, Bs = mpf(a), mpf(b)
        m = (A - 1) / (A + Bs - 2)
        W = mpf(v) if A > 1 else 1 - mpf(v)
        g = lambda x: (A - 1) * mp.log(x) + (Bs - 1) * mp.log(1 - x)
        edge = mpf(10) ** -30
        if mode == "length":
            lo = max(edge, m - W + edge)
            hi = min(m, 1 - W - edge)
            L = mp.findroot(lambda x: g(x + W) - g(x), (lo, hi),
                            solver="anderson")
            U = L + W
        else:
            def upper_of(L):
                return mp.findroot(lambda u: g(u) - g(L), (m, 1 - edge),
                                   solver="anderson")
            L = mp.findroot(lambda x: mp.betainc(A, Bs, x, upper_of(x),
                                                 regularized=True) - W,
                            (m / 100, m), solver="anderson")
            U = upper_of(L)
        r = solved(a, b, mode, v)
        check("Beta(%g,%g) %s %g lower, by lower end" % (a, b, mode, v),
              r["lower"], L, mpf(10) ** -30)
        check("Beta(%g,%g) %s %g upper, by lower end" % (a, b, mode, v),
              r["upper"], U, mpf(10) ** -30)
    # Beta(1e6, 1e6) is nearly normal: half-width ~ z sd, z = 1.95996...
    r = solved(1e6, 1e6, "probability", 0.95)
    sd = mp.sqrt(mpf(1) / (4 * (2 * mpf(10) ** 6 + 1)))
    z = mp.sqrt(2) * mp.erfinv(mpf("0.95"))
    check("Beta(1e6,1e6) p=0.95 length ~ 2 z sd", r["value"], 2 * z * sd,
          mpf(10) ** -5)
    # Beta(2, 1e6) length 0.01: lower end about e^-10000.
    r = solved(2.0, 1e6, "length", 0.01)
    lnl = r["L"].lx
    ok = -10100 < lnl < -9900
    print("%-4s %-55s ln(lower) = %s" % ("ok" if ok else "FAIL",
                                         "Beta(2,1e6) len=0.01 lower ~ e^-1e4",
                                         mp.nstr(lnl, 12)))
    if not ok:
        failures.append("Beta(2,1e6) len=0.01")
    print("%d failures" % len(failures))
    return 0 if not failures else 1


# ---------------------------------------------------------------- main


def write_table(path, rows, elapsed):
    today = datetime.date.today().isoformat()
    header = [
        "# Highest-density sets of Beta(alpha, beta): high-precision references.",
        "# generator: tools/gen_hpd_reference.py (run with /usr/bin/python3)",
        "# mpmath %s, working precision %d decimal digits, every row re-solved"
        " at %d digits and checked to agree to 1e-30" % (mp.__version__,
                                                          WORK_DPS, CHECK_DPS),
        "# generated: %s (%d rows, %.0f s)" % (today, len(rows), elapsed),
        "# method: ends carried in logit coordinates; both modes solved for the"
        " log-density level k (Newton for each end, Anderson-Bjorck for k);"
        " tails by the incomplete-beta continued fraction, cross-checked by"
        " quadrature; equal density at the ends verified",
        "# unimodal (alpha > 1, beta > 1): the HPD set is [lower, upper];"
        " U-shaped (alpha < 1, beta < 1): it is [0, lower] u [upper, 1]"
        " and [lower, upper] is the excluded middle interval of lowest density",
        "# alpha, beta: shapes; inputs are doubles written in shortest"
        " round-trip form",
        "# mode: probability (level = content of the HPD set) or length"
        " (level = total length of the HPD set)",
        "# level: the caller's level v; the interval [lower, upper] has content"
        " (probability mode) or length (length mode) v if unimodal, 1 - v if"
        " U-shaped",
        "# lower, upper: ends of the interval (unimodal) or of the excluded"
        " middle interval (U-shaped); values below the double range underflow"
        " to 0 and values within 1e-25 of 1 print as 1.0",
        "# length: total length of the HPD set (upper - lower, or"
        " lower + 1 - upper)",
        "# content: total probability content of the HPD set",
        "# value: the one-value answer, length in probability mode and content"
        " in length mode",
        "# outputs carry %d significant digits" % OUT_DIGITS,
    ]
    tmp = path + ".tmp"
    with open(tmp, "w") as fh:
        for line in header:
            fh.write(line + "\n")
        fh.write("alpha,beta,mode,level,lower,upper,length,content,value\n")
        for (a, b, mode, v), strs in rows:
            fh.write(",".join([repr(a), repr(b), mode, repr(v)] + strs) + "\n")
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--self-test", action="store_true")
    ap.add_argument("--out", default=None)
    ap.add_argument("--broad", action="store_true",
                    help="the broad grid of tests/cpp/data/hpd_broad_reference.csv")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--only", help="run cases whose 'a,b,mode,v' contains this")
    args = ap.parse_args()
    if args.self_test:
        return self_test()

    cases = broad_grid() if args.broad else grid()
    if args.out is None:
        args.out = BROAD_OUT if args.broad else DEFAULT_OUT
    if args.only:
        cases = [c for c in cases if args.only in "%r,%r,%s,%r" % c]
    t0 = time.time()
    # Large shapes are the slow ones: start them first.
    order = sorted(range(len(cases)),
                   key=lambda i: -max(cases[i][0], cases[i][1]))
    results = {}
    errors = []
    with multiprocessing.Pool(args.jobs) as pool:
        for n, (case, strs, err, dt) in enumerate(
                pool.imap_unordered(run_case, [cases[i] for i in order])):
            if err:
                errors.append((case, err))
                print("FAILED %r: %s" % (case, err), file=sys.stderr)
            else:
                results[case] = strs
            if (n + 1) % 25 == 0 or dt > 60:
                print("[%4d/%d] %6.1f s  %r  (%.1f s)"
                      % (n + 1, len(cases), time.time() - t0, case, dt),
                      file=sys.stderr)
    elapsed = time.time() - t0
    if errors:
        print("%d of %d cases failed verification; table not written"
              % (len(errors), len(cases)), file=sys.stderr)
        return 1
    write_table(args.out, [(c, results[c]) for c in cases], elapsed)
    print("wrote %d rows to %s in %.0f s" % (len(cases), args.out, elapsed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
