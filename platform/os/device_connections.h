// Network connections of local devices ("LPT1", "LPT2:", "F:") to remote names
// ("\\computer\share"): what Windows keeps with WNetAddConnection/WNetCancelConnection.
// This host has no drive letters or printer ports to redirect, so the connections are kept
// for the life of the process: a connected printer port sends its print jobs to the spooler
// queue named after the share (see spoolPrintJob), and remoteDeviceName() reports it. A
// device never connected is local ("" remote name).
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/status.h"

namespace os {

// The Windows code for a remote name that is not of the form \\computer\share.
inline constexpr int kBadNetName = 67;

// Connects `device` (case and a trailing ":" ignored) to `remoteName`. Fails (os code 67)
// unless the remote name is "\\computer\share" with both parts present.
rt::Status connectDevice(std::string_view device, std::string_view remoteName);
// Cancels the device's connection; a device without one is not an error.
rt::Status cancelDeviceConnection(std::string_view device);
// The share part of the device's remote name ("EPSON" of "\\CAIXA01\EPSON"); "" when local.
std::string connectedShare(std::string_view device);

}  // namespace os
