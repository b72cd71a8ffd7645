# Tokenizer and writers on arbitrary text.
gm_fuzzer(gm_formula_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/formula.cpp
  DEPS gm_formula)
