/*
 * Builds the console text one block at a time and clears it when needed.
 */
#include "app/ConsoleLog.h"

std::string ConsoleLog::Block(const char* message) {
    std::string block;
    for (const char* p = message ? message : ""; *p; ++p) {
        if (p[0] == '\r' && p[1] == '\n') continue;
        block += *p;
    }
    block += '\n';
    return block;
}

bool ConsoleLog::Append(const char* message) {
    const std::string block = Block(message);
    // An empty text is never cleared, so an oversized block is still appended whole.
    const bool cleared = !text.empty() && text.size() + block.size() > kCapacity;
    if (cleared) Clear();
    text += block;
    return cleared;
}
