# Printing of hpd_beta() results: one sentence per row.

#' @export
format.betaplan_hpd <- function(x, digits = 4, ...) {
  num <- function(v) plain_num(v, digits)
  union <- set_union()
  ends <- vapply(seq_len(nrow(x)), function(i) format_ends(x$lower[[i]], x$upper[[i]], digits),
                 character(2))
  ends <- matrix(ends, nrow = 2L)
  lower <- ends[1L, ]
  upper <- ends[2L, ]
  level <- num(x$level)
  set <- ifelse(x$class %in% "U-shaped",
                sprintf("[0, %s]%s[%s, 1] (%s)", lower, union, upper, count_pieces(2L)),
                sprintf("[%s, %s]", lower, upper))
  what <- ifelse(x$class %in% "U-shaped", "set", "interval")
  text <- ifelse(
    x$by == "probability",
    sprintf("%s%% highest-density %s %s, length %s", num(100 * x$level), what, set,
            num(x$length)),
    sprintf("highest-density %s of %slength %s: %s, content %s", what,
            ifelse(x$class %in% "U-shaped", "total ", ""), level, set, num(x$content)))
  invalid <- is.nan(x$lower) & is.na(x$class)
  text[is.na(x$class)] <- "not computed (missing shape or level)"
  text[invalid] <- "not computed (invalid shape or level)"
  text[!is.na(x$class) & is.na(x$lower)] <- "no answer (the search did not converge)"
  label <- sprintf("%s%s:", beta_label(x$shape1, x$shape2, digits),
                   ifelse(is.na(x$class), "", paste0(" ", x$class)))
  paste(formatC(label, width = -max(0L, nchar(label))), text)
}

#' @export
print.betaplan_hpd <- function(x, digits = 4, ...) {
  needed <- c("shape1", "shape2", "class", "level", "by", "lower", "upper", "length",
              "content")
  if (!all(needed %in% names(x))) {
    return(NextMethod())
  }
  cat(sprintf("Highest-density sets of %d Beta distribution%s (engine \"%s\")\n", nrow(x),
              if (nrow(x) == 1L) "" else "s", attr(x, "engine") %||% "logit"))
  lines <- format(x, digits = digits)
  if (length(lines)) {
    rn <- attr(x, "row.names")
    if (is.character(rn) && !identical(rn, as.character(seq_along(rn)))) {
      lines <- paste0(formatC(rn, width = -max(nchar(rn))), " ", lines)
    }
    cat(paste0("  ", lines), sep = "\n")
  }
  invisible(x)
}

# "Beta(a, b)" with `digits` significant digits, and more where they are needed to tell a
# shape from 1 (the boundary between the classes of density) or the two shapes apart, so that
# Beta(1.0001, 5) never reads as Beta(1, 5).
beta_label <- function(shape1, shape2, digits = 4) {
  shown <- function(v, d) format(signif(v, d), digits = 15L)
  vapply(seq_along(shape1), function(i) {
    a <- shape1[[i]]
    b <- shape2[[i]]
    d <- digits
    while (d < 15L && !is.na(a) && !is.na(b) &&
           ((signif(a, d) == 1 && a != 1) || (signif(b, d) == 1 && b != 1) ||
            (signif(a, d) == signif(b, d) && a != b))) {
      d <- d + 1L
    }
    sprintf("Beta(%s, %s)", shown(a, d), shown(b, d))
  }, "")
}

`%||%` <- function(x, y) if (is.null(x)) y else x

# ---- numbers and sets in printed sentences, shared by every print method ---------------------

# Numbers for a sentence: `digits` significant digits, written plainly ("0.0000127", not
# "1.27e-05") down to 1e-6, and in scientific notation below, where plain digits no longer
# read well.
plain_num <- function(v, digits = 4) {
  vapply(v, function(u) {
    if (is.na(u)) return(if (is.nan(u)) "NaN" else "NA")
    format(signif(u, digits), scientific = u != 0 && abs(u) < 1e-6, digits = 15L)
  }, "")
}

# The ends of an interval, with as many more digits than `digits` as it takes to tell them
# apart (up to 15), so that [0.999995, 1] does not read as the point [1, 1].
format_ends <- function(lower, upper, digits = 4) {
  d <- ends_digits(lower, upper, digits)
  c(plain_num(lower, d), plain_num(upper, d))
}

ends_digits <- function(lower, upper, digits) {
  d <- digits
  while (d < 15L && !is.na(lower) && !is.na(upper) && lower != upper &&
         signif(lower, d) == signif(upper, d)) {
    d <- d + 1L
  }
  d
}

# The pieces of a set (a two-column matrix) as "[a, b] U [c, d]". A piece that takes more
# than two extra digits to tell its ends apart is a sliver (the spike of a posterior at 1, a
# few millionths wide) and is written by its width, "[1 - 4.75e-06, 1]"; a piece whose ends
# are equal is the point "{a}".
describe_set <- function(pieces, digits = 4, union = set_union()) {
  text <- vapply(seq_len(nrow(pieces)), function(i) {
    lower <- pieces[i, 1L]
    upper <- pieces[i, 2L]
    if (!is.na(lower) && identical(lower, upper)) {
      return(sprintf("{%s}", plain_num(lower, digits)))
    }
    if (ends_digits(lower, upper, digits) > digits + 2L) {
      return(sprintf("[%s - %s, %s]", plain_num(upper, digits),
                     format(signif(upper - lower, 3L)), plain_num(upper, digits)))
    }
    ends <- format_ends(lower, upper, digits)
    sprintf("[%s, %s]", ends[[1L]], ends[[2L]])
  }, "")
  paste(text, collapse = union)
}

# The union of the pieces of a set: the sign in a UTF-8 console, the word elsewhere and in
# figures, which must draw on every device (pdf() has no glyph for the sign).
set_union <- function(figure = FALSE) {
  if (!figure && isTRUE(l10n_info()$`UTF-8`)) " \u222a " else " and "
}

# "(2 pieces)": sets are counted in numerals everywhere.
count_pieces <- function(k) {
  sprintf("%d piece%s", as.integer(k), if (k == 1L) "" else "s")
}
