# The HTTP client of the web routines.
find_package(CURL REQUIRED)
target_link_libraries(${name} ${scope} CURL::libcurl)
# The ZIP writer (minizip on zlib).
find_package(PkgConfig REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
target_link_libraries(${name} ${scope} PkgConfig::MINIZIP)
