#!/usr/bin/python3
"""Reference values for the elicitation fits: Beta priors from a mode or a mean with one
quantile statement, and least-squares fits to several quantile statements.

Writes three tables under tests/cpp/data/, all solved at 40 significant digits with mpmath,
with the regularised incomplete beta function of tools/gen_quantile_reference.py (continued
fraction, cross-checked against mpmath's hypergeometric form):

elicitation_mode.csv: "most likely `mode`, below x with probability p": the Beta(alpha, beta)
  with alpha = 1 + mode k, beta = 1 + (1 - mode) k (k > 0, so both shapes exceed 1) and
  F(x) = p. F is scanned along the line on 400 points of log k over [1e-8, 1e10], every sign
  change is solved by a bracketed root search, and the root of largest k is written with the
  number of roots. Empty shapes where no k honours the statement.

elicitation_mean.csv: the same for "on average `mean`": alpha = mean k, beta = (1 - mean) k.

elicitation_least_squares.csv: for realistic sets of two to five statements, the shapes that
  minimise sum_i (F(x_i) - p_i)^2, found by Newton's method on the gradient in the log shapes
  (derivatives of F by mpmath's numerical differentiation at raised precision; Gauss-Newton
  steps where the Hessian is not positive definite, halved until the sum falls), started from
  the exact two-statement solution of the outermost pair; the minimum is checked to have a
  Newton step below 1e-25, a gradient below 1e-25 and a positive definite Hessian. Also the minimum sum of squares and
  each statement's achieved probability F(x_i). Fields x, p and achieved hold lists
  separated by ';'.

Usage: tools/gen_elicitation_reference.py [data directory]
"""

import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_quantile_reference as quantile  # noqa: E402  (the incomplete beta function)

cdf = quantile.cdf

# (name, mode, x, p).
MODE = [
    ("prevalence_most_likely_0.1", 0.1, 0.3, 0.95),
    ("prevalence_rare", 0.02, 0.1, 0.99),
    ("prevalence_very_rare", 0.001, 0.01, 0.95),
    ("below_the_mode", 0.9, 0.8, 0.05),
    ("sensitivity", 0.95, 0.99, 0.975),
    ("symmetric", 0.5, 0.7, 0.9),
    ("quantile_at_the_mode", 0.3, 0.3, 0.4),
    ("near_uniform", 0.2, 0.5, 0.55),
    ("concentrated", 0.6, 0.601, 0.75),
    ("lower_tail_statement", 0.25, 0.1, 0.02),
    ("two_roots_in_the_dip", 0.95, 0.99, 0.98),
    ("two_roots_within_one_scan_step", 0.9, 0.99, 0.9873),
    ("unattainable_probability_below_x", 0.1, 0.3, 0.2),
    ("unattainable_wrong_side", 0.9, 0.8, 0.9),
    ("unattainable_at_the_mode", 0.3, 0.3, 0.6),
    ("unattainable_below_the_dip", 0.95, 0.99, 0.97),
]

# (name, mean, x, p).
MEAN = [
    ("prevalence_mean_0.1", 0.1, 0.3, 0.95),
    ("prevalence_rare", 0.02, 0.05, 0.95),
    ("lower_tail_statement", 0.2, 0.1, 0.1),
    ("symmetric", 0.5, 0.6, 0.8),
    ("specificity", 0.97, 0.99, 0.8),
    ("quantile_at_the_mean", 0.3, 0.3, 0.6),
    ("u_shaped", 0.5, 0.9, 0.52),
    ("j_shaped_high_mean", 0.9, 0.95, 0.4),
    ("concentrated", 0.4, 0.41, 0.9),
    ("unattainable_below_the_split", 0.1, 0.3, 0.85),
    ("unattainable_wrong_side", 0.2, 0.1, 0.9),
]

# (name, [(x, p), ...]).
LEAST_SQUARES = [
    ("prevalence_three", [(0.05, 0.05), (0.1, 0.5), (0.3, 0.95)]),
    ("prevalence_tertiles", [(0.1, 0.05), (0.2, 0.5), (0.35, 0.95)]),
    ("quartiles", [(0.2, 0.25), (0.3, 0.5), (0.45, 0.75)]),
    ("five_statements", [(0.02, 0.05), (0.05, 0.25), (0.08, 0.5), (0.12, 0.75), (0.2, 0.95)]),
    ("sensitivity", [(0.8, 0.1), (0.9, 0.5), (0.95, 0.9)]),
    ("specificity_four", [(0.9, 0.05), (0.95, 0.3), (0.98, 0.7), (0.995, 0.95)]),
    ("j_shaped", [(0.01, 0.3), (0.1, 0.7), (0.3, 0.9)]),
    ("wide", [(0.1, 0.1), (0.4, 0.5), (0.8, 0.9)]),
    ("median_and_tails_unordered", [(0.3, 0.95), (0.05, 0.05), (0.12, 0.5)]),
    ("rounded_quantiles", [(0.0508, 0.1), (0.1796, 0.5), (0.3709, 0.9)]),
    ("two_statements", [(0.05, 0.05), (0.30, 0.95)]),
    ("two_statements_u_shaped", [(0.1, 0.3), (0.9, 0.7)]),
]

LOG_K_RANGE = (mpmath.log(mpmath.mpf("1e-8")), mpmath.log(mpmath.mpf("1e10")))
SCAN_POINTS = 400


def line_shapes(offset, centre, k):
    return offset + centre * k, offset + (1 - centre) * k


def concentration_fit(offset, centre, x, p):
    """(alpha, beta, number of roots) for the root of F(x) = p on the line with the largest
    concentration, or None when F never takes the value p there. F is scanned on a fine grid
    of log k over the whole range and every sign change is solved."""
    x, p, centre = mpmath.mpf(x), mpmath.mpf(p), mpmath.mpf(centre)

    def residual(log_k):
        a, b = line_shapes(offset, centre, mpmath.exp(log_k))
        return cdf(x, a, b) - p

    lo, hi = LOG_K_RANGE
    grid = [lo + (hi - lo) * i / (SCAN_POINTS - 1) for i in range(SCAN_POINTS)]
    values = [residual(t) for t in grid]
    roots = []
    for i in range(SCAN_POINTS - 1):
        r0, r1 = values[i], values[i + 1]
        if (r0 < 0) != (r1 < 0):
            sign = 1 if r1 > r0 else -1
            roots.append(quantile.illinois(lambda t: sign * residual(t), grid[i], grid[i + 1],
                                           sign * r0, sign * r1))
    if not roots:
        return None
    a, b = line_shapes(offset, centre, mpmath.exp(max(roots)))
    quantile.check_cdf(x, a, b)
    if abs(cdf(x, a, b) - p) > mpmath.mpf(10) ** -30:
        raise SystemExit("unresolved root for %r %r %r" % (centre, x, p))
    return a, b, len(roots)


def log_shape_derivatives(x, u, v):
    """F and its first and second derivatives in u = log alpha, v = log beta."""
    f = lambda s, t: cdf(x, mpmath.exp(s), mpmath.exp(t))  # noqa: E731
    orders = [(0, 0), (1, 0), (0, 1), (2, 0), (1, 1), (0, 2)]
    return [f(u, v) if o == (0, 0) else mpmath.diff(f, (u, v), o) for o in orders]


def sum_of_squares(statements, u, v):
    a, b = mpmath.exp(u), mpmath.exp(v)
    return sum((cdf(mpmath.mpf(x), a, b) - mpmath.mpf(p)) ** 2 for x, p in statements)


def least_squares_fit(statements):
    """The minimiser of sum (F(x_i) - p_i)^2 over log shapes, from the outermost pair's exact
    solution: Newton's method on the gradient where the Hessian is positive definite, a
    Gauss-Newton step elsewhere, each halved until the sum of squares falls."""
    ordered = sorted(statements)
    a, b = quantile.two_statement_solution(ordered[0], ordered[-1])
    u, v = mpmath.log(a), mpmath.log(b)
    s = sum_of_squares(statements, u, v)
    for _ in range(200):
        g1 = g2 = h11 = h12 = h22 = j11 = j12 = j22 = mpmath.mpf(0)
        for x, p in statements:
            f, fu, fv, fuu, fuv, fvv = log_shape_derivatives(mpmath.mpf(x), u, v)
            r = f - mpmath.mpf(p)
            g1 += r * fu
            g2 += r * fv
            j11 += fu * fu
            j12 += fu * fv
            j22 += fv * fv
            h11 += fu * fu + r * fuu
            h12 += fu * fv + r * fuv
            h22 += fv * fv + r * fvv
        newton = h11 > 0 and h11 * h22 - h12 * h12 > 0
        m11, m12, m22 = (h11, h12, h22) if newton else (j11, j12, j22)
        det = m11 * m22 - m12 * m12
        du = -(m22 * g1 - m12 * g2) / det
        dv = -(m11 * g2 - m12 * g1) / det
        if newton and max(abs(du), abs(dv)) < mpmath.mpf(10) ** -25:
            if max(abs(g1), abs(g2)) > mpmath.mpf(10) ** -25:
                raise SystemExit("gradient not zero at the minimum for %r" % (statements,))
            a, b = mpmath.exp(u), mpmath.exp(v)
            achieved = [cdf(mpmath.mpf(x), a, b) for x, _ in statements]
            for x, _ in statements:
                quantile.check_cdf(x, a, b)
            return a, b, s, achieved
        for _ in range(60):
            trial = sum_of_squares(statements, u + du, v + dv)
            if trial <= s:
                break
            du, dv = du / 2, dv / 2
        u, v, s = u + du, v + dv, trial
    raise SystemExit("Newton's method did not converge for %r" % (statements,))


def digits(value):
    return mpmath.nstr(value, 20, min_fixed=1, max_fixed=0)


def line_table(title, centre_name, offset, cases, provenance):
    lines = ["# %s\n%s" % (title, provenance),
             "# alpha, beta: the solution with the largest concentration; empty where no\n"
             "# Beta distribution of the family honours the statement. roots: how many\n"
             "# concentrations in [1e-8, 1e10] honour it.\n",
             "case,%s,x,p,alpha,beta,roots\n" % centre_name]
    for name, centre, x, p in cases:
        fit = concentration_fit(offset, centre, x, p)
        shapes = ("", "", 0) if fit is None else (digits(fit[0]), digits(fit[1]), fit[2])
        lines.append("%s,%r,%r,%r,%s,%s,%d\n" % (name, centre, x, p, *shapes))
    return "".join(lines)


def least_squares_table(provenance):
    lines = ["# Least-squares Beta fits to quantile statements on the probability scale.\n"
             + provenance, "case,x,p,alpha,beta,sum_of_squares,achieved\n"]
    for name, statements in LEAST_SQUARES:
        a, b, total, achieved = least_squares_fit(statements)
        lines.append("%s,%s,%s,%s,%s,%s,%s\n" % (
            name, ";".join(repr(x) for x, _ in statements),
            ";".join(repr(p) for _, p in statements), digits(a), digits(b), digits(total),
            ";".join(digits(f) for f in achieved)))
    return "".join(lines)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "cpp", "data")
    mpmath.mp.dps = 40
    provenance = "# Generated by tools/gen_elicitation_reference.py: mpmath at 40 digits.\n"
    # Every row is solved and verified before any table is written: a failing row stops the
    # script (SystemExit) and leaves the existing tables untouched.
    tables = {
        "elicitation_mode.csv": line_table(
            "Beta priors from a mode and one quantile statement (both shapes above 1).",
            "mode", 1, MODE, provenance),
        "elicitation_mean.csv": line_table(
            "Beta priors from a mean and one quantile statement.", "mean", 0, MEAN, provenance),
        "elicitation_least_squares.csv": least_squares_table(provenance),
    }
    for name, text in tables.items():
        with open(os.path.join(data, name), "w") as out:
            out.write(text)


if __name__ == "__main__":
    main()
