# Third-party libraries as imported targets: re2::re2, GTest::gtest, GTest::gmock, GTest::gtest_main,
# benchmark::benchmark and (Windows only) gm::scintilla_headers plus GM_SCILEXER_DLL.
#
# The native build takes them from Debian's packages. The Windows build takes them from the prefix
# that scripts/third-party fills (passed in GM_THIRD_PARTY), built with the same mingw-w64 toolchain.

if(GM_WINDOWS)
  if(NOT GM_THIRD_PARTY OR NOT EXISTS "${GM_THIRD_PARTY}/lib/libre2.a")
    message(FATAL_ERROR "GM_THIRD_PARTY must name the prefix made by scripts/third-party "
                        "(got '${GM_THIRD_PARTY}'); run the build through the Makefile")
  endif()

  function(gm_imported_static name lib)
    add_library(${name} STATIC IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES
      IMPORTED_LOCATION "${GM_THIRD_PARTY}/lib/${lib}"
      INTERFACE_INCLUDE_DIRECTORIES "${GM_THIRD_PARTY}/include")
  endfunction()

  gm_imported_static(re2::re2 libre2.a)
  gm_imported_static(GTest::gtest libgtest.a)
  gm_imported_static(GTest::gmock libgmock.a)
  gm_imported_static(GTest::gtest_main libgtest_main.a)
  set_property(TARGET GTest::gmock PROPERTY INTERFACE_LINK_LIBRARIES GTest::gtest)
  set_property(TARGET GTest::gtest_main PROPERTY INTERFACE_LINK_LIBRARIES GTest::gtest)

  add_library(gm::scintilla_headers INTERFACE IMPORTED GLOBAL)
  set_target_properties(gm::scintilla_headers PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${GM_THIRD_PARTY}/include/scintilla")
  set(GM_SCILEXER_DLL "${GM_THIRD_PARTY}/bin/SciLexer.dll" CACHE FILEPATH "" FORCE)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(GM_RE2 REQUIRED IMPORTED_TARGET re2)
  add_library(re2::re2 ALIAS PkgConfig::GM_RE2)
  if(GM_BUILD_TESTS)
    find_package(GTest REQUIRED)
  endif()
  if(GM_BUILD_BENCH)
    find_package(benchmark REQUIRED)
  endif()
endif()
