#pragma once
#include <initializer_list>
#include <string>

#include "Messages.h"

namespace quorvel {

enum class WebMsg {
#define WEB_TEXT(id, text) id,
#include "WebMessages.def"
#undef WEB_TEXT
};

const char* WebText(WebMsg id);
// The text of `id` with each "%d" or "%s" replaced, in order, by the next of `values`.
inline std::string WebText(WebMsg id, std::initializer_list<std::string> values) {
  return FillHoles(WebText(id), values);
}

}  // namespace quorvel
