# The selection engine: the process-wide Excel application and its range services.
gm_library(gm_search_engine
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/selection_engine.cpp
  DEPS gm_worksheet gm_automation)

gm_test(gm_search_engine_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/selection_engine_test.cpp
  DEPS gm_search_engine gm_xlsim)
