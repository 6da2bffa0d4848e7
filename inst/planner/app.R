# The betaplan planner: a Shiny application over the package's functions. Started by
# betaplan::run_planner(); the browser tests start it from this folder. Each step of the page
# is a Shiny module in R/ (Shiny loads that folder first); the work itself (reading fields,
# fits, the calls, the code written out) is in the package's R/planner*.R.

library(shiny)

max_n_default <- getOption("betaplan.planner.max_n", 2000L)

page_style <- "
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
  a:focus, button:focus, input:focus, pre:focus, .table-wrap:focus {
    outline: 3px solid #FD8D3C; outline-offset: 1px; }
  caption { color: #555; }
  table.table { width: auto; max-width: 100%; }
  .table-wrap { max-width: 100%; overflow-x: auto; }
  .shiny-plot-output { max-width: 100%; }
  .shiny-plot-output img { max-width: 100%; height: auto !important; }
  pre { overflow-x: auto; }
  .keys-hint { color: #555; font-size: 0.9em; }
  .report-text { width: 100%; max-width: 100%; font-family: monospace; font-size: 0.9em; }
  .copy-report { margin: 6px 8px 6px 0; }
  fieldset { min-width: 0; }
  @media (max-width: 600px) {
    body { font-size: 14px; }
    h1 { font-size: 1.5em !important; }
    .table > tbody > tr > td, .table > thead > tr > th { padding: 4px; }
    .nav-tabs > li > a { padding: 8px 10px; }
  }
"

# A field whose check fails gets aria-invalid and aria-describedby pointing at its message,
# so that a screen reader says what is wrong when the field takes focus.
field_messages_script <- "
(function() {
  function mark() {
    document.querySelectorAll('.shiny-input-container').forEach(function(group) {
      var field = group.querySelector('input, select, textarea');
      if (!field || !field.id) return;
      var message = group.querySelector('.shiny-validation-message');
      if (message && message.textContent.trim() !== '') {
        message.id = field.id + '-message';
        field.setAttribute('aria-invalid', 'true');
        field.setAttribute('aria-describedby', message.id);
      } else if (field.hasAttribute('aria-invalid')) {
        field.removeAttribute('aria-invalid');
        field.removeAttribute('aria-describedby');
      }
    });
  }
  // Copy buttons: the clipboard where the browser allows it; otherwise the text is selected
  // in its box, and the status says to copy it by hand.
  document.addEventListener('click', function(event) {
    var button = event.target.closest('.copy-report');
    if (!button) return;
    var box = document.getElementById(button.getAttribute('data-target'));
    var status = document.getElementById(button.getAttribute('data-status'));
    function by_hand() {
      box.focus();
      box.select();
      status.textContent = 'The browser did not allow copying: the text is selected, ' +
        'press Ctrl+C (or Cmd+C) to copy it.';
    }
    if (!navigator.clipboard || !window.isSecureContext) { by_hand(); return; }
    navigator.clipboard.writeText(box.value).then(function() {
      status.textContent = 'Copied to the clipboard.';
    }, by_hand);
  });
  document.addEventListener('DOMContentLoaded', function() {
    new MutationObserver(mark).observe(document.body, { childList: true, subtree: true });
    var tabs = document.querySelector('#step');
    if (tabs) tabs.setAttribute('aria-describedby', 'keys-hint');
  });
})();
"

ui <- fluidPage(
  lang = "en",
  title = "betaplan planner",
  tags$head(tags$style(HTML(page_style)), tags$script(HTML(field_messages_script))),
  tags$main(
    h1("Planning a prevalence study", style = "font-size: 1.8em;"),
    p("Work through the steps in order: each tab uses the ones before it. Fields with a",
      "problem are marked and say what is wrong; nothing is computed until they are mended."),
    p(class = "keys-hint", id = "keys-hint",
      "With the keyboard: Tab reaches the row of steps; the left and right arrow keys then",
      "move between the steps."),
    tabsetPanel(
      id = "step",
      step_tab("1. Prior", "prior", prior_step_ui("prior")),
      step_tab("2. Test", "test", test_step_ui("test")),
      step_tab("3. Target", "target", target_step_ui("target", max_n_default)),
      step_tab("4. Answer", "answer", answer_step_ui("answer"),
               validation_step_ui("validation")),
      step_tab("5. After the study", "after", after_step_ui("after")),
      step_tab("6. R code", "code", code_step_ui("code"))
    )
  )
)

server <- function(input, output, session) {
  prior <- prior_step_server("prior")
  test <- test_step_server("test")
  running <- reactiveVal(FALSE)
  target <- target_step_server("target", test$imperfect, running)
  inputs <- reactive(list(prior = prior$state(), test = test$state(), target = target$target()))
  problems <- function() {
    c(if (is.null(prior$fit())) "the prior", if (!isTRUE(test$ready())) "the test",
      if (is.null(target$target())) "the target")
  }
  go_to <- function(step) updateTabsetPanel(session, "step", step)
  answer <- answer_step_server("answer", inputs, target$compute, problems, go_to)
  observe(running(answer$running()))
  validation <- validation_step_server("validation", prior, test, target$target)
  study <- after_step_server("after", prior$fit, test, answer$result)
  code_step_server("code", inputs, answer$result, study, validation)
}

shinyApp(ui, server)
