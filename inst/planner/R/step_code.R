# Step 6: the R code that reproduces the page, to read and to download.

code_step_ui <- function(id) {
  ns <- NS(id)
  tagList(
    p("The package calls that reproduce the results on this page. Every value is written",
      "as a number; nothing typed into the page becomes code."),
    uiOutput(ns("stale")),
    downloadButton(ns("download"), "Download R code", icon = download_icon()),
    tagAppendAttributes(verbatimTextOutput(ns("text")), tabindex = "0", role = "region",
                        `aria-label` = "R code")
  )
}

# `inputs()` is list(prior, test, target) of the page now, `result()` the last answer and
# `study()` the study of the last step and `validation()` the last validation plan.
code_step_server <- function(id, inputs, result, study, validation) {
  moduleServer(id, function(input, output, session) {
    # The search's target and n belong in the code while the prior and test are still the
    # ones it used; once they change, the code has the page's target but no sample size.
    same_beliefs <- reactive({
      a <- result()
      now <- inputs()
      !is.null(a) && identical(a$inputs$prior$given, now$prior$given) &&
        identical(a$inputs$test[c("perfect", "se_given", "sp_given")],
                  now$test[c("perfect", "se_given", "sp_given")])
    })
    code <- reactive({
      now <- inputs()
      p <- now$prior
      t <- now$test
      if (is.null(p) || is.character(p$fit) || is.null(t) ||
          (!t$perfect && (is.character(t$se) || is.character(t$sp)))) {
        return(NULL)
      }
      a <- result()
      same <- same_beliefs()
      planner$planner_code(list(
        prior = p$given,
        sensitivity = if (!t$perfect) t$se_given,
        specificity = if (!t$perfect) t$sp_given,
        target = if (same) a$inputs$target else now$target,
        n = if (same && a$result$met) a$result$n,
        study = study(),
        report = if (!is.null(a) && identical(a$inputs, now)) a$result$report$markdown,
        validation = {
          v <- validation()
          if (!t$perfect && !is.null(v) && identical(v$beliefs$prior, p$given) &&
              identical(v$beliefs$test, t[c("se_given", "sp_given")])) v$settings
        }
      ))
    })
    output$stale <- renderUI({
      a <- result()
      if (is.null(a) || identical(inputs(), a$inputs)) return(NULL)
      notice(if (same_beliefs()) {
        paste("This code holds the target and sample size of the last search, which differ",
              "from the Target tab now: press \"Find the sample size\" again to bring them",
              "up to date.")
      } else {
        paste("The prior or the test has changed since the last search, so this code has",
              "no sample size: press \"Find the sample size\" again.")
      })
    })
    output$text <- renderText({
      text <- code()
      if (is.null(text)) "# Mend the marked fields of the prior and the test first." else text
    })
    output$download <- downloadHandler(
      filename = function() "betaplan-plan.R",
      content = function(file) {
        text <- code()
        cat(if (is.null(text)) "# Mend the marked fields first.\n" else text, file = file)
      },
      contentType = "text/plain"
    )
  })
}
