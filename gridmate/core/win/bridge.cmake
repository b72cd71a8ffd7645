# The IDispatch bridge of the automation interface: Windows only.
if(GM_WINDOWS)
  gm_library(gm_dispatch_bridge
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dispatch_bridge.cpp
    DEPS gm_automation ole32 oleaut32 uuid)

  gm_test(gm_dispatch_bridge_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dispatch_bridge_test.cpp
    DEPS gm_dispatch_bridge
    WIN_ONLY)
endif()
