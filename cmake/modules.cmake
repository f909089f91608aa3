# One static library per folder: every *.cpp but the *_test.cpp files beside them.
# The tests of a folder build into one GoogleTest executable registered with CTest,
# so adding a source or a test file never needs a CMake edit.
set(AMPLIAR_WARNINGS -Wall -Wextra)

function(ampliar_module name dir)
  set(AMPLIAR_MODULE_DIR_${name} ${dir} CACHE INTERNAL "")
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  # One interface per facility, an implementation per system: foo_posix.cpp or foo_win32.cpp.
  if(WIN32)
    list(FILTER all_sources EXCLUDE REGEX "_posix(_test)?\\.cpp$")
  else()
    list(FILTER all_sources EXCLUDE REGEX "_win32(_test)?\\.cpp$")
  endif()
  # Facilities this system's build leaves out (named, with the reason, in cmake/windows.cmake).
  foreach(left_out ${AMPLIAR_LEFT_OUT_SOURCES})
    list(FILTER all_sources EXCLUDE REGEX "/${dir}/${left_out}$")
  endforeach()
  set(sources ${all_sources})
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  set(tests ${all_sources})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  # Tests that cannot run on this system (named, each with its reason, in AMPLIAR_SKIPPED_TESTS).
  foreach(skipped ${AMPLIAR_SKIPPED_TESTS})
    list(FILTER tests EXCLUDE REGEX "/${dir}/${skipped}$")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${CMAKE_SOURCE_DIR})
  if(sources)
    target_compile_options(${name} PRIVATE ${AMPLIAR_WARNINGS})
  endif()
  if(ARGN)
    target_link_libraries(${name} ${scope} ${ARGN})
  endif()
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/module.cmake)
    include(${CMAKE_SOURCE_DIR}/${dir}/module.cmake)
  endif()
  ampliar_check_includes(${name} ${dir} "${sources}" ${ARGN})
  if(tests)
    # The test executables are made once every module exists (ampliar_add_module_tests).
    set_property(GLOBAL APPEND PROPERTY AMPLIAR_TESTED_MODULES ${name})
    set_property(GLOBAL PROPERTY AMPLIAR_TESTS_${name} ${tests})
    set_property(GLOBAL PROPERTY AMPLIAR_DEPS_${name} ${ARGN})
  endif()
endfunction()

# Links every object of the given module libraries into `target`, even those nothing names:
# routines register themselves by name at start-up. The archives come first on the link line
# inside --whole-archive; their usual later mentions then add nothing twice.
function(ampliar_link_whole target)
  set(files)
  foreach(t ${ARGN})
    get_target_property(kind ${t} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
      list(APPEND files $<TARGET_FILE:${t}>)
      add_dependencies(${target} ${t})
    endif()
  endforeach()
  target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${files} "LINKER:--no-whole-archive")
  target_link_libraries(${target} PRIVATE ${ARGN})
endfunction()

# One GoogleTest executable per module with tests, registered with CTest.
function(ampliar_add_module_tests)
  get_property(modules GLOBAL PROPERTY AMPLIAR_TESTED_MODULES)
  foreach(name ${modules})
    get_property(tests GLOBAL PROPERTY AMPLIAR_TESTS_${name})
    get_property(deps GLOBAL PROPERTY AMPLIAR_DEPS_${name})
    add_executable(${name}_tests ${tests})
    target_compile_options(${name}_tests PRIVATE ${AMPLIAR_WARNINGS})
    # Whole-archive so the routines a test calls by name are registered; a library module's
    # tests get the whole library, as every program does.
    if(name MATCHES "^lib_")
      ampliar_link_whole(${name}_tests ${AMPLIAR_LIB_MODULES} ${AMPLIAR_PLATFORM_MODULES})
    else()
      ampliar_link_whole(${name}_tests ${name} ${deps})
    endif()
    target_link_libraries(${name}_tests PRIVATE ampliar_test_main ampliar_testsupport GTest::gmock)
    if(WIN32)
      # The Windows test programs run under Wine, never under a debugger: linked without their
      # debug information they are a twentieth of the size and link four times faster.
      target_link_options(${name}_tests PRIVATE "LINKER:--strip-debug")
    endif()
    ampliar_register_tests(${name}_tests)
  endforeach()
endfunction()

# Registers a test executable with CTest: case by case on the build machine; as one run under
# Wine for the Windows build (listing the cases would start Wine for every executable at
# build time), with the cases that cannot run there left out by name (AMPLIAR_SKIPPED_CASES).
function(ampliar_register_tests target)
  if(CMAKE_CROSSCOMPILING AND WIN32)
    set(filter "*")
    if(AMPLIAR_SKIPPED_CASES)
      string(REPLACE ";" ":" skipped "${AMPLIAR_SKIPPED_CASES}")
      set(filter "*:-${skipped}")
    endif()
    add_test(NAME ${target} COMMAND ${target} --gtest_filter=${filter} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "AMPLIAR_BUILD=${CMAKE_BINARY_DIR};WINEDEBUG=-all")
  else()
    gtest_discover_tests(${target}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES ENVIRONMENT "AMPLIAR_BUILD=${CMAKE_BINARY_DIR}"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# A library folder: lib/<folder> as module lib_<folder>, on the whole platform and on the
# library folders named (each must already be declared). Every program links the whole library.
macro(ampliar_lib_module folder)
  set(_deps)
  foreach(d ${ARGN})
    list(APPEND _deps lib_${d})
  endforeach()
  ampliar_module(lib_${folder} lib/${folder} ${_deps} ${AMPLIAR_PLATFORM_MODULES})
  list(APPEND AMPLIAR_LIB_MODULES lib_${folder})
endmacro()

# The folders a module's sources may include from: its own, and those of the modules it
# depends on, directly or through them.
function(ampliar_allowed_dirs out name)
  set(dirs ${AMPLIAR_MODULE_DIR_${name}})
  get_property(deps GLOBAL PROPERTY AMPLIAR_LINKED_${name})
  foreach(d ${deps})
    ampliar_allowed_dirs(sub ${d})
    list(APPEND dirs ${sub})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# Checks, at every build of the module, that its non-test sources include project headers only
# from the allowed folders: a wrong include fails the build instead of going unnoticed.
function(ampliar_check_includes name dir sources)
  set(modules)
  foreach(d ${ARGN})
    if(TARGET ${d} AND DEFINED AMPLIAR_MODULE_DIR_${d})
      list(APPEND modules ${d})
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY AMPLIAR_LINKED_${name} ${modules})
  ampliar_allowed_dirs(allowed ${name})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  list(FILTER headers EXCLUDE REGEX "(_test_support|_for_tests)\\.h$")
  set(checked ${sources} ${headers})
  if(NOT checked)
    return()
  endif()
  set(stamp ${CMAKE_BINARY_DIR}/include_checks/${name}.ok)
  string(REPLACE ";" "," allowed_list "${allowed}")
  string(REPLACE ";" "," file_list "${checked}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DMODULE=${name} -DALLOWED=${allowed_list} -DFILES=${file_list}
            -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${checked} ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking the includes of ${name}" VERBATIM)
  add_custom_target(${name}_includes DEPENDS ${stamp})
  add_dependencies(${name} ${name}_includes)
endfunction()
