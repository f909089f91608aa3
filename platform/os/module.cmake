# The HTTP client of the web routines.
find_package(CURL REQUIRED)
target_link_libraries(${name} ${scope} CURL::libcurl)
# The ZIP writer (traditional ZIP password encryption included).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(${name} ${scope} PkgConfig::LIBZIP)
# SHA-256 of downloaded programs (libcrypto).
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} ${scope} OpenSSL::Crypto)
