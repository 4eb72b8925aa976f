# The areas of the program, one shared library each, from the bottom layer up. An area's code may
# include and call its own area and the areas before it in this list, never one after it:
# scripts/check-layers reads this list to refuse upward includes, and each library links only to
# the one below it, with --no-undefined, so that an upward call does not link either.
set(QM_AREAS
  platform foundation geometry pixel colour picture fonts drawing ui layers image document app
  text vector tools filters formats metadata raw automation plugins browser gallery print
  animation panorama generators shellhandler)

# All .cpp files of an area except its tests (and the program's main).
function(qm_collect_sources area out)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${area}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  list(FILTER sources EXCLUDE REGEX "/app/main\\.cpp$")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# The outside libraries each area uses itself (Debian -dev packages, installed by scripts/setup).
function(qm_add_area_dependencies area target)
  if(area STREQUAL "platform")
    target_link_libraries(${target} PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
    # The window system: screenshots of the headless back end as PNG files; real windows through
    # SDL2.
    find_package(PNG REQUIRED)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
    target_link_libraries(${target} PRIVATE PNG::PNG PkgConfig::SDL2)
  elseif(area STREQUAL "foundation")
    find_package(ZLIB REQUIRED)
    find_package(EXPAT REQUIRED)
    find_package(CURL REQUIRED)
    target_link_libraries(${target} PUBLIC ZLIB::ZLIB PRIVATE EXPAT::EXPAT CURL::libcurl)
  elseif(area STREQUAL "geometry")
    # Boolean operations of polygons: Clipper (polyclipping), 64-bit integer coordinates.
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(POLYCLIPPING REQUIRED IMPORTED_TARGET polyclipping)
    target_link_libraries(${target} PRIVATE PkgConfig::POLYCLIPPING)
  elseif(area STREQUAL "colour")
    # Colour transforms and ICC profile handles: Little CMS 2.
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
    target_link_libraries(${target} PUBLIC PkgConfig::LCMS2)
  elseif(area STREQUAL "picture")
    # The compressed copies of pixel stores: JPEG and PNG.
    find_package(JPEG REQUIRED)
    find_package(PNG REQUIRED)
    target_link_libraries(${target} PRIVATE JPEG::JPEG PNG::PNG)
  elseif(area STREQUAL "fonts")
    # The installed fonts (fontconfig), faces, tables and outlines (FreeType), shaping (HarfBuzz).
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
    pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
    pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
    target_link_libraries(${target} PRIVATE PkgConfig::FONTCONFIG PkgConfig::FREETYPE PkgConfig::HARFBUZZ)
  endif()
endfunction()
