# Printing of hpd_beta() results: one sentence per row.

#' @export
format.betaplan_hpd <- function(x, digits = 4, ...) {
  num <- function(v) vapply(v, function(u) format(signif(u, digits)), "")
  union <- if (isTRUE(l10n_info()$`UTF-8`)) " \u222a " else " and "
  # Ends are shown with as many more digits as it takes to tell them apart.
  ends <- mapply(function(l, u) {
    d <- digits
    while (d < 15L && !is.na(l) && format(signif(l, d)) == format(signif(u, d))) d <- d + 1L
    c(format(signif(l, d)), format(signif(u, d)))
  }, x$lower, x$upper)
  ends <- matrix(as.character(unlist(ends)), nrow = 2L)
  lower <- ends[1L, ]
  upper <- ends[2L, ]
  level <- num(x$level)
  set <- ifelse(x$class %in% "U-shaped",
                sprintf("[0, %s]%s[%s, 1] (two pieces)", lower, union, upper),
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
