# The HTTP client of the web routines.
find_package(CURL REQUIRED)
target_link_libraries(${name} ${scope} CURL::libcurl)
# The digest of a program fetched from the web.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} ${scope} OpenSSL::Crypto)
