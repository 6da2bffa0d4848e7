# Step 1: the prior of the prevalence, its fit, its picture and the probabilities the fit
# gives the statements.

prior_step_ui <- function(id) {
  ns <- NS(id)
  fluidRow(
    column(5,
      h2("What do you believe about the prevalence?", style = "font-size: 1.3em;"),
      belief_fields(ns, "prevalence",
                    list(x1 = 0.05, p1 = 0.05, x2 = 0.30, p2 = 0.95, mode = 0.10,
                         mx = 0.30, mp = 0.95, shape1 = 2, shape2 = 10),
                    c("quantiles", "mode", "shapes"))
    ),
    column(7,
      uiOutput(ns("status")),
      plotOutput(ns("plot"), height = "auto"),
      table_region(ns("table"), "Probabilities the fitted prior gives your statements")
    )
  )
}

# Returns list(state, fit): the fields with their fit (NULL while a field is bad), and the
# fit alone (NULL also when no Beta distribution fits).
prior_step_server <- function(id) {
  moduleServer(id, function(input, output, session) {
    belief <- belief_logic(input)
    belief$iv$enable()
    state <- reactive({
      if (!belief$iv$is_valid()) return(NULL)
      given <- belief$given()
      list(given = given, fit = fit_or_message(given))
    })
    fit <- reactive({
      p <- state()
      if (is.null(p) || is.character(p$fit)) NULL else p$fit
    })
    output$status <- renderUI({
      p <- state()
      if (is.null(p)) return(notice("Mend the marked fields to see the prior."))
      if (is.character(p$fit)) {
        return(notice(paste("No Beta prior fits these statements:", p$fit)))
      }
      f <- p$fit
      p(sprintf("The fitted prior is Beta(%s, %s), with mean %s and median %s.",
                planner$planner_num(f$shape1, 4), planner$planner_num(f$shape2, 4),
                planner$planner_num(f$shape1 / (f$shape1 + f$shape2), 3),
                planner$planner_num(stats::qbeta(0.5, f$shape1, f$shape2), 3)))
    })
    output$plot <- render_figure(function() {
      f <- fit()
      req(f)
      planner$planner_plot_prior(f)
    }, alt = reactive({
      f <- fit()
      if (is.null(f)) "No prior: the fields need mending." else planner$planner_alt_prior(f)
    }))
    output$table <- renderTable({
      f <- fit()
      req(f, length(f$x) > 0L)
      data.frame(Statement = sprintf("prevalence below %s", planner$planner_num(f$x, 6)),
                 `You said` = planner$planner_num(f$p, 6),
                 `The prior gives` = planner$planner_num(f$fitted, 4), check.names = FALSE)
    }, caption = "Probabilities the fitted prior gives your statements")
    list(state = state, fit = fit)
  })
}
