# Compiler cache, linker and the flags of the two build types (Release and Check).

find_program(QM_CCACHE ccache)
if(QM_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${QM_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QM_CCACHE})
endif()

find_program(QM_MOLD mold)
if(QM_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

add_compile_options(-Wall -Wextra)
# quillmere_core is a shared library whose functions call each other constantly: let the compiler
# bind and inline those calls instead of going through the symbol table.
add_compile_options(-fno-semantic-interposition)

if(CMAKE_BUILD_TYPE STREQUAL "Check")
  # Sanitized build for the tests and fuzz targets; the library carries coverage instrumentation
  # so that the fuzz targets that link it can be guided by it.
  set(QM_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(-O1 -g ${QM_SANITIZE})
  add_link_options(${QM_SANITIZE})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
  add_compile_definitions(QM_CHECKED=1)
elseif(NOT CMAKE_BUILD_TYPE OR CMAKE_BUILD_TYPE STREQUAL "Release")
  add_compile_options(-O2)
  add_compile_definitions(NDEBUG)
endif()
