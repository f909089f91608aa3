if(WIN32)
  # Windows: what kernel32 gives needs no library; the user and computer names come from
  # advapi32, the clipboard from user32, the table cipher and file digests from bcrypt, print
  # jobs from winspool, the opener and the known folders from shell32, ole32 and uuid (mapi32,
  # for the mail hand-off, and xmllite, for the XML reader, are loaded from the system folder
  # when they are used; mingw-w64 ships no import library of xmllite), the HTTP client from
  # winhttp. The ZIP reader and writer inflate and deflate with zlib (libz-mingw-w64-dev, linked
  # statically as the whole program is).
  target_link_libraries(${name} ${scope} advapi32 user32 bcrypt winspool shell32 ole32 uuid winhttp z)
  return()
endif()
# The HTTP client of the web routines.
find_package(CURL REQUIRED)
target_link_libraries(${name} ${scope} CURL::libcurl)
# The ZIP writer (traditional ZIP password encryption included).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(${name} ${scope} PkgConfig::LIBZIP)
# The XML reader (xml_parser_posix.cpp): spreadsheet parts and XMLTOHASH's documents.
find_package(LibXml2 REQUIRED)
target_link_libraries(${name} ${scope} LibXml2::LibXml2)
# SHA-256 of downloaded programs and the table encryption's cipher, cipher_posix.cpp (libcrypto).
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} ${scope} OpenSSL::Crypto)
