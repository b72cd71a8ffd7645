# Pattern matching: wildcards, compiled patterns, matching and replacing, and the text conversions
# around RE2. Natively the ANSI code page is Windows-1252; on Windows it is the system's.
set(gm_pattern_sources pattern.cpp search_params.cpp text_conversion.cpp)
if(NOT GM_WINDOWS)
  list(APPEND gm_pattern_sources ansi_code_page.cpp)
endif()
gm_library(gm_pattern
  SOURCES ${gm_pattern_sources}
  WIN_SOURCES win/ansi_code_page.cpp
  DEPS re2::re2
)

gm_test(gm_pattern_test SOURCES pattern_test.cpp text_conversion_test.cpp DEPS gm_pattern)
