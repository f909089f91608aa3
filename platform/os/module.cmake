# The HTTP client of the web routines.
find_package(CURL REQUIRED)
target_link_libraries(${name} ${scope} CURL::libcurl)
