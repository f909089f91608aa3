// SHOWGET and IGUALOUCONTIDO: showing again the input fields whose variables a routine has
// just changed, picked by name or by a contained-text pattern.
#pragma once

#include <string>
#include <vector>

namespace widgets {

// IGUALOUCONTIDO: a pattern without "*" equals the name; with "*", its text without the "*"
// is contained in the name. Both compared trimmed and in upper case.
bool nameMatches(const std::string& pattern, const std::string& name);

// SHOWGET: redisplays the fields of the active form whose variable names match one of the
// patterns (each field with its picture). True.
bool showFields(const std::vector<std::string>& patterns);

}  // namespace widgets
