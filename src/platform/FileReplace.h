// Replacing a file a person owns with new contents, so that a failed write
// never costs the old file: the new text goes to a temporary file of a unique
// name in the target's folder, is synced, takes the target's permissions and
// only then replaces the target. A symbolic link is written through to the
// file it names; a read-only target is refused.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class ReplaceResult {
    kWritten,   // the target now holds the new contents
    kReadOnly,  // the target exists and may not be written; nothing was touched
    kFailed,    // a write, the sync or the replacement failed; the target is as it was
};

// Calls write with the path of the temporary file (created empty, to be opened
// and written by the caller); write answers whether every write, the flush and
// the close succeeded. The temporary file is removed on every failure. `error`,
// when given, receives the system's error number of the step that failed (0
// when it is not known, as for a writer that gave up by itself).
ReplaceResult ReplaceFile(const std::string& path, const std::function<bool(const char* temporaryPath)>& write,
                          int* error = nullptr);
// Why a replacement failed, for a person: "the file is read-only" or the
// system's text for the error number.
std::string ReplaceFailureReason(ReplaceResult result, int error);

// Makes a write past the process's file-size limit (ulimit -f) fail with an
// error, which the writer reports as for a full disk, instead of the signal
// ending the program with the cut-off file left behind. Called at start.
void IgnoreFileSizeSignal();

}  // namespace platform
