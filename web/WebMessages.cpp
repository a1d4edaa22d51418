#include "WebMessages.h"

namespace quorvel {

namespace {
constexpr const char* Texts[] = {
#define WEB_TEXT(id, text) text,
#include "WebMessages.def"
#undef WEB_TEXT
};
}  // namespace

const char* WebText(WebMsg id) { return Texts[static_cast<int>(id)]; }

}  // namespace quorvel
