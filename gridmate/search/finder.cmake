# The range finder: the search domain, the cell cursor, find, replace and collecting matches.
gm_library(gm_range_finder
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/range_finder.cpp
  DEPS gm_cell_criteria gm_search_engine gm_pattern gm_worksheet gm_automation)

gm_test(gm_range_finder_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/range_finder_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/range_finder_fault_test.cpp
  DEPS gm_range_finder gm_select_matches gm_selection gm_xlsim)
