# The betaplan planner: a Shiny application over the package's functions. Started by
# betaplan::run_planner(); the browser tests start it from this folder. The work itself
# (reading fields, fits, the calls, the code written out) is in the package's R/planner*.R.

library(shiny)

planner <- asNamespace("betaplan")
max_n_default <- getOption("betaplan.planner.max_n", 2000L)

# Background R processes take the sample-size search, so that the page stays usable. A
# caller who chose a future plan keeps it; otherwise two workers are started for this app.
if (inherits(future::plan(), "sequential")) {
  previous_plan <- future::plan(future::multisession, workers = 2L)
  shiny::onStop(function() future::plan(previous_plan))
}

# ---- Building blocks of the page -----------------------------------------------------------

number_field <- function(id, label, value, step = "any", min = NA, max = NA) {
  numericInput(id, label, value = value, min = min, max = max, step = step, width = "100%")
}

prior_fields <- function(prefix, what, defaults, ways) {
  labels <- c(
    study = "From a validation study",
    quantiles = "Two quantile statements",
    mode = "A most likely value and one quantile statement",
    shapes = "The two shapes of a Beta distribution"
  )
  tagList(
    radioButtons(paste0(prefix, "_how"), sprintf("How do you know the %s?", what),
                 choices = stats::setNames(ways, labels[ways]), selected = ways[[1L]],
                 width = "100%"),
    if ("study" %in% ways) conditionalPanel(
      sprintf("input.%s_how == 'study'", prefix),
      fluidRow(
        column(6, number_field(paste0(prefix, "_x"), defaults$study_x_label, defaults$x,
                               step = 1, min = 0)),
        column(6, number_field(paste0(prefix, "_n"), defaults$study_n_label, defaults$n,
                               step = 1, min = 1))
      )
    ),
    conditionalPanel(
      sprintf("input.%s_how == 'quantiles'", prefix),
      fluidRow(
        column(6, number_field(paste0(prefix, "_x1"),
                               sprintf("The %s is below", what), defaults$x1, 0.01, 0, 1)),
        column(6, number_field(paste0(prefix, "_p1"), "with probability", defaults$p1,
                               0.01, 0, 1))
      ),
      fluidRow(
        column(6, number_field(paste0(prefix, "_x2"),
                               sprintf("and the %s is below", what), defaults$x2, 0.01, 0, 1)),
        column(6, number_field(paste0(prefix, "_p2"), "with probability", defaults$p2,
                               0.01, 0, 1))
      )
    ),
    if ("mode" %in% ways) conditionalPanel(
      sprintf("input.%s_how == 'mode'", prefix),
      number_field(paste0(prefix, "_mode"), sprintf("The most likely %s", what),
                   defaults$mode, 0.01, 0, 1),
      fluidRow(
        column(6, number_field(paste0(prefix, "_mx"), sprintf("The %s is below", what),
                               defaults$mx, 0.01, 0, 1)),
        column(6, number_field(paste0(prefix, "_mp"), "with probability", defaults$mp,
                               0.01, 0, 1))
      )
    ),
    conditionalPanel(
      sprintf("input.%s_how == 'shapes'", prefix),
      fluidRow(
        column(6, number_field(paste0(prefix, "_shape1"), "First shape (shape1)",
                               defaults$shape1, min = 0)),
        column(6, number_field(paste0(prefix, "_shape2"), "Second shape (shape2)",
                               defaults$shape2, min = 0))
      )
    )
  )
}

step_tab <- function(title, value, ...) {
  tabPanel(title, value = value, div(class = "step", role = "region",
                                     `aria-label` = title, ...))
}

ui <- fluidPage(
  lang = "en",
  title = "betaplan planner",
  tags$head(tags$style(HTML("
    body { font-size: 15px; }
    .step { padding-top: 12px; max-width: 1100px; }
    .answer { font-size: 1.25em; font-weight: 600; padding: 12px 16px; margin: 10px 0;
              background: #EFF3FF; border-left: 5px solid #08519C; }
    .answer.plateau { background: #FEEDDE; border-left-color: #D94801; }
    .notice { color: #8C2D04; font-weight: 600; margin: 8px 0; }
    .shiny-input-container .shiny-validation-message,
    .shiny-output-error-validation { color: #B10026; font-weight: 600; }
    .has-error .form-control { border-color: #B10026; border-width: 2px; }
    progress { width: 100%; height: 1.2em; }
    a:focus, button:focus, input:focus { outline: 3px solid #FD8D3C; outline-offset: 1px; }
    table.table { width: auto; }
  "))),
  h1("Planning a prevalence study", style = "font-size: 1.8em;"),
  p("Work through the steps in order: each tab uses the ones before it. Fields with a",
    "problem are marked and say what is wrong; nothing is computed until they are mended."),
  tabsetPanel(
    id = "step",
    step_tab(
      "1. Prior", "prior",
      fluidRow(
        column(5,
          h2("What do you believe about the prevalence?", style = "font-size: 1.3em;"),
          prior_fields("prior", "prevalence",
                       list(x1 = 0.05, p1 = 0.05, x2 = 0.30, p2 = 0.95, mode = 0.10,
                            mx = 0.30, mp = 0.95, shape1 = 2, shape2 = 10),
                       c("quantiles", "mode", "shapes"))
        ),
        column(7,
          uiOutput("prior_status"),
          plotOutput("prior_plot", height = "320px"),
          tableOutput("prior_table")
        )
      )
    ),
    step_tab(
      "2. Test", "test",
      radioButtons("test_how", "Is the diagnostic test perfect?",
                   c("Perfect: every result is right" = "perfect",
                     "Imperfect: sensitivity and specificity are uncertain" = "imperfect"),
                   width = "100%"),
      conditionalPanel(
        "input.test_how == 'imperfect'",
        fluidRow(
          column(6, tags$fieldset(
            tags$legend("Sensitivity", style = "font-size: 1.2em;"),
            prior_fields("se", "sensitivity",
                         list(x = 45, n = 50, x1 = 0.80, p1 = 0.05, x2 = 0.95, p2 = 0.95,
                              shape1 = 46, shape2 = 6,
                              study_x_label = "Diseased subjects who tested positive",
                              study_n_label = "Diseased subjects tested"),
                         c("study", "quantiles", "shapes"))
          )),
          column(6, tags$fieldset(
            tags$legend("Specificity", style = "font-size: 1.2em;"),
            prior_fields("sp", "specificity",
                         list(x = 95, n = 100, x1 = 0.90, p1 = 0.05, x2 = 0.99, p2 = 0.95,
                              shape1 = 96, shape2 = 6,
                              study_x_label = "Subjects free of disease who tested negative",
                              study_n_label = "Subjects free of disease tested"),
                         c("study", "quantiles", "shapes"))
          ))
        )
      ),
      uiOutput("test_status"),
      fluidRow(column(6, tableOutput("test_table")),
               column(6, plotOutput("test_plot", height = "260px")))
    ),
    step_tab(
      "3. Target", "target",
      fluidRow(
        column(6,
          radioButtons("criterion", "What must the study achieve?",
                       c("Average length (ALC): the interval is narrow enough on average" = "alc",
                         "Average coverage (ACC): an interval of the given width holds enough probability on average" = "acc",
                         "Worst outcome (WOC): the interval is narrow enough in most outcomes" = "woc"),
                       width = "100%"),
          number_field("width", "Width of the interval", 0.10, 0.01, 0, 1),
          number_field("level", "Level: probability content of the interval", 0.95, 0.01, 0, 1),
          conditionalPanel("input.criterion == 'woc'",
            number_field("worst", "Share of outcomes that must meet the width (worst)", 0.95,
                         0.01, 0, 1)),
          number_field("max_n", "Largest sample size to search", max_n_default, 1, 1),
          actionButton("compute", "Find the sample size", class = "btn-primary"),
          uiOutput("target_status")
        )
      )
    ),
    step_tab(
      "4. Answer", "answer",
      uiOutput("progress"),
      div(`aria-live` = "polite", uiOutput("answer_sentence"), uiOutput("answer_stale")),
      fluidRow(column(6, plotOutput("curve_plot", height = "340px")),
               column(6, plotOutput("predictive_plot", height = "340px")))
    ),
    step_tab(
      "5. After the study", "after",
      fluidRow(
        column(4,
          number_field("obs_positives", "Positive results observed", 12, 1, 0),
          number_field("obs_n", "Subjects tested", 100, 1, 1),
          number_field("obs_level", "Content of the highest-density set", 0.95, 0.01, 0, 1),
          uiOutput("after_status")
        ),
        column(8,
          div(`aria-live` = "polite", uiOutput("posterior_sentence")),
          plotOutput("posterior_plot", height = "320px"),
          tableOutput("posterior_table"))
      )
    ),
    step_tab(
      "6. R code", "code",
      p("The package calls that reproduce the results on this page. Every value is written",
        "as a number; nothing typed into the page becomes code."),
      downloadButton("download_code", "Download R code"),
      verbatimTextOutput("code_text")
    )
  )
)

# ---- The server ----------------------------------------------------------------------------

server <- function(input, output, session) {
  num <- function(id) planner$planner_number(input[[id]])
  choice <- function(id, choices) planner$planner_choice(input[[id]], choices)

  # Checks next to the fields; each group is active only while its fields are on the page.
  validator <- function(condition = NULL) {
    v <- shinyvalidate::InputValidator$new()
    if (!is.null(condition)) v$condition(condition)
    v
  }
  prior_validator <- function(prefix, how_is) {
    group <- validator()
    ids <- function(...) paste0(prefix, "_", c(...))
    q <- validator(function() how_is("quantiles"))
    for (id in ids("x1", "p1", "x2", "p2")) q$add_rule(id, planner$planner_rule_open_unit)
    q$add_rule(ids("x2"), planner$planner_rule_against(
      function() input[[ids("x1")]], function(v, w) v > w,
      "Must be larger than the first value.", planner$planner_rule_open_unit))
    q$add_rule(ids("p2"), planner$planner_rule_against(
      function() input[[ids("p1")]], function(v, w) v > w,
      "Must be larger than the first probability: a larger value has more below it.",
      planner$planner_rule_open_unit))
    group$add_validator(q)
    m <- validator(function() how_is("mode"))
    for (id in ids("mode", "mx", "mp")) m$add_rule(id, planner$planner_rule_open_unit)
    group$add_validator(m)
    s <- validator(function() how_is("shapes"))
    for (id in ids("shape1", "shape2")) s$add_rule(id, planner$planner_rule_shape)
    group$add_validator(s)
    st <- validator(function() how_is("study"))
    st$add_rule(ids("n"), planner$planner_rule_count(1, planner$planner_limits$max_count))
    st$add_rule(ids("x"), planner$planner_rule_count(0, planner$planner_limits$max_count))
    st$add_rule(ids("x"), planner$planner_rule_against(
      function() input[[ids("n")]], function(v, w) v <= w,
      "Cannot be more than the number tested.",
      planner$planner_rule_count(1, planner$planner_limits$max_count)))
    group$add_validator(st)
    group
  }
  how_of <- function(prefix) {
    function(way) identical(choice(paste0(prefix, "_how"), planner$planner_prior_ways), way)
  }
  imperfect <- function() identical(choice("test_how", c("perfect", "imperfect")), "imperfect")

  prior_iv <- prior_validator("prior", how_of("prior"))
  test_iv <- validator(imperfect)
  test_iv$add_validator(prior_validator("se", how_of("se")))
  test_iv$add_validator(prior_validator("sp", how_of("sp")))
  target_iv <- validator()
  target_iv$add_rule("width", planner$planner_rule_open_unit)
  target_iv$add_rule("level", planner$planner_rule_open_unit)
  target_iv$add_rule("max_n", planner$planner_rule_sample_size(imperfect))
  woc_iv <- validator(function() identical(choice("criterion", planner$planner_criteria), "woc"))
  woc_iv$add_rule("worst", planner$planner_rule_worst)
  target_iv$add_validator(woc_iv)
  after_iv <- validator()
  after_iv$add_rule("obs_n", planner$planner_rule_count(1, betaplan::max_posterior_size()))
  after_iv$add_rule("obs_positives",
                    planner$planner_rule_count(0, betaplan::max_posterior_size()))
  after_iv$add_rule("obs_positives", planner$planner_rule_against(
    function() input$obs_n, function(v, w) v <= w, "Cannot be more than the subjects tested."))
  after_iv$add_rule("obs_level", planner$planner_rule_open_unit)
  for (v in list(prior_iv, test_iv, target_iv, after_iv)) v$enable()

  # The fields of a prior as a list of numbers, read only once they passed their checks.
  prior_given <- function(prefix) {
    how <- choice(paste0(prefix, "_how"), planner$planner_prior_ways)
    fields <- switch(how,
      quantiles = c("x1", "p1", "x2", "p2"),
      mode = c(mode = "mode", x = "mx", p = "mp"),
      shapes = c("shape1", "shape2"),
      study = c("x", "n"))
    names <- if (is.null(names(fields))) fields else names(fields)
    values <- lapply(paste0(prefix, "_", fields), num)
    c(list(how = how), stats::setNames(values, names))
  }
  fit_or_message <- function(given) {
    tryCatch(planner$planner_fit_prior(given), error = function(e) conditionMessage(e))
  }
  notice <- function(text) div(class = "notice", role = "alert", text)

  prior <- reactive({
    if (!prior_iv$is_valid()) return(NULL)
    given <- prior_given("prior")
    list(given = given, fit = fit_or_message(given))
  })
  prior_fit <- reactive({
    p <- prior()
    if (is.null(p) || is.character(p$fit)) NULL else p$fit
  })
  output$prior_status <- renderUI({
    p <- prior()
    if (is.null(p)) return(notice("Mend the marked fields to see the prior."))
    if (is.character(p$fit)) return(notice(paste("No Beta prior fits these statements:", p$fit)))
    fit <- p$fit
    p(sprintf("The fitted prior is Beta(%s, %s), with mean %s and median %s.",
              planner$planner_num(fit$shape1, 4), planner$planner_num(fit$shape2, 4),
              planner$planner_num(fit$shape1 / (fit$shape1 + fit$shape2), 3),
              planner$planner_num(stats::qbeta(0.5, fit$shape1, fit$shape2), 3)))
  })
  output$prior_plot <- renderPlot({
    fit <- prior_fit()
    req(fit)
    planner$planner_plot_prior(fit)
  }, alt = reactive({
    fit <- prior_fit()
    if (is.null(fit)) "No prior: the fields need mending." else planner$planner_alt_prior(fit)
  }))
  output$prior_table <- renderTable({
    fit <- prior_fit()
    req(fit, length(fit$x) > 0L)
    data.frame(Statement = sprintf("prevalence below %s", planner$planner_num(fit$x, 6)),
               `You said` = planner$planner_num(fit$p, 6),
               `The prior gives` = planner$planner_num(fit$fitted, 4), check.names = FALSE)
  }, caption = "Probabilities the fitted prior gives your statements")

  test <- reactive({
    if (!imperfect()) return(list(perfect = TRUE))
    if (!test_iv$is_valid()) return(NULL)
    se <- prior_given("se")
    sp <- prior_given("sp")
    list(perfect = FALSE, se_given = se, sp_given = sp, se = fit_or_message(se),
         sp = fit_or_message(sp))
  })
  test_ready <- reactive({
    t <- test()
    !is.null(t) && (t$perfect || (!is.character(t$se) && !is.character(t$sp)))
  })
  output$test_status <- renderUI({
    t <- test()
    if (is.null(t)) return(notice("Mend the marked fields to see the test's priors."))
    if (t$perfect) return(p("The test is taken as perfect: every positive is diseased."))
    for (part in c("se", "sp")) {
      if (is.character(t[[part]])) {
        return(notice(sprintf("No Beta prior fits the %s statements: %s",
                              c(se = "sensitivity", sp = "specificity")[[part]], t[[part]])))
      }
    }
    NULL
  })
  output$test_table <- renderTable({
    req(test_ready(), !test()$perfect)
    t <- test()
    rows <- lapply(list(Sensitivity = t$se, Specificity = t$sp), function(f) {
      c(f$shape1, f$shape2, f$shape1 / (f$shape1 + f$shape2),
        stats::qbeta(c(0.025, 0.975), f$shape1, f$shape2))
    })
    data.frame(` ` = names(rows), shape1 = planner$planner_num(sapply(rows, `[`, 1), 4),
               shape2 = planner$planner_num(sapply(rows, `[`, 2), 4),
               mean = planner$planner_num(sapply(rows, `[`, 3), 3),
               `95% interval` = sprintf("%s to %s", planner$planner_num(sapply(rows, `[`, 4), 3),
                                        planner$planner_num(sapply(rows, `[`, 5), 3)),
               check.names = FALSE)
  }, caption = "Beta priors of the test")
  test_shapes <- function(t) {
    list(se = c(t$se$shape1, t$se$shape2), sp = c(t$sp$shape1, t$sp$shape2))
  }
  output$test_plot <- renderPlot({
    req(test_ready(), !test()$perfect)
    s <- test_shapes(test())
    planner$planner_plot_tests(s$se, s$sp)
  }, alt = reactive({
    if (!isTRUE(test_ready()) || test()$perfect) return("No test priors to show.")
    s <- test_shapes(test())
    planner$planner_alt_tests(s$se, s$sp)
  }))

  target <- reactive({
    if (!target_iv$is_valid()) return(NULL)
    criterion <- choice("criterion", planner$planner_criteria)
    list(criterion = criterion, width = num("width"), level = num("level"),
         worst = if (criterion == "woc") num("worst") else 0.95,
         max_n = as.integer(num("max_n")))
  })

  # ---- The sample-size search, in the background ----
  running <- reactiveVal(NULL)   # the stage and its start while a search runs
  answer <- reactiveVal(NULL)    # list(result, inputs) or list(error, inputs)
  computed <- reactiveVal(NULL)  # the inputs of the answer on show

  output$target_status <- renderUI({
    if (!is.null(running())) return(p("Searching: see the Answer tab."))
    NULL
  })
  observeEvent(input$compute, {
    if (!is.null(running())) return()
    problems <- c(
      if (is.null(prior_fit())) "the prior",
      if (!isTRUE(test_ready())) "the test",
      if (is.null(target())) "the target"
    )
    if (length(problems) > 0L) {
      answer(list(error = paste0("Nothing was computed: mend the marked fields of ",
                                 paste(problems, collapse = " and "), " first.")))
      updateTabsetPanel(session, "step", "answer")
      return()
    }
    inputs <- list(prior = prior(), test = test(), target = target())
    fit <- inputs$prior$fit
    se_prior <- if (inputs$test$perfect) NULL else inputs$test$se$object
    sp_prior <- if (inputs$test$perfect) NULL else inputs$test$sp$object
    goal <- inputs$target
    answer(NULL)
    running(list(stage = sprintf("Step 1 of 2: searching the sample sizes up to %d",
                                 goal$max_n), started = Sys.time()))
    updateTabsetPanel(session, "step", "answer")
    # Two background steps, so the page can say which one runs: the search, then the
    # predictive distribution at the n found (the longer one with an imperfect test).
    search <- promises::future_promise(
      betaplan:::planner_search(fit$object, se_prior, sp_prior, goal), seed = TRUE)
    both <- promises::then(search, function(found) {
      if (!isTRUE(found$met)) return(found)
      running(list(stage = sprintf(paste("Step 2 of 2: the predictive distribution of the",
                                         "positives among %d tested"), found$n),
                   started = Sys.time()))
      n <- found$n
      promises::then(
        promises::future_promise(betaplan:::planner_predictive(n, fit$object, se_prior, sp_prior),
                                 seed = TRUE),
        function(predictive) {
          found$predictive <- predictive
          found
        })
    })
    promises::then(both,
      onFulfilled = function(found) {
        running(NULL)
        answer(list(result = found, inputs = inputs))
        computed(inputs)
        if (isTRUE(found$met)) updateNumericInput(session, "obs_n", value = found$n)
      },
      onRejected = function(e) {
        running(NULL)
        answer(list(error = paste("The search failed:", conditionMessage(e)), inputs = inputs))
      })
    NULL  # the page is not held while the promise runs
  })
  output$progress <- renderUI({
    r <- running()
    if (is.null(r)) return(NULL)
    invalidateLater(500)
    elapsed <- as.numeric(difftime(Sys.time(), r$started, units = "secs"))
    div(role = "status", `aria-busy` = "true", id = "search_progress",
        p(sprintf("%s... %.0f s so far. The page stays usable meanwhile.", r$stage, elapsed)),
        tags$progress(`aria-label` = "search in progress"))
  })
  output$answer_sentence <- renderUI({
    a <- answer()
    if (is.null(a)) {
      if (is.null(running())) return(p("Press \"Find the sample size\" on the Target tab."))
      return(NULL)
    }
    if (!is.null(a$error)) return(notice(a$error))
    tagList(
      div(class = if (a$result$met) "answer" else "answer plateau", id = "answer_text",
          planner$planner_sentence(a$result, a$inputs$target)),
      p(id = "answer_detail", planner$planner_detail(a$result, a$inputs$target))
    )
  })
  output$answer_stale <- renderUI({
    a <- result()
    if (is.null(a)) return(NULL)
    now <- list(prior = prior(), test = test(), target = target())
    if (identical(now, a$inputs)) return(NULL)
    notice(paste("The fields have changed since this answer was found: press \"Find the",
                 "sample size\" again to bring it up to date."))
  })
  result <- reactive({
    a <- answer()
    if (is.null(a) || is.null(a$result)) NULL else a
  })
  output$curve_plot <- renderPlot({
    a <- result()
    req(a)
    planner$planner_plot_curve(a$result)
  }, alt = reactive({
    a <- result()
    if (is.null(a)) "No sample-size curve yet." else
      planner$planner_alt_curve(a$result, a$inputs$target)
  }))
  output$predictive_plot <- renderPlot({
    a <- result()
    req(a, a$result$met)
    planner$planner_plot_predictive(a$result$predictive, a$result$n)
  }, alt = reactive({
    a <- result()
    if (is.null(a) || !a$result$met) "No predictive distribution: no sample size was found." else
      planner$planner_alt_predictive(a$result$predictive, a$result$n)
  }))

  # ---- After the study ----
  study <- reactive({
    if (!after_iv$is_valid()) return(NULL)
    list(positives = num("obs_positives"), n = num("obs_n"), level = num("obs_level"))
  })
  posterior <- reactive({
    s <- study()
    fit <- prior_fit()
    if (is.null(s) || is.null(fit) || !isTRUE(test_ready())) return(NULL)
    t <- test()
    tryCatch(
      planner$planner_posterior(s$positives, s$n, fit$object,
                                if (t$perfect) NULL else t$se$object,
                                if (t$perfect) NULL else t$sp$object, s$level),
      error = function(e) conditionMessage(e))
  })
  output$after_status <- renderUI({
    if (is.null(study())) return(notice("Mend the marked fields to see the posterior."))
    if (is.null(prior_fit()) || !isTRUE(test_ready())) {
      return(notice("Mend the prior and the test first."))
    }
    if (is.character(posterior())) return(notice(posterior()))
    NULL
  })
  posterior_ok <- reactive({
    p <- posterior()
    if (is.null(p) || is.character(p)) NULL else p
  })
  output$posterior_sentence <- renderUI({
    p <- posterior_ok()
    req(p)
    div(class = "answer", id = "posterior_text", planner$planner_posterior_sentence(p))
  })
  output$posterior_plot <- renderPlot({
    p <- posterior_ok()
    req(p)
    planner$planner_plot_posterior(p)
  }, alt = reactive({
    p <- posterior_ok()
    if (is.null(p)) "No posterior yet." else planner$planner_alt_posterior(p)
  }))
  output$posterior_table <- renderTable({
    p <- posterior_ok()
    req(p)
    planner$planner_posterior_table(p)
  }, caption = "The posterior of the prevalence")

  # ---- The code ----
  code <- reactive({
    p <- prior()
    if (is.null(p) || is.character(p$fit) || !isTRUE(test_ready())) return(NULL)
    t <- test()
    a <- result()
    same <- !is.null(a) && identical(a$inputs$prior$given, p$given) &&
      identical(a$inputs$test[c("perfect", "se_given", "sp_given")],
                t[c("perfect", "se_given", "sp_given")])
    planner$planner_code(list(
      prior = p$given,
      sensitivity = if (!t$perfect) t$se_given,
      specificity = if (!t$perfect) t$sp_given,
      target = if (same) a$inputs$target else target(),
      n = if (same && a$result$met) a$result$n,
      study = study()
    ))
  })
  output$code_text <- renderText({
    text <- code()
    if (is.null(text)) "# Mend the marked fields of the prior and the test first." else text
  })
  output$download_code <- downloadHandler(
    filename = function() "betaplan-plan.R",
    content = function(file) {
      text <- code()
      cat(if (is.null(text)) "# Mend the marked fields first.\n" else text, file = file)
    },
    contentType = "text/plain"
  )
}

shinyApp(ui, server)
