# Tokenizer and writers over a corpus of realistic worksheet formulas (corpus/formulas.txt, made by
# corpus/generate_formulas.py).
gm_benchmark(gm_formula_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/formula.cpp
  DEPS gm_formula)
if(TARGET gm_formula_bench)
  target_compile_definitions(gm_formula_bench PRIVATE
    GM_FORMULA_CORPUS="${CMAKE_CURRENT_LIST_DIR}/corpus/formulas.txt")
endif()
