# One static library per folder: every *.cpp but the *_test.cpp files beside them.
# The tests of a folder build into one GoogleTest executable registered with CTest,
# so adding a source or a test file never needs a CMake edit.
set(AMPLIAR_WARNINGS -Wall -Wextra)

function(ampliar_module name dir)
  set(AMPLIAR_MODULE_DIR_${name} ${dir} CACHE INTERNAL "")
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  set(sources ${all_sources})
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  set(tests ${all_sources})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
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
    target_link_libraries(${name}_tests PRIVATE ampliar_testsupport GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${name}_tests
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES ENVIRONMENT "AMPLIAR_BUILD=${CMAKE_BINARY_DIR}"
      DISCOVERY_TIMEOUT 60)
  endforeach()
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
