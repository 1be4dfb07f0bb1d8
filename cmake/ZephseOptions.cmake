# Compiler settings shared by every target.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  if(ZEPHSE_PCH)
    # ccache caches compilations that use a precompiled header only when told to.
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros
      ${CCACHE_PROGRAM})
  endif()
endif()
if(ZEPHSE_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fpch-preprocess)
endif()

if(ZEPHSE_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Our String is std::u16string; GCC's -Wrestrict gives false positives on its inlined copies.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-restrict -Wno-stringop-overflow)
endif()
# A method reintroduced with other parameters hides the base's overloads on purpose (the class
# library's idiom, e.g. a form's Changed(Byte) beside the control's Changed()); GCC's -Wall does not
# warn about it either.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-Wno-overloaded-virtual)
endif()

if(ZEPHSE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(ZEPHSE_FUZZ_LINK_CHECK AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ZEPHSE_FUZZ_LINK_CHECK needs clang: configure with CC=clang CXX=clang++")
endif()
if(ZEPHSE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZEPHSE_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  # Undefined behaviour stops the target like any other finding, as in the sanitized tests.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Checksums that guard parsing are not checked, as libFuzzer's convention has it.
  add_compile_definitions(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
endif()

# Backtraces in exception messages need the symbols of the executable.
add_link_options(-rdynamic)

# lld links the sanitized programs in a fraction of the time of the default linker (scripts/setup.sh
# --fuzz installs it with clang).
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  find_program(ZEPHSE_LLD NAMES ld.lld ld.lld-14)
  if(ZEPHSE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# The program's half a million pointers to itself (class records, property tables, vtables) are
# moved by the loader at every start; packed, their list is a few kilobytes instead of 13 MB read
# and walked before main. A linker that does not know the option (lld 14 only warns) keeps the
# plain list.
include(CheckLinkerFlag)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND ZEPHSE_LLD)
  set(CMAKE_REQUIRED_FLAGS -fuse-ld=lld)
endif()
check_linker_flag(CXX "LINKER:--fatal-warnings,-z,pack-relative-relocs" ZEPHSE_LINKER_PACKS_RELATIVE)
unset(CMAKE_REQUIRED_FLAGS)
if(ZEPHSE_LINKER_PACKS_RELATIVE)
  add_link_options("LINKER:-z,pack-relative-relocs")
endif()
