#include "Engine.h"

namespace quorvel {

bool TEngine::WriteCell(Cell c) { (void)c; return false; }
bool TEngine::WriteAt(int32_t address) { (void)address; return false; }
void TEngine::PutToken(OutputToken token, int lineEnds, bool flush) { (void)token; (void)lineEnds; (void)flush; }
void TEngine::FlushTokens() {}
void TEngine::WriteText(int lineEnds, const std::string& text) { (void)lineEnds; (void)text; }

}  // namespace quorvel
