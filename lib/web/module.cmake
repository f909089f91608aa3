# The HTML parse of the customs-rates page (customs_rates.cpp); the XML documents are read
# through the platform's reader (platform/os/xml_reader.h).
find_package(LibXml2 REQUIRED)
target_link_libraries(${name} ${scope} LibXml2::LibXml2)
