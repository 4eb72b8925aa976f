# Compiler cache, linker and the flags of the build types (Release, Check and Tsan).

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
# The libraries' functions call each other constantly: let the compiler bind and inline those calls
# instead of going through the symbol table.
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
elseif(CMAKE_BUILD_TYPE STREQUAL "Tsan")
  # ThreadSanitizer build for the tests that run work on several threads (scripts/test-threads).
  set(QM_SANITIZE -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(-O1 -g ${QM_SANITIZE})
  add_link_options(${QM_SANITIZE})
  add_compile_definitions(QM_CHECKED=1)
elseif(NOT CMAKE_BUILD_TYPE OR CMAKE_BUILD_TYPE STREQUAL "Release")
  # Optimised build (also when no type is given): every file at -O3. The level is set in the build
  # type's flags and nowhere else, since a later -O option on the command line would override it.
  set(CMAKE_BUILD_TYPE Release)
  set(CMAKE_C_FLAGS_RELEASE "-O3 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELEASE "-O3 -DNDEBUG")
endif()

# The libraries link with --no-undefined (cmake/Areas.cmake), so that a call into a higher layer
# fails to link. In the check build they take the sanitizer runtime as a shared library of their
# own instead of expecting the program to carry it; programs find it through their run path.
# ThreadSanitizer's shared runtime does not start with clang 14, so the thread-checking build links
# it into the programs and its libraries leave the runtime's symbols open (QM_ALLOW_UNDEFINED); the
# other two builds check the layering at link time.
set(QM_ALLOW_UNDEFINED OFF)
if(CMAKE_BUILD_TYPE STREQUAL "Tsan")
  set(QM_ALLOW_UNDEFINED ON)
endif()
if(CMAKE_BUILD_TYPE STREQUAL "Check" AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_link_options(-shared-libsan)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
                  OUTPUT_VARIABLE QM_SANITIZER_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(QM_SANITIZER_RUNTIME_DIR ${QM_SANITIZER_RUNTIME} DIRECTORY)
  add_link_options(-Wl,-rpath,${QM_SANITIZER_RUNTIME_DIR})
endif()

# Pixel kernels: files named *_kernels.cpp hold the plain kernels, *_avx2.cpp files their AVX2
# variants (chosen at run time by CPU detection), compiled for AVX2 and FMA in every build. Both
# take the optimisation level of the build; neither contracts a * b + c into fused multiply-adds,
# so that every variant rounds exactly as the scalar reference does; neither sets errno from the
# maths functions nor keeps floating-point comparisons from being made on every lane at once, so
# that loops with square roots and choices vectorise (the values are the same).
function(qm_set_kernel_source_flags sources)
  foreach(src IN LISTS sources)
    if(src MATCHES "_kernels\\.cpp$" OR src MATCHES "_avx2\\.cpp$")
      set(flags -ffp-contract=off -fno-math-errno -fno-trapping-math)
      if(src MATCHES "_avx2\\.cpp$")
        list(APPEND flags -mavx2 -mfma)
      endif()
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "${flags}")
    endif()
  endforeach()
endfunction()
