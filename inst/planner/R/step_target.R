# Step 3: what the study must achieve, and the button that starts the search.

criterion_choices <- stats::setNames(c("alc", "acc", "woc"), c(
  "Average length: the interval is narrow enough on average",
  "Average coverage: an interval of the given width holds enough probability on average",
  "Worst outcome: the interval is narrow enough in most outcomes"
))

design_choices <- stats::setNames(c("none", "deff", "cluster"), c(
  "A simple random sample",
  "A complex survey with a known design effect",
  "Clusters of equal size (design effect from the intra-cluster correlation)"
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
      tags$fieldset(
        tags$legend("Survey design", style = "font-size: 1.1em;"),
        radioButtons(ns("design"), "How are the people chosen?", design_choices,
                     width = "100%"),
        conditionalPanel("input.design == 'deff'", ns = ns,
          number_field(ns("deff"), "Design effect (1 for a simple random sample)", 2, 0.1, 1)),
        conditionalPanel("input.design == 'cluster'", ns = ns,
          fluidRow(
            column(6, number_field(ns("cluster_size"), "People tested per cluster", 10, 1, 1)),
            column(6, number_field(ns("icc"), "Intra-cluster correlation", 0.05, 0.01, 0, 1))))
      ),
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
    design_is <- function(kind) {
      function() identical(choice("design", planner$planner_designs), kind)
    }
    deff <- validator(design_is("deff"))
    deff$add_rule("deff", planner$planner_rule_deff)
    iv$add_validator(deff)
    cluster <- validator(design_is("cluster"))
    cluster$add_rule("cluster_size", planner$planner_rule_count(1, 10000))
    cluster$add_rule("icc", planner$planner_rule_icc)
    iv$add_validator(cluster)
    iv$enable()
    design <- function() {
      kind <- choice("design", planner$planner_designs)
      if (is.na(kind)) kind <- "none"
      switch(kind,
        none = list(kind = "none"),
        deff = list(kind = "deff", deff = num("deff")),
        cluster = list(kind = "cluster", cluster_size = num("cluster_size"), icc = num("icc")))
    }
    target <- reactive({
      if (!iv$is_valid()) return(NULL)
      criterion <- choice("criterion", planner$planner_criteria)
      list(criterion = criterion, width = num("width"), level = num("level"),
           worst = if (criterion == "woc") num("worst") else 0.95,
           max_n = as.integer(num("max_n")), design = design())
    })
    output$status <- renderUI({
      if (running()) p("Searching: see the Answer tab.") else NULL
    })
    list(target = target, compute = reactive(input$compute))
  })
}
