// The character names of HTML 4 (the 252 of its DTDs, and &apos;), for the page reader.
#pragma once

#include <optional>
#include <string_view>

namespace web {

// The Unicode code point of a character name ("eacute" -> 0xE9), names told apart by case.
std::optional<char32_t> htmlNamedCharacter(std::string_view name);

}  // namespace web
