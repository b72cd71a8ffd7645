# Pattern matching over arbitrary wildcards, regular expressions, replacements and texts.
gm_fuzzer(pattern SOURCES ${CMAKE_CURRENT_LIST_DIR}/pattern.cpp DEPS gm_pattern)
