# The ribbon controller: the control table and the answers to the ribbon's callbacks.
gm_library(gm_ribbon
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ribbon_controller.cpp
  DEPS gm_window_tracking gm_settings gm_strings)

gm_test(gm_ribbon_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ribbon_controller_test.cpp
  DEPS gm_ribbon gm_xlsim)
