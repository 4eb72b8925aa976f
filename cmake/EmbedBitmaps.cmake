# Writes a C++ source that holds every bitmap resource of a folder ("<number>.bmp") and the table
# that finds them by number.
#   cmake -DFOLDER=<folder> -DOUTPUT=<source> -P EmbedBitmaps.cmake
file(GLOB files ${FOLDER}/*.bmp)
list(SORT files)
set(arrays "")
set(entries "")
set(count 0)
foreach(path IN LISTS files)
  get_filename_component(name ${path} NAME_WE)
  if(NOT name MATCHES "^[0-9]+$")
    continue()
  endif()
  file(READ ${path} content HEX)
  string(LENGTH "${content}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
  string(APPEND arrays "static const unsigned char bitmap${name}[] = {${bytes}0x00};\n")
  string(APPEND entries "    {${name}, bitmap${name}, ${size}},\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  set(entries "    {0, nullptr, 0},\n")
endif()
file(WRITE ${OUTPUT}.tmp
  "// Generated from ${FOLDER}; do not edit.\n"
  "#include \"picture/core/GSBitmapResources_p.h\"\n"
  "${arrays}"
  "extern const GSBitmapResourceEntry gsEmbeddedBitmaps[];\n"
  "extern const std::size_t gsEmbeddedBitmapCount;\n"
  "const GSBitmapResourceEntry gsEmbeddedBitmaps[] = {\n${entries}};\n"
  "const std::size_t gsEmbeddedBitmapCount = ${count};\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
