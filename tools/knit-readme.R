# Knits README.Rmd into README.md with the installed betaplan.
#
#   Rscript tools/knit-readme.R            # writes README.md in the tree
#   Rscript tools/knit-readme.R out.md     # writes out.md instead (CI compares it)
args <- commandArgs(trailingOnly = TRUE)
script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
root <- normalizePath(file.path(dirname(script), ".."))
output <- if (length(args) >= 1) normalizePath(args[[1]], mustWork = FALSE) else
  file.path(root, "README.md")
work <- tempfile("readme")
dir.create(work)
file.copy(file.path(root, "README.Rmd"), work)
# Knitted in a fresh environment in a scratch folder, so that nothing of this session and no
# file of the tree (the figures are static) leaks into the page.
rmarkdown::render(file.path(work, "README.Rmd"), output_file = "README.md", quiet = TRUE,
                  envir = new.env(parent = globalenv()))
file.copy(file.path(work, "README.md"), output, overwrite = TRUE)
unlink(work, recursive = TRUE)
