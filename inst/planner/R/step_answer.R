# Step 4: the sample-size search in a background R process, its progress and Cancel, and the
# answer: the sentence, the curve and the predictive distribution at the n found.

answer_step_ui <- function(id) {
  ns <- NS(id)
  tagList(
    # The stage is announced when it changes; the figures below it change twice a second
    # and are not, so that a screen reader is not talked over.
    div(role = "status", uiOutput(ns("stage"))),
    uiOutput(ns("progress")),
    conditionalPanel("output.running", ns = ns,
      actionButton(ns("cancel"), "Cancel the search", class = "btn-default")),
    div(`aria-live` = "polite", uiOutput(ns("sentence")), uiOutput(ns("stale"))),
    fluidRow(column(6, plotOutput(ns("curve"), height = "auto")),
             column(6, plotOutput(ns("predictive"), height = "auto"))),
    uiOutput(ns("report"))
  )
}

# The methods paragraph in a read-only text box, which takes focus and can be selected by
# hand where the browser refuses the clipboard; the button copies it with
# navigator.clipboard and says whether that worked.
report_box <- function(id, text) {
  status <- paste0(id, "-status")
  tagList(
    h2("Methods paragraph for a protocol", style = "font-size: 1.3em;"),
    tags$label(`for` = id, "The paragraph and table, as text (read-only; select it to copy",
               "it by hand)"),
    tags$textarea(id = id, class = "form-control report-text", readonly = NA, rows = 12,
                  text),
    tags$button(type = "button", class = "btn btn-default copy-report",
                `data-target` = id, `data-status` = status, "Copy the methods paragraph"),
    span(id = status, class = "copy-status", role = "status")
  )
}

# `inputs()` is list(prior, test, target) of the page now; `start()` the search button's
# count; `problems()` the steps whose fields need mending. `go_to(step)` shows a tab.
# Returns list(result, running): the answer with the inputs it was found with (NULL until
# one is found), and whether a search runs.
answer_step_server <- function(id, inputs, start, problems, go_to) {
  moduleServer(id, function(input, output, session) {
    job <- reactiveVal(NULL)     # list(process, log, started, inputs) while a search runs
    answer <- reactiveVal(NULL)  # list(result, inputs) or list(error, inputs)
    running <- reactive(!is.null(job()))
    output$running <- running
    outputOptions(output, "running", suspendWhenHidden = FALSE)

    stop_job <- job_stopper(job)
    session$onSessionEnded(stop_job)

    observeEvent(start(), {
      if (running()) return()
      missing <- problems()
      if (length(missing) > 0L) {
        answer(list(error = paste0("Nothing was computed: mend the marked fields of ",
                                   paste(missing, collapse = " and "), " first.")))
        go_to("answer")
        return()
      }
      now <- inputs()
      test <- now$test
      log <- tempfile("planner-search-", fileext = ".log")
      process <- planner$planner_job_start(
        now$prior$fit$object, if (test$perfect) NULL else test$se$object,
        if (test$perfect) NULL else test$sp$object, now$target, log)
      answer(NULL)
      job(list(process = process, log = log, started = Sys.time(), inputs = now))
      go_to("answer")
    })

    # The job is looked at twice a second: its progress is read from its log, and once its
    # process has ended its answer is read.
    progress <- reactiveVal(NULL)
    stage <- reactiveVal(NULL)
    observe({
      j <- job()
      if (is.null(j)) {
        progress(NULL)
        stage(NULL)
        return()
      }
      invalidateLater(500)
      if (j$process$is_alive()) {
        lines <- if (file.exists(j$log)) readLines(j$log, warn = FALSE) else character()
        elapsed <- as.numeric(difftime(Sys.time(), j$started, units = "secs"))
        now <- planner$planner_job_progress(lines, j$inputs$target$max_n, elapsed)
        progress(now)
        stage(now$stage)
        return()
      }
      done <- planner$planner_job_result(j$process)
      unlink(j$log)
      job(NULL)
      if (!is.null(done$error)) {
        answer(list(error = paste("The search failed:", done$error), inputs = j$inputs))
        return()
      }
      answer(list(result = done$found, inputs = j$inputs))
    })

    observeEvent(input$cancel, {
      if (!running()) return()
      stop_job()
      answer(list(error = paste("The search was cancelled; nothing was found. Press \"Find",
                                "the sample size\" to search again.")))
    })

    output$stage <- renderUI({
      now <- stage()
      if (is.null(now)) return(NULL)
      switch(now,
        search = p("Searching for the sample size: step 1 of 3."),
        predictive = p("The sample size is found; computing the predictive distribution:",
                       "step 2 of 3."),
        report = p("Writing the methods paragraph: step 3 of 3."))
    })
    output$progress <- renderUI({
      now <- progress()
      j <- isolate(job())
      if (is.null(now) || is.null(j)) return(NULL)
      div(id = "search_progress", `aria-busy` = "true",
          p(planner$planner_progress_text(now, j$inputs$target$max_n),
            "The page stays usable meanwhile."),
          # The predictive has no steps to count: its bar has no value, and moves.
          if (now$stage != "search") {
            tags$progress(`aria-label` = if (now$stage == "predictive") {
              "computing the predictive distribution"
            } else {
              "writing the methods paragraph"
            })
          } else {
            tags$progress(value = now$fraction, max = 1,
                          `aria-label` = "share of the search done",
                          sprintf("%.0f%%", 100 * now$fraction))
          })
    })

    result <- reactive({
      a <- answer()
      if (is.null(a) || is.null(a$result)) NULL else a
    })
    output$sentence <- renderUI({
      a <- answer()
      if (is.null(a)) {
        if (!running()) return(p("Press \"Find the sample size\" on the Target tab."))
        return(NULL)
      }
      if (!is.null(a$error)) return(notice(a$error))
      tagList(
        div(class = if (a$result$met) "answer" else "answer plateau", id = "answer_text",
            planner$planner_sentence(a$result, a$inputs$target)),
        p(id = "answer_detail", planner$planner_detail(a$result, a$inputs$target))
      )
    })
    output$stale <- renderUI({
      a <- result()
      if (is.null(a) || identical(inputs(), a$inputs)) return(NULL)
      notice(paste("The fields have changed since this answer was found: press \"Find the",
                   "sample size\" again to bring it up to date."))
    })
    output$curve <- render_figure(function() {
      a <- result()
      req(a)
      planner$planner_plot_curve(a$result)
    }, height = 340, alt = reactive({
      a <- result()
      if (is.null(a)) "No sample-size curve yet." else
        planner$planner_alt_curve(a$result, a$inputs$target)
    }))
    output$predictive <- render_figure(function() {
      a <- result()
      req(a, a$result$met)
      planner$planner_plot_predictive(a$result$predictive, a$result$n)
    }, height = 340, alt = reactive({
      a <- result()
      if (is.null(a) || !a$result$met) {
        "No predictive distribution: no sample size was found."
      } else {
        planner$planner_alt_predictive(a$result$predictive, a$result$n)
      }
    }))
    output$report <- renderUI({
      a <- result()
      req(a, a$result$report)
      report_box(session$ns("report_text"), a$result$report$text)
    })
    list(result = result, running = running)
  })
}
