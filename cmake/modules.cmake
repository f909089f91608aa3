# One static library per folder: every *.cpp but the *_test.cpp files beside them.
# The tests of a folder build into one GoogleTest executable registered with CTest,
# so adding a source or a test file never needs a CMake edit.
set(AMPLIAR_WARNINGS -Wall -Wextra)

function(ampliar_module name dir)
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
