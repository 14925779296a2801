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
// the close succeeded. The temporary file is removed on every failure.
ReplaceResult ReplaceFile(const std::string& path, const std::function<bool(const char* temporaryPath)>& write);

}  // namespace platform
