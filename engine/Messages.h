#pragma once
#include <initializer_list>
#include <string>

namespace quorvel {

enum class Msg {
#define MESSAGE(id, text) id,
#include "Messages.def"
#undef MESSAGE
};

const char* MessageText(Msg id);

// The text of `id` with its "%d" replaced by `n`.
std::string MessageText(Msg id, int n);
// The text of `id` with its "%s" replaced by `s`.
std::string MessageText(Msg id, const std::string& s);

// The text of `id` with each "%d" or "%s" replaced, in order, by the next of `values`.
std::string MessageText(Msg id, std::initializer_list<std::string> values);
// `text` with each "%d" or "%s" replaced, in order, by the next of `values` (also for the desktop's texts).
std::string FillHoles(const char* text, std::initializer_list<std::string> values);

}  // namespace quorvel
