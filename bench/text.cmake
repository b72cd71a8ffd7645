# Cells per second of each text operation over 2000 cells of generated, realistic texts, and of a
# whole preview run against the simulated Excel.
gm_benchmark(gm_text_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text.cpp
  DEPS gm_text gm_xlsim)
