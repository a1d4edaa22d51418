/*
 * Turns each Ui identifier into its text: UiTexts.def expands here in the enum's order, so an
 * identifier's value is its index.
 */
#include "UiTexts.h"

#include "Messages.h"

namespace quorvel {

namespace {
constexpr const char* Texts[] = {
#define UI_TEXT(id, text) text,
#include "UiTexts.def"
#undef UI_TEXT
};
}  // namespace

// No bounds check is made, so the id must be one of the enum's own values.
const char* UiText(Ui id) { return Texts[static_cast<int>(id)]; }

std::string UiText(Ui id, std::initializer_list<std::string> values) { return FillHoles(UiText(id), values); }

}  // namespace quorvel
