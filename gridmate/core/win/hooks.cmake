# The Win32 side of window tracking: window system, UI timer and the thread and WinEvent hooks.
if(GM_WINDOWS)
  gm_library(gm_window_hooks
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_hooks.cpp
    DEPS gm_connection user32)
endif()
