# Building blocks shared by the steps: number fields, the fields of a Beta belief (the prior
# of the prevalence, and of the sensitivity and specificity) with their checks, and notices.

planner <- asNamespace("betaplan")

number_field <- function(id, label, value, step = "any", min = NA, max = NA) {
  numericInput(id, label, value = value, min = min, max = max, step = step, width = "100%")
}

notice <- function(text) div(class = "notice", role = "alert", text)

# The ways of giving a belief, as the page words them.
belief_labels <- c(
  study = "From a validation study",
  quantiles = "Two quantile statements",
  mode = "A most likely value and one quantile statement",
  shapes = "The two shapes of a Beta distribution"
)

# The fields of one belief about `what`, in the namespace `ns`: the way it is given (`how`)
# and the fields of each way, shown only while that way is chosen.
belief_fields <- function(ns, what, defaults, ways) {
  shown <- function(way, ...) conditionalPanel(sprintf("input.how == '%s'", way), ns = ns, ...)
  pair <- function(a, b) fluidRow(column(6, a), column(6, b))
  tagList(
    radioButtons(ns("how"), sprintf("How do you know the %s?", what),
                 choices = stats::setNames(ways, belief_labels[ways]), selected = ways[[1L]],
                 width = "100%"),
    if ("study" %in% ways) shown(
      "study",
      pair(number_field(ns("x"), defaults$study_x_label, defaults$x, step = 1, min = 0),
           number_field(ns("n"), defaults$study_n_label, defaults$n, step = 1, min = 1))
    ),
    shown(
      "quantiles",
      pair(number_field(ns("x1"), sprintf("The %s is below", what), defaults$x1, 0.01, 0, 1),
           number_field(ns("p1"), "with probability", defaults$p1, 0.01, 0, 1)),
      pair(number_field(ns("x2"), sprintf("and the %s is below", what), defaults$x2, 0.01, 0, 1),
           number_field(ns("p2"), "with probability", defaults$p2, 0.01, 0, 1))
    ),
    if ("mode" %in% ways) shown(
      "mode",
      number_field(ns("mode"), sprintf("The most likely %s", what), defaults$mode, 0.01, 0, 1),
      pair(number_field(ns("mx"), sprintf("The %s is below", what), defaults$mx, 0.01, 0, 1),
           number_field(ns("mp"), "with probability", defaults$mp, 0.01, 0, 1))
    ),
    shown(
      "shapes",
      pair(number_field(ns("shape1"), "First shape", defaults$shape1, min = 0),
           number_field(ns("shape2"), "Second shape", defaults$shape2, min = 0))
    )
  )
}

validator <- function(condition = NULL) {
  v <- shinyvalidate::InputValidator$new()
  if (!is.null(condition)) v$condition(condition)
  v
}

# The checks and the reading of one belief's fields, inside the module whose `input` holds
# them. Returns list(iv, given): the validator, and a function giving the fields as a list of
# numbers (only to be called once they passed their checks).
belief_logic <- function(input) {
  choice <- function(id, choices) planner$planner_choice(input[[id]], choices)
  how_is <- function(way) identical(choice("how", planner$planner_prior_ways), way)
  group <- validator()
  q <- validator(function() how_is("quantiles"))
  for (id in c("x1", "p1", "x2", "p2")) q$add_rule(id, planner$planner_rule_open_unit)
  q$add_rule("x2", planner$planner_rule_against(
    function() input$x1, function(v, w) v > w,
    "Must be larger than the first value.", planner$planner_rule_open_unit))
  q$add_rule("p2", planner$planner_rule_against(
    function() input$p1, function(v, w) v > w,
    "Must be larger than the first probability: a larger value has more below it.",
    planner$planner_rule_open_unit))
  group$add_validator(q)
  m <- validator(function() how_is("mode"))
  for (id in c("mode", "mx", "mp")) m$add_rule(id, planner$planner_rule_open_unit)
  group$add_validator(m)
  s <- validator(function() how_is("shapes"))
  for (id in c("shape1", "shape2")) s$add_rule(id, planner$planner_rule_shape)
  group$add_validator(s)
  st <- validator(function() how_is("study"))
  count <- planner$planner_rule_count(1, planner$planner_limits$max_count)
  st$add_rule("n", count)
  st$add_rule("x", planner$planner_rule_count(0, planner$planner_limits$max_count))
  st$add_rule("x", planner$planner_rule_against(
    function() input$n, function(v, w) v <= w, "Cannot be more than the number tested.",
    count))
  group$add_validator(st)

  given <- function() {
    how <- choice("how", planner$planner_prior_ways)
    fields <- switch(how,
      quantiles = c("x1", "p1", "x2", "p2"),
      mode = c(mode = "mode", x = "mx", p = "mp"),
      shapes = c("shape1", "shape2"),
      study = c("x", "n"))
    names <- if (is.null(names(fields))) fields else names(fields)
    values <- lapply(fields, function(id) planner$planner_number(input[[id]]))
    c(list(how = how), stats::setNames(values, names))
  }
  list(iv = group, given = given)
}

# A fitted belief, or the fit's message when no Beta distribution honours the statements.
fit_or_message <- function(given) {
  tryCatch(planner$planner_fit_prior(given), error = function(e) conditionMessage(e))
}

step_tab <- function(title, value, ...) {
  tabPanel(title, value = value, div(class = "step", role = "region",
                                     `aria-label` = title, ...))
}

# A figure drawn at least `min_width` pixels wide and `height` high; on a narrower screen the
# page's style scales the picture down to the column, so that a phone shows the whole of it
# (titles, legends and labels laid out as on a wider screen) instead of a cramped redraw.
render_figure <- function(draw, alt, height = 320, min_width = 600) {
  renderPlot(draw(), alt = alt, height = height,
             width = function() max(min_width, getCurrentOutputInfo()$width()))
}

# The download button's icon is decoration: hidden from screen readers, with no label.
download_icon <- function() {
  i <- icon("download")
  i$attribs[c("aria-label", "role")] <- NULL
  i$attribs$`aria-hidden` <- "true"
  i
}

# A table that may be wider than a phone's screen scrolls inside its own region, which the
# keyboard can reach (tabindex) and a screen reader names.
table_region <- function(id, label) {
  div(class = "table-wrap", role = "region", tabindex = "0", `aria-label` = label,
      tableOutput(id))
}

# A function that ends the background job held in the reactive value `job` (list(process,
# log, ...) while one runs): kills its process, removes its log and clears the value. Each
# step that runs a job calls it on Cancel, on a new job and when the session ends.
job_stopper <- function(job) {
  function() {
    j <- isolate(job())
    if (!is.null(j)) {
      j$process$kill()
      unlink(j$log)
      job(NULL)
    }
  }
}
