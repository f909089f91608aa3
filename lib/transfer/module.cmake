# The XML reader of the spreadsheet import.
find_package(LibXml2 REQUIRED)
target_link_libraries(${name} ${scope} LibXml2::LibXml2)
