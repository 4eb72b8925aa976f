# The source areas of quillmere_core, in subsystem order (platform/ is its own library).
set(QM_AREAS
  foundation geometry pixel colour picture fonts drawing ui layers image document app text vector tools
  filters formats metadata raw automation plugins browser gallery print animation panorama
  generators shellhandler)

# All .cpp files of an area except its tests.
function(qm_collect_sources area out)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${area}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Outside libraries of quillmere_core (Debian -dev packages, installed by scripts/setup).
function(qm_add_core_dependencies target)
  find_package(ZLIB REQUIRED)
  target_link_libraries(${target} PUBLIC ZLIB::ZLIB)
  find_package(EXPAT REQUIRED)
  target_link_libraries(${target} PUBLIC EXPAT::EXPAT)
  find_package(CURL REQUIRED)
  target_link_libraries(${target} PRIVATE CURL::libcurl)
  # The compressed copies of pixel stores: JPEG and PNG.
  find_package(JPEG REQUIRED)
  target_link_libraries(${target} PRIVATE JPEG::JPEG)
  find_package(PNG REQUIRED)
  target_link_libraries(${target} PRIVATE PNG::PNG)
  # Colour transforms and ICC profile handles: Little CMS 2.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
  target_link_libraries(${target} PUBLIC PkgConfig::LCMS2)
endfunction()
