// The fixed values of the ZIP format (PKWARE's APPNOTE) that the Windows reader and writer share:
// the signatures that open each record, the general-purpose flags and the methods we use.
#pragma once

#include <cstdint>

namespace os::zip {

inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
inline constexpr std::uint32_t kDataDescriptorSignature = 0x08074B50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
inline constexpr std::uint32_t kEndRecordSignature = 0x06054B50;

inline constexpr std::uint16_t kFlagEncrypted = 0x0001;       // the traditional encryption
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;  // CRC and sizes follow the data
inline constexpr std::uint16_t kFlagUtf8Name = 0x0800;        // the name is UTF-8

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;

}  // namespace os::zip
