# Step 2: the test, perfect or with uncertain sensitivity and specificity, each given by a
# validation study, by statements or by shapes.

test_step_ui <- function(id) {
  ns <- NS(id)
  belief <- function(part, title, defaults) {
    tags$fieldset(
      tags$legend(title, style = "font-size: 1.2em;"),
      belief_fields(NS(ns(part)), tolower(title), defaults, c("study", "quantiles", "shapes"))
    )
  }
  tagList(
    radioButtons(ns("how"), "Is the diagnostic test perfect?",
                 c("Perfect: every result is right" = "perfect",
                   "Imperfect: sensitivity and specificity are uncertain" = "imperfect"),
                 width = "100%"),
    conditionalPanel(
      "input.how == 'imperfect'", ns = ns,
      fluidRow(
        column(6, belief("se", "Sensitivity",
                         list(x = 45, n = 50, x1 = 0.80, p1 = 0.05, x2 = 0.95, p2 = 0.95,
                              shape1 = 46, shape2 = 6,
                              study_x_label = "Diseased subjects who tested positive",
                              study_n_label = "Diseased subjects tested"))),
        column(6, belief("sp", "Specificity",
                         list(x = 95, n = 100, x1 = 0.90, p1 = 0.05, x2 = 0.99, p2 = 0.95,
                              shape1 = 96, shape2 = 6,
                              study_x_label = "Subjects free of disease who tested negative",
                              study_n_label = "Subjects free of disease tested")))
      )
    ),
    uiOutput(ns("status")),
    fluidRow(column(6, table_region(ns("table"), "Beta priors of the test")),
             column(6, plotOutput(ns("plot"), height = "auto")))
  )
}

# Returns list(state, ready, imperfect): the test (list(perfect) or the fields and fits of
# both priors; NULL while a field is bad), whether it can be used, and whether it is
# imperfect.
test_step_server <- function(id) {
  moduleServer(id, function(input, output, session) {
    imperfect <- function() {
      identical(planner$planner_choice(input$how, c("perfect", "imperfect")), "imperfect")
    }
    se <- moduleServer("se", function(input, output, session) belief_logic(input))
    sp <- moduleServer("sp", function(input, output, session) belief_logic(input))
    iv <- validator(imperfect)
    iv$add_validator(se$iv)
    iv$add_validator(sp$iv)
    iv$enable()

    state <- reactive({
      if (!imperfect()) return(list(perfect = TRUE))
      if (!iv$is_valid()) return(NULL)
      se_given <- se$given()
      sp_given <- sp$given()
      list(perfect = FALSE, se_given = se_given, sp_given = sp_given,
           se = fit_or_message(se_given), sp = fit_or_message(sp_given))
    })
    ready <- reactive({
      t <- state()
      !is.null(t) && (t$perfect || (!is.character(t$se) && !is.character(t$sp)))
    })
    output$status <- renderUI({
      t <- state()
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
    output$table <- renderTable({
      req(ready(), !state()$perfect)
      planner$planner_test_table(state()$se, state()$sp)
    }, caption = "Beta priors of the test")
    shapes <- function(t) {
      list(se = c(t$se$shape1, t$se$shape2), sp = c(t$sp$shape1, t$sp$shape2))
    }
    output$plot <- render_figure(function() {
      req(ready(), !state()$perfect)
      s <- shapes(state())
      planner$planner_plot_tests(s$se, s$sp)
    }, height = 260, alt = reactive({
      if (!isTRUE(ready()) || state()$perfect) return("No test priors to show.")
      s <- shapes(state())
      planner$planner_alt_tests(s$se, s$sp)
    }))
    list(state = state, ready = ready, imperfect = imperfect)
  })
}
