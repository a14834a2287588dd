# Run by cmake --install (and by cpack): installs the Python command lines of
# tools/ (korva-plot, korva-invert) into the prefix's bin/ with the path from
# there to their package (korva, whose korva.plot and korva.invert they run)
# written into each. The path is made at install time, because the prefix is only known
# then (cmake --install --prefix P, cpack's /usr); it stays relative, so that
# a tree extracted or moved elsewhere still finds its package.
#
# Set by the install(CODE) before this script: KORVA_PLOT_SOURCE (the
# scripts, a list), KORVA_PLOT_STAGING (a build directory for the edited copy),
# KORVA_PLOT_BIN_DIR and KORVA_PLOT_PYTHON_DIR (relative to the prefix, or
# absolute).
set(korva_plot_python_dir "${KORVA_PLOT_PYTHON_DIR}")
if(NOT IS_ABSOLUTE "${korva_plot_python_dir}")
  set(korva_plot_python_dir "${CMAKE_INSTALL_PREFIX}/${korva_plot_python_dir}")
endif()
file(RELATIVE_PATH korva_plot_relative "${CMAKE_INSTALL_PREFIX}/${KORVA_PLOT_BIN_DIR}" "${korva_plot_python_dir}")
if(korva_plot_relative STREQUAL "")
  set(korva_plot_relative ".")
endif()

foreach(korva_tool_source ${KORVA_PLOT_SOURCE})
  get_filename_component(korva_tool "${korva_tool_source}" NAME)
  file(READ "${korva_tool_source}" korva_plot_text)
  set(korva_plot_marker "\npackage_dir = \"\"\n")
  string(FIND "${korva_plot_text}" "${korva_plot_marker}" korva_plot_at)
  if(korva_plot_at LESS 0)
    message(FATAL_ERROR "${korva_tool_source}: no line 'package_dir = \"\"' to write the package's path into")
  endif()
  string(REPLACE "${korva_plot_marker}" "\npackage_dir = \"${korva_plot_relative}\"\n" korva_plot_text
                 "${korva_plot_text}")
  file(WRITE "${KORVA_PLOT_STAGING}/${korva_tool}" "${korva_plot_text}")
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${KORVA_PLOT_BIN_DIR}" TYPE PROGRAM
       FILES "${KORVA_PLOT_STAGING}/${korva_tool}")
endforeach()
