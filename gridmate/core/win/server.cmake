# The in-process server: the add-in object CConnect, the class object, the module's lock count and
# the registration. Gridmate.dll (gridmate/CMakeLists.txt) links it with its resources; gm_idl,
# the code generated from gridmate.idl, is declared there too.
if(GM_WINDOWS)
  gm_library(gm_server
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/class_factory.cpp
      ${CMAKE_CURRENT_LIST_DIR}/connect.cpp
      ${CMAKE_CURRENT_LIST_DIR}/gridmate_module.cpp
      ${CMAKE_CURRENT_LIST_DIR}/server_registration.cpp
      ${CMAKE_CURRENT_LIST_DIR}/type_info_dispatch.cpp
    DEPS gm_idl gm_dispatch_bridge gm_automation ole32 oleaut32 uuid advapi32)
endif()
