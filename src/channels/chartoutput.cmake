# The chart's print preview and picture export.
rm9_ui_library(rm9_chartoutput_ui
  ChartPrint.cpp
  ChartExportDialog.cpp
)
target_link_libraries(rm9_chartoutput_ui PUBLIC rm9_common)
