# Window tracking: per-window state, the window registry, the deferred UI update, the open tool
# windows and what the hooks decide. The hooks themselves are Windows code of the add-in object.
gm_library(gm_window_tracking
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/addin_features.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_options.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_registry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tool_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_tracker.cpp
  DEPS gm_automation gm_settings gm_navigation gm_worksheet)

gm_test(gm_window_tracking_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/window_registry_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_tracker_test.cpp
  DEPS gm_window_tracking gm_xlsim)
