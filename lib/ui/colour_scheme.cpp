/*
 * Reads the dialogs' colour entries and presentation flags from run-time variables, turns message
 * values into text, and passes the network name through from the settings layer.
 */
#include "lib/ui/colour_scheme.h"

#include "lib/config/settings_file.h"
#include "lib/text/value_text.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"

namespace ui::detail {

std::optional<std::string> schemeColour(std::string_view name) {
  auto entry = rt::variables().getIf(name, 'C');
  if (!entry || rt::alltrim(entry->text()).empty()) return std::nullopt;
  return entry->text();
}

// A missing or non-logical LCONFCOR is set to false here, so the scheme stays off and later reads
// find a logical.
bool colourSchemeOn() {
  if (auto on = rt::variables().getIf("LCONFCOR", 'L')) return on->logical();
  rt::variables().set("LCONFCOR", false);
  return false;
}

bool flagOn(std::string_view name) {
  auto flag = rt::variables().getIf(name, 'L');
  return flag && flag->logical();
}

std::string messageText(const rt::Value& message, std::string_view separator) {
  text::ValueTextOptions options;
  options.separator = std::string(separator);
  return text::valueToText(message, options);
}

std::string networkName() { return cfg::nomeRede(); }

}  // namespace ui::detail
