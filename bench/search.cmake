# xlsim calls per visited cell and cells per second of Find over a large sheet.
gm_benchmark(gm_search_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/search.cpp
  DEPS gm_range_finder gm_selection gm_search_engine gm_worksheet gm_xlsim)
