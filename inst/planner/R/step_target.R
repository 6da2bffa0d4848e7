# Step 3: what the study must achieve, and the button that starts the search.

criterion_choices <- stats::setNames(c("alc", "acc", "woc"), c(
  "Average length: the interval is narrow enough on average",
  "Average coverage: an interval of the given width holds enough probability on average",
  "Worst outcome: the interval is narrow enough in most outcomes"
))

target_step_ui <- function(id, max_n) {
  ns <- NS(id)
  fluidRow(
    column(6,
      radioButtons(ns("criterion"), "What must the study achieve?", criterion_choices,
                   width = "100%"),
      number_field(ns("width"),
                   "Total width of the interval (in prevalence; 0.10 means \u00b10.05)",
                   0.10, 0.01, 0, 1),
      number_field(ns("level"), "Level: probability that the interval holds the prevalence",
                   0.95, 0.01, 0, 1),
      conditionalPanel("input.criterion == 'woc'", ns = ns,
        number_field(ns("worst"), "Share of outcomes that must meet the width", 0.95,
                     0.01, 0, 1)),
      number_field(ns("max_n"), "Largest sample size to search", max_n, 1, 1),
      actionButton(ns("compute"), "Find the sample size", class = "btn-primary"),
      uiOutput(ns("status"))
    )
  )
}

# Returns list(target, compute): the checked target (NULL while a field is bad) and the
# button's count. `imperfect()` sets the largest sample size allowed; `running()` says
# whether a search is under way.
target_step_server <- function(id, imperfect, running) {
  moduleServer(id, function(input, output, session) {
    choice <- function(id, choices) planner$planner_choice(input[[id]], choices)
    num <- function(id) planner$planner_number(input[[id]])
    iv <- validator()
    iv$add_rule("width", planner$planner_rule_open_unit)
    iv$add_rule("level", planner$planner_rule_open_unit)
    iv$add_rule("max_n", planner$planner_rule_sample_size(imperfect))
    woc <- validator(function() identical(choice("criterion", planner$planner_criteria), "woc"))
    woc$add_rule("worst", planner$planner_rule_worst)
    iv$add_validator(woc)
    iv$enable()
    target <- reactive({
      if (!iv$is_valid()) return(NULL)
      criterion <- choice("criterion", planner$planner_criteria)
      list(criterion = criterion, width = num("width"), level = num("level"),
           worst = if (criterion == "woc") num("worst") else 0.95,
           max_n = as.integer(num("max_n")))
    })
    output$status <- renderUI({
      if (running()) p("Searching: see the Answer tab.") else NULL
    })
    list(target = target, compute = reactive(input$compute))
  })
}
