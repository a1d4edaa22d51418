#pragma once
#include <initializer_list>
#include <string>

namespace quorvel {

enum class Ui {
#define UI_TEXT(id, text) id,
#include "UiTexts.def"
#undef UI_TEXT
};

const char* UiText(Ui id);
// The text of `id` with each "%d" or "%s" replaced, in order, by the next of `values`.
std::string UiText(Ui id, std::initializer_list<std::string> values);
inline std::string UiText(Ui id, const std::string& s) { return UiText(id, {s}); }
inline std::string UiText(Ui id, int n) { return UiText(id, {std::to_string(n)}); }

}  // namespace quorvel
