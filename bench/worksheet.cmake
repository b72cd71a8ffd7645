# xlsim calls per cell and speed of the worksheet texts and of cell collection.
gm_benchmark(gm_worksheet_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/worksheet.cpp
  DEPS gm_search_engine gm_worksheet gm_xlsim)
