# Table encryption uses libcrypto (PBKDF2 and AES).
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} ${scope} OpenSSL::Crypto)
