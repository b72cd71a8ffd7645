# The add-in put together behind CConnect: connection order, the Excel event sink and the ribbon.
gm_library(gm_connection
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/addin_connection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/excel_event_impl.cpp
  DEPS gm_ribbon gm_window_tracking gm_worksheet gm_search_engine gm_navigation gm_settings)

gm_test(gm_connection_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/addin_connection_test.cpp
  DEPS gm_connection gm_xlsim)
