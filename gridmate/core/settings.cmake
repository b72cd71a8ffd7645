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

# The module name comes from the module holding the code: a DLL of its own shows that under Wine.
if(GM_WINDOWS AND TARGET gm_settings_test)
  add_library(gm_settings_probe SHARED win/settings_module_probe.cpp)
  gm_common(gm_settings_probe)
  set_target_properties(gm_settings_probe PROPERTIES PREFIX "")
  target_link_libraries(gm_settings_probe PRIVATE gm_settings)
  add_dependencies(gm_settings_test gm_settings_probe)
endif()
