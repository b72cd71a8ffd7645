# The text operations over arbitrary texts and parameters.
gm_fuzzer(text SOURCES ${CMAKE_CURRENT_LIST_DIR}/text.cpp DEPS gm_text)
