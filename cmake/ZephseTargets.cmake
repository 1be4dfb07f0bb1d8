# Helpers that keep every library, test program and benchmark built the same way.

# The .cpp and .h files directly in the given directories.
function(zephse_glob_sources out)
  set(patterns)
  foreach(dir IN LISTS ARGN)
    list(APPEND patterns ${dir}/*.cpp ${dir}/*.h)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# zephse_library(<name> DIR <dir>... [DEPS <targets>...])
# One library per source directory, or per area where its folders use one another: static, or
# shared with BUILD_SHARED_LIBS (the test build, so that its many test and fuzz programs do not
# each carry a copy of the libraries). Its sources are the directories' own files (not their
# subdirectories, which are libraries of their own). Headers are included from src/ as
# "<folder>/<Unit>.h".
function(zephse_library name)
  cmake_parse_arguments(A "" "" "DIR;DEPS" ${ARGN})
  zephse_glob_sources(sources ${A_DIR})
  if(NOT sources)
    # A directory not filled yet still links like a library.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
    return()
  endif()
  add_library(${name} ${sources})
  # No <name>_EXPORTS define: shared and static builds compile the same objects (one compiler cache).
  set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "")
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  if(ZEPHSE_PCH_LIBRARIES)
    # Parsing the standard and run-time library headers again in every source took about half the
    # CPU time of compiling the libraries.
    target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/rtl/RTL.Precompiled.h)
  endif()
endfunction()

# zephse_test_sanitizer_options(<test>...): in the sanitized build the tests, and the programs they
# start (the editor), suppress the leaks of system libraries' own caches (scripts/lsan.supp) also
# when CTest runs without scripts/test.sh: some font packages' configuration makes fontconfig leak
# at every start. Options the caller's LSAN_OPTIONS gives come after these and win.
function(zephse_test_sanitizer_options)
  if(ZEPHSE_SANITIZE)
    set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT_MODIFICATION
      "LSAN_OPTIONS=string_prepend:suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0:")
  endif()
endfunction()

# zephse_test(<name> LABEL <label> DIR <dir>... [DEPS <targets>...] [SHARDS <n>])
# One GoogleTest program per library (its test folders mirror the library's source folders), registered with CTest under <label> as <n> shards
# (ZEPHSE_TEST_SHARDS by default): each shard runs its share of the test cases in one process, so
# start-up is paid per shard, not per case, and the shards keep both cores busy. A failing shard
# prints its failed cases; run the program itself (with --gtest_filter) to look closer.
function(zephse_test name)
  cmake_parse_arguments(A "" "LABEL;SHARDS" "DIR;DEPS" ${ARGN})
  zephse_glob_sources(sources ${A_DIR})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE zephse_test_main ${A_DEPS} GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE ${ZEPHSE_TEST_COMPILE_OPTIONS})
  if(ZEPHSE_PCH)
    target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TestPrecompiled.h)
  endif()
  set(shards ${ZEPHSE_TEST_SHARDS})
  if(A_SHARDS)
    set(shards ${A_SHARDS})
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(test ${name})
    if(shards GREATER 1)
      math(EXPR number "${index} + 1")
      set(test ${name}-${number}of${shards})
    endif()
    add_test(NAME ${test} COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${test} PROPERTIES LABELS ${A_LABEL} TIMEOUT 900
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
    zephse_test_sanitizer_options(${test})
  endforeach()
endfunction()

# zephse_program_linking(<target>): links an executable as zephse is linked, so that what a
# program of the editor's size pays before main is the program's own.
# Position-independent, the program's half a million pointers to itself (class records, property
# tables, vtables) are written by the loader at every start: each of their 1,500 pages copied
# before main, much of the time to main. At a fixed address they are read from the file as they
# are used; the libraries, the stack and the heap are still placed at random. The sanitized and
# fuzzing builds keep the default.
# The C++ run-time goes into the program too: the type records of its classes (7,900 of them) point
# at the run-time's own, which the loader had to look up by name and write, page by page, at every
# start. Linked in, they are bound once, by the linker.
# ICU goes in as well where its static archives are installed: it was the only library that
# loaded the shared run-time, whose symbols and its own the loader looked up at every start (a
# quarter of the start's symbol relocations). The shared libraries after it are named only where
# used, so that its shared copy, which the libraries' link interfaces still name, is not loaded
# beside it.
# The drawing libraries go in too where their static archives are installed: on a virtual machine
# each shared library mapped at start costs some ten page faults of most of a millisecond each.
# Cairo with the two X protocol pieces only it uses, pixman, fontconfig and libdeflate: six
# libraries fewer. FreeType, libpng, zlib, expat and the X client libraries stay shared: HarfBuzz
# and SDL's own libraries load them anyway, and a process must not hold two copies of one. The other
# programs keep the shared ones: the benchmarks' Qt peers load fontconfig themselves.
find_library(ZEPHSE_ICU_I18N_STATIC libicui18n.a)
find_library(ZEPHSE_ICU_UC_STATIC libicuuc.a)
find_library(ZEPHSE_ICU_DATA_STATIC libicudata.a)
set(ZEPHSE_DRAWING_STATIC TRUE)
foreach(name IN ITEMS cairo xcb-shm xcb-render pixman-1 fontconfig deflate)
  string(MAKE_C_IDENTIFIER "ZEPHSE_STATIC_${name}" var)
  find_library(${var} lib${name}.a)
  if(NOT ${var})
    set(ZEPHSE_DRAWING_STATIC FALSE)
  endif()
endforeach()
# Target's link interface: the static archives (then what they need of the shared libraries that
# stay) for a program that sets ZEPHSE_STATIC_DRAWING, the shared libraries for every other.
function(zephse_static_for_programs target)
  get_target_property(shared ${target} INTERFACE_LINK_LIBRARIES)
  set(static ${ARGN})
  set(asked "$<BOOL:$<TARGET_PROPERTY:ZEPHSE_STATIC_DRAWING>>")
  set_property(TARGET ${target} PROPERTY INTERFACE_LINK_LIBRARIES "$<${asked}:${static}>"
    "$<$<NOT:${asked}>:${shared}>")
endfunction()
if(ZEPHSE_DRAWING_STATIC AND NOT ZEPHSE_SANITIZE AND NOT ZEPHSE_FUZZ)
  set(fontconfig ${ZEPHSE_STATIC_fontconfig} PkgConfig::FREETYPE expat)
  zephse_static_for_programs(PkgConfig::CAIRO ${ZEPHSE_STATIC_cairo} ${ZEPHSE_STATIC_xcb_shm}
    ${ZEPHSE_STATIC_xcb_render} ${ZEPHSE_STATIC_pixman_1} ${fontconfig} PNG::PNG X11::Xrender X11::X11 X11::xcb
    ZLIB::ZLIB m)
  zephse_static_for_programs(PkgConfig::PIXMAN ${ZEPHSE_STATIC_pixman_1})
  zephse_static_for_programs(PkgConfig::FONTCONFIG ${fontconfig})
  zephse_static_for_programs(PkgConfig::LIBDEFLATE ${ZEPHSE_STATIC_deflate})
endif()
function(zephse_program_linking target)
  if(NOT ZEPHSE_SANITIZE AND NOT ZEPHSE_FUZZ)
    target_link_options(${target} PRIVATE -no-pie -static-libstdc++)
    set_property(TARGET ${target} PROPERTY ZEPHSE_STATIC_DRAWING ON)
    if(ZEPHSE_ICU_I18N_STATIC AND ZEPHSE_ICU_UC_STATIC AND ZEPHSE_ICU_DATA_STATIC)
      target_link_libraries(${target} PRIVATE rtl ${ZEPHSE_ICU_I18N_STATIC} ${ZEPHSE_ICU_UC_STATIC}
        ${ZEPHSE_ICU_DATA_STATIC} ${CMAKE_DL_LIBS} -Wl,--as-needed)
    endif()
  endif()
endfunction()

# zephse_benchmark(<name> SOURCES <files>... [DEPS <targets>...])
function(zephse_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
endfunction()

# zephse_fuzzer(<name> SOURCES <files>... [DEPS <targets>...] [TESTDATA <folders>...] [LINK_CHECK])
# A fuzz target: <files> define LLVMFuzzerTestOneInput. With ZEPHSE_FUZZ it is a libFuzzer program;
# otherwise (with ZEPHSE_TESTS) the same entry point is linked with a replay main and registered
# with CTest (label fuzz) to run over fuzz/corpus/<name>/ (seeds and the inputs of fixed faults)
# and over the given folders of ../shared/testdata, skipped when that is absent. See
# fuzz/CMakeLists.txt. With ZEPHSE_FUZZ_LINK_CHECK the target marked LINK_CHECK is also linked as a
# libFuzzer program by default; the others' <name>_libfuzzer programs only when named.
function(zephse_fuzzer name)
  cmake_parse_arguments(A "LINK_CHECK" "" "SOURCES;DEPS;TESTDATA" ${ARGN})
  set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  if(NOT EXISTS ${corpus} AND NOT A_TESTDATA)
    message(FATAL_ERROR "fuzz target ${name} has no seed corpus: add files to ${corpus}")
  endif()
  if(NOT ZEPHSE_FUZZ AND NOT ZEPHSE_TESTS)
    return()
  endif()
  set(inputs)
  if(EXISTS ${corpus})
    list(APPEND inputs ${corpus})
  endif()
  foreach(folder IN LISTS A_TESTDATA)
    list(APPEND inputs ${PROJECT_SOURCE_DIR}/../shared/testdata/${folder})
  endforeach()
  if(ZEPHSE_FUZZ_LINK_CHECK AND NOT ZEPHSE_FUZZ)
    # The test build also links each target as a libFuzzer program, from the same objects, so
    # that one compilation checks both. Definitions and include folders given to <name> after
    # this call reach the objects through the generator expressions.
    add_library(${name}_objects OBJECT ${A_SOURCES})
    target_link_libraries(${name}_objects PRIVATE ${A_DEPS})
    target_compile_options(${name}_objects PRIVATE ${ZEPHSE_TEST_COMPILE_OPTIONS})
    target_compile_definitions(${name}_objects PRIVATE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories(${name}_objects PRIVATE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    set_property(GLOBAL APPEND PROPERTY ZEPHSE_FUZZ_OBJECT_TARGETS ${name})
    add_executable(${name} $<TARGET_OBJECTS:${name}_objects>)
    add_executable(${name}_libfuzzer $<TARGET_OBJECTS:${name}_objects>)
    target_link_libraries(${name}_libfuzzer PRIVATE ${A_DEPS} zephse_fuzz_support)
    target_link_options(${name}_libfuzzer PRIVATE -fsanitize=fuzzer)
    # The replay program links the same objects against the same libraries, so one libFuzzer link
    # over the top layer checks what the others would: that libFuzzer's runtime links with ours.
    if(NOT A_LINK_CHECK)
      set_target_properties(${name}_libfuzzer PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  else()
    add_executable(${name} ${A_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS} zephse_fuzz_support)
  if(ZEPHSE_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # The seed folders, for scripts/fuzz.sh.
    list(JOIN inputs "\n" lines)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}.seeds "${lines}\n")
    return()
  endif()
  target_link_libraries(${name} PRIVATE zephse_fuzz_replay)
  add_test(NAME ${name} COMMAND ${name} ${inputs})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300 SKIP_RETURN_CODE 77)
  zephse_test_sanitizer_options(${name})
endfunction()
