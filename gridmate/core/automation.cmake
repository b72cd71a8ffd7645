# The automation interface: Variant, dispatch objects, Excel's DISPIDs, the progress sink.
gm_library(gm_automation
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/variant.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dispatch_object.cpp)

gm_test(gm_automation_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/variant_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dispatch_object_test.cpp
  DEPS gm_automation)
