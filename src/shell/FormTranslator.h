// Texts of a form in the active language, by the rule forms attach with:
// in a language above English a missing text shows its English one, and a
// key no table knows shows the form's own (French) text.
#pragma once

#include <string>
#include <string_view>

std::string FormText(std::string_view form, std::string_view key, std::string_view formText = {});
