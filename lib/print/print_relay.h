// PRTRELAY: the print-relay program that prints pages on the system's printers. It is fetched
// from the maker's address for it (the installation setting URL_PRTRELAY) and may run only
// while its SHA-256 digest is the one configured beside that address (SHA256_PRTRELAY, in
// lower- or upper-case hexadecimal). Both settings are read from READMEMO's default file.
#pragma once

#include <string>

namespace lprint {

inline constexpr const char* kRelayAddressSetting = "URL_PRTRELAY";
inline constexpr const char* kRelayDigestSetting = "SHA256_PRTRELAY";

// The relay's file in the current folder ("PRTRELAY.EXE" as the folder holds it).
std::string relayProgramFile();

// The relay is in the current folder and its digest matches the configured one.
bool relayVerified();

// PRTRELAY: when the relay is missing (or not the one configured), offers to fetch it; a
// fetched file that fails the check is deleted. True when a verified relay is present.
bool relayPresent();

}  // namespace lprint
