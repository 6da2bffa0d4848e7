# Part of step 4 for an imperfect test: the validation study planned with the survey. A grid
# of validation sizes (diseased and healthy subjects of known status) and the costs; the
# plan runs in a background R process like the search, and shows its table, the cheapest
# design and the trade-off plot.

validation_step_ui <- function(id) {
  ns <- NS(id)
  conditionalPanel(
    "input['test-how'] == 'imperfect'",
    tags$section(
      `aria-labelledby` = ns("title"),
      h2(id = ns("title"), "Plan the validation study", style = "font-size: 1.3em;"),
      p("With a poorly known test more people in the survey cannot make the prevalence",
        "known well; a further validation study can. For each validation study of the grid,",
        "the smallest survey that meets the Target tab's target is found, with its cost."),
      fluidRow(
        column(6, tags$fieldset(
          tags$legend("Validation sizes to compare", style = "font-size: 1.1em;"),
          fluidRow(
            column(6, number_field(ns("diseased_from"), "Diseased: smallest", 0, 1, 0)),
            column(6, number_field(ns("diseased_to"), "Diseased: largest", 50, 1, 0))),
          fluidRow(
            column(6, number_field(ns("healthy_from"), "Healthy: smallest", 0, 1, 0)),
            column(6, number_field(ns("healthy_to"), "Healthy: largest", 100, 1, 0))),
          number_field(ns("steps"), "Sizes of each kind (2 to 5, evenly spread)", 2, 1, 2, 5)
        )),
        column(6, tags$fieldset(
          tags$legend("Costs per person", style = "font-size: 1.1em;"),
          number_field(ns("cost_subject"), "Per person in the survey", 1, 1, 0),
          number_field(ns("cost_diseased"), "Per diseased person validated", 5, 1, 0),
          number_field(ns("cost_healthy"), "Per healthy person validated", 2, 1, 0)
        ))
      ),
      actionButton(ns("compute"), "Plan the validation study", class = "btn-primary"),
      conditionalPanel("output.running", ns = ns,
        actionButton(ns("cancel"), "Cancel the plan", class = "btn-default")),
      div(role = "status", uiOutput(ns("progress"))),
      div(`aria-live` = "polite", uiOutput(ns("sentence"))),
      table_region(ns("table"), "Survey size and cost for each validation study"),
      plotOutput(ns("plot"), height = "auto")
    )
  )
}

# The sizes of one kind: `steps` whole numbers evenly spread from `from` to `to`.
validation_sizes <- function(from, to, steps) {
  unique(round(seq(from, to, length.out = steps)))
}

# `prior` and `test` are the first steps' modules, `target()` the checked target. Returns the
# last plan with what it was made from: list(settings, plan, beliefs), or NULL.
validation_step_server <- function(id, prior, test, target) {
  moduleServer(id, function(input, output, session) {
    num <- function(id) planner$planner_number(input[[id]])
    iv <- validator()
    size <- planner$planner_rule_count(0, 5000)
    for (f in c("diseased_from", "diseased_to", "healthy_from", "healthy_to")) {
      iv$add_rule(f, size)
    }
    for (kind in c("diseased", "healthy")) local({
      from <- paste0(kind, "_from")
      iv$add_rule(paste0(kind, "_to"), planner$planner_rule_against(
        function() input[[from]], function(v, w) v >= w,
        "Must be at least the smallest size.", size))
    })
    iv$add_rule("steps", planner$planner_rule_count(2, 5))
    cost <- function(value) {
      v <- planner$planner_number(value)
      if (is.na(v) || v < 0 || v > 1e9) "Enter a cost from 0 to 1,000,000,000." else NULL
    }
    for (f in c("cost_subject", "cost_diseased", "cost_healthy")) iv$add_rule(f, cost)
    iv$enable()

    job <- reactiveVal(NULL)
    done <- reactiveVal(NULL)   # list(settings, plan, beliefs) or list(error)
    output$running <- reactive(!is.null(job()))
    outputOptions(output, "running", suspendWhenHidden = FALSE)
    stop_job <- job_stopper(job)
    session$onSessionEnded(stop_job)

    observeEvent(input$compute, {
      if (!is.null(job())) return()
      t <- test$state()
      goal <- target()
      f <- prior$fit()
      why <- if (!iv$is_valid()) {
        "Mend the marked fields of the validation plan first."
      } else if (is.null(f) || !isTRUE(test$ready()) || t$perfect) {
        "Mend the prior and the test first."
      } else if (is.null(goal)) {
        "Mend the marked fields of the Target tab first."
      } else if (goal$criterion == "woc") {
        paste("The validation plan works with the average length or the average coverage;",
              "choose one of them on the Target tab.")
      }
      if (!is.null(why)) {
        done(list(error = why))
        return()
      }
      steps <- num("steps")
      settings <- list(
        diseased = validation_sizes(num("diseased_from"), num("diseased_to"), steps),
        healthy = validation_sizes(num("healthy_from"), num("healthy_to"), steps),
        criterion = goal$criterion, level = goal$level, width = goal$width,
        max_n = goal$max_n, design = goal$design,
        cost = c(subject = num("cost_subject"), diseased = num("cost_diseased"),
                 healthy = num("cost_healthy")))
      log <- tempfile("planner-validation-", fileext = ".log")
      process <- planner$planner_validation_start(f$object, t$se$object, t$sp$object,
                                                  settings, log)
      done(NULL)
      job(list(process = process, log = log, settings = settings,
               beliefs = list(prior = prior$state()$given, test = t[c("se_given", "sp_given")])))
    })
    observeEvent(input$cancel, {
      if (is.null(job())) return()
      stop_job()
      done(list(error = "The validation plan was cancelled."))
    })
    observe({
      j <- job()
      if (is.null(j)) return()
      invalidateLater(500)
      if (j$process$is_alive()) return()
      result <- planner$planner_job_result(j$process)
      unlink(j$log)
      job(NULL)
      done(if (!is.null(result$error)) {
        list(error = paste("The validation plan failed:", result$error))
      } else {
        list(settings = j$settings, plan = result$found, beliefs = j$beliefs)
      })
    })

    output$progress <- renderUI({
      j <- job()
      if (is.null(j)) return(NULL)
      cells <- length(j$settings$diseased) * length(j$settings$healthy)
      div(`aria-busy` = "true",
          p(sprintf("Planning %d validation studies, one sample-size search each.", cells)),
          tags$progress(`aria-label` = "planning the validation study"))
    })
    shown <- reactive({
      d <- done()
      if (is.null(d) || !is.null(d$error)) NULL else d
    })
    output$sentence <- renderUI({
      d <- done()
      if (is.null(d)) return(NULL)
      if (!is.null(d$error)) return(notice(d$error))
      div(class = "answer", id = "validation_text",
          planner$planner_validation_sentence(d$plan))
    })
    output$table <- renderTable({
      d <- shown()
      req(d)
      planner$planner_validation_table(d$plan)
    }, caption = "Survey size and cost for each validation study")
    output$plot <- render_figure(function() {
      d <- shown()
      req(d)
      plot(d$plan)
    }, height = 360, alt = reactive({
      d <- shown()
      if (is.null(d)) "No validation plan yet." else
        paste("The survey size needed against the validation sizes.",
              planner$planner_validation_sentence(d$plan))
    }))
    shown
  })
}
