# The settings store: portable logic with a memory back end, and the registry back end on Windows.
gm_library(gm_settings
  SOURCES
    settings_store.cpp
    memory_settings_backend.cpp
  WIN_SOURCES
    win/registry_settings_backend.cpp
  DEPS gm_automation
)

# One table of cases runs against every back end the platform has (settings_test_backends).
set(gm_settings_test_sources settings_store_test.cpp)
if(GM_WINDOWS)
  list(APPEND gm_settings_test_sources
    win/settings_test_backends_win.cpp
    win/registry_settings_backend_test.cpp)
else()
  list(APPEND gm_settings_test_sources settings_test_backends.cpp)
endif()
gm_test(gm_settings_test SOURCES ${gm_settings_test_sources} DEPS gm_settings)
