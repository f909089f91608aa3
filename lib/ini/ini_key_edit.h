// INIEDIT (module HBCFGCRV): changes one key of a settings file in a small form (rows 10 to 14):
// the key ("Chave:", 58 characters, fixed when the caller names it), the value it had
// ("Antes:") and the new value ("Valor:", 120 characters or more, scrolling in 69 columns).
// Reads with READMEMO and stores with PUTMEMO, without the per-user prefix.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ini {

// `file` "" or not existing: CASCINI. `key` none: asked for.
void editIniKey(std::string_view file, std::optional<std::string> key = std::nullopt);

}  // namespace ini
