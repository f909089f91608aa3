# The routines read XML through platform/os and the customs-rates page with html_page.cpp; on
# Linux libxml2's HTML parser is linked only for html_page_libxml2_test.cpp, which compares the
# page reader's rows with it. JSON is nlohmann-json's (header-only; on Windows its folder of its
# own, see the top CMakeLists.txt).
if(WIN32)
  target_include_directories(${name} SYSTEM ${scope} ${AMPLIAR_JSON_INCLUDE})
else()
  find_package(LibXml2 REQUIRED)
  target_link_libraries(${name} ${scope} LibXml2::LibXml2)
endif()
