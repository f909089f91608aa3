# The HTTP client of the web routines.
find_package(CURL REQUIRED)
target_link_libraries(${name} ${scope} CURL::libcurl)
# SHA-256 of downloaded programs (libcrypto).
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} ${scope} OpenSSL::Crypto)
