// The console's text, kept apart from its window: each message is appended as
// one block of lines ended by a line break. A text that would outgrow the
// console's space is cleared first, so that the newest messages are never lost.
#pragma once

#include <cstddef>
#include <string>

struct ConsoleLog {
    static constexpr size_t kCapacity = 64 * 1024;

    // Appends message; true when the old text was cleared to make room.
    bool Append(const char* message);
    void Clear() { text.clear(); }
    // What Append adds for message: its lines (a "\r\n" counts as one line
    // break) and a closing line break; an empty message is one empty line.
    static std::string Block(const char* message);

    std::string text;
    // Set by "Hide": messages still collect but no longer show the window.
    int hiddenByUser = 0;
};
