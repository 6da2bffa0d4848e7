# Step 5: after the study, the posterior of the prevalence and its highest-density set.

after_step_ui <- function(id) {
  ns <- NS(id)
  fluidRow(
    column(4,
      number_field(ns("positives"), "Positive results observed", 12, 1, 0),
      number_field(ns("n"), "Subjects tested", 100, 1, 1),
      number_field(ns("level"), "Probability that the interval holds the prevalence",
                   0.95, 0.01, 0, 1),
      uiOutput(ns("status"))
    ),
    column(8,
      div(`aria-live` = "polite", uiOutput(ns("sentence"))),
      plotOutput(ns("plot"), height = "auto"),
      table_region(ns("table"), "The posterior of the prevalence"))
  )
}

# `prior_fit()` and `test()` are the earlier steps' results, `found()` the answer of the
# search: a new answer fills in its sample size and the most probable number of positives.
# Returns the study (list(positives, n, level); NULL while a field is bad).
after_step_server <- function(id, prior_fit, test, found) {
  moduleServer(id, function(input, output, session) {
    num <- function(id) planner$planner_number(input[[id]])
    iv <- validator()
    iv$add_rule("n", planner$planner_rule_count(1, betaplan::max_posterior_size()))
    iv$add_rule("positives", planner$planner_rule_count(0, betaplan::max_posterior_size()))
    iv$add_rule("positives", planner$planner_rule_against(
      function() input$n, function(v, w) v <= w, "Cannot be more than the subjects tested."))
    iv$add_rule("level", planner$planner_rule_open_unit)
    iv$enable()

    observeEvent(found(), {
      a <- found()
      if (!isTRUE(a$result$met)) return()
      updateNumericInput(session, "n", value = a$result$n)
      updateNumericInput(session, "positives",
                         value = planner$planner_likely_positives(a$result$predictive))
    })

    study <- reactive({
      if (!iv$is_valid()) return(NULL)
      list(positives = num("positives"), n = num("n"), level = num("level"))
    })
    posterior <- reactive({
      s <- study()
      fit <- prior_fit()
      t <- test$state()
      if (is.null(s) || is.null(fit) || !isTRUE(test$ready())) return(NULL)
      tryCatch(
        planner$planner_posterior(s$positives, s$n, fit$object,
                                  if (t$perfect) NULL else t$se$object,
                                  if (t$perfect) NULL else t$sp$object, s$level),
        error = function(e) conditionMessage(e))
    })
    shown <- reactive({
      p <- posterior()
      if (is.null(p) || is.character(p)) NULL else p
    })
    output$status <- renderUI({
      if (is.null(study())) return(notice("Mend the marked fields to see the posterior."))
      if (is.null(prior_fit()) || !isTRUE(test$ready())) {
        return(notice("Mend the prior and the test first."))
      }
      if (is.character(posterior())) return(notice(posterior()))
      NULL
    })
    output$sentence <- renderUI({
      p <- shown()
      req(p)
      div(class = "answer", id = "posterior_text", planner$planner_posterior_sentence(p))
    })
    output$plot <- render_figure(function() {
      p <- shown()
      req(p)
      planner$planner_plot_posterior(p)
    }, min_width = 720, alt = reactive({
      p <- shown()
      if (is.null(p)) "No posterior yet." else planner$planner_alt_posterior(p)
    }))
    output$table <- renderTable({
      p <- shown()
      req(p)
      planner$planner_posterior_table(p)
    }, caption = "The posterior of the prevalence")
    study
  })
}
