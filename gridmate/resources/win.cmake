# Windows build of Gridmate.dll's own resources: the type library and header from gridmate.idl
# (widl), and the ribbon document as UTF-16 text. Included by gridmate/CMakeLists.txt.
#
# Gives:
#   gm_idl               static library: the IIDs and CLSIDs of gridmate.idl, and the include
#                        folder of the generated header "gridmate/resources/gridmate_idl.h"
#   GM_GRIDMATE_RC       the resource script to compile into Gridmate.dll
#   GM_GRIDMATE_RC_DEPS  the generated files that script embeds

find_program(GM_WIDL NAMES ${GM_MINGW_PREFIX}-widl x86_64-w64-mingw32-widl REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Debian's mingw-w64 headers carry no .idl files; libwine-dev has oaidl.idl and ocidl.idl, and
# Wine's own Windows libraries folder has stdole2.tlb for importlib.
find_path(GM_WINE_IDL_DIR oaidl.idl PATHS /usr/include/wine/wine/windows /usr/include/wine/windows
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(GM_WINE_TLB_DIR stdole2.tlb
          PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

set(gm_res_src "${CMAKE_CURRENT_LIST_DIR}")
set(gm_res_out "${CMAKE_BINARY_DIR}/generated/gridmate/resources")
set(gm_idl "${gm_res_src}/gridmate.idl")
file(MAKE_DIRECTORY "${gm_res_out}")

set(gm_widl ${GM_WIDL} -m64 -I${GM_WINE_IDL_DIR} -L${GM_WINE_TLB_DIR})
add_custom_command(
  OUTPUT "${gm_res_out}/gridmate.tlb" "${gm_res_out}/gridmate_idl.h" "${gm_res_out}/gridmate_idl_i.c"
  COMMAND ${gm_widl} -t -o "${gm_res_out}/gridmate.tlb" "${gm_idl}"
  COMMAND ${gm_widl} -h -H "${gm_res_out}/gridmate_idl.h" -o "${gm_res_out}/gridmate_idl.h" "${gm_idl}"
  COMMAND ${gm_widl} -u -o "${gm_res_out}/gridmate_idl_i.c" "${gm_idl}"
  DEPENDS "${gm_idl}"
  COMMENT "Compiling gridmate.idl"
  VERBATIM)

add_custom_command(
  OUTPUT "${gm_res_out}/customui.utf16.xml"
  COMMAND Python3::Interpreter "${GM_ROOT}/scripts/utf8-to-utf16le-bom"
          "${gm_res_src}/customui.xml" "${gm_res_out}/customui.utf16.xml"
  DEPENDS "${gm_res_src}/customui.xml" "${GM_ROOT}/scripts/utf8-to-utf16le-bom"
  COMMENT "Converting the ribbon document to UTF-16"
  VERBATIM)

add_custom_target(gm_idl_files DEPENDS "${gm_res_out}/gridmate_idl.h" "${gm_res_out}/gridmate.tlb")

add_library(gm_idl STATIC "${gm_res_out}/gridmate_idl_i.c")
add_dependencies(gm_idl gm_idl_files)
# Generated code: its warnings are not ours to fix.
target_include_directories(gm_idl SYSTEM PUBLIC "${CMAKE_BINARY_DIR}/generated")
target_link_libraries(gm_idl PUBLIC ole32 oleaut32 uuid)

# The ribbon's icons: each icons/<id>.svg is drawn at 16, 32 and 48 pixels and packed into
# <id>.ico, embedded as ICON resource <id>. icons.rc lists them for gridmate.rc.
find_program(GM_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GM_ICOTOOL icotool REQUIRED)
file(GLOB gm_icon_sources CONFIGURE_DEPENDS "${gm_res_src}/icons/*.svg")
set(gm_icon_files)
set(gm_icons_rc "// Generated from the SVG files in gridmate/resources/icons.\n")
foreach(svg IN LISTS gm_icon_sources)
  get_filename_component(id "${svg}" NAME_WE)
  set(ico "${gm_res_out}/icons/${id}.ico")
  set(pngs)
  set(draw)
  foreach(size 16 32 48)
    set(png "${gm_res_out}/icons/${id}-${size}.png")
    list(APPEND pngs "${png}")
    list(APPEND draw COMMAND ${GM_RSVG_CONVERT} -w ${size} -h ${size} -o "${png}" "${svg}")
  endforeach()
  add_custom_command(
    OUTPUT "${ico}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${gm_res_out}/icons"
    ${draw}
    COMMAND ${GM_ICOTOOL} -c -o "${ico}" ${pngs}
    DEPENDS "${svg}"
    COMMENT "Drawing icon ${id}"
    VERBATIM)
  list(APPEND gm_icon_files "${ico}")
  string(APPEND gm_icons_rc "${id} ICON \"icons/${id}.ico\"\n")
endforeach()
file(CONFIGURE OUTPUT "${gm_res_out}/icons.rc" CONTENT "${gm_icons_rc}")

set(GM_GRIDMATE_RC "${gm_res_src}/gridmate.rc")
set(GM_GRIDMATE_RC_DEPS "${gm_res_out}/gridmate.tlb" "${gm_res_out}/customui.utf16.xml"
                        "${gm_res_out}/icons.rc" ${gm_icon_files})
set(GM_GRIDMATE_RC_INCLUDE "${gm_res_out}")
