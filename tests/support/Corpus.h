// The optional conformance corpus: worlds written elsewhere, kept outside the
// repository. Its folder is the environment variable TOVEL_WORLDS_DIR when that
// is set (empty: no corpus), else the build's setting of the same name. Tests
// that sweep it look it up when they run, never while tests are listed, and
// skip with one line when it is absent:
//
//     const auto corpus = testsupport::WorldsCorpus();
//     if (!corpus) GTEST_SKIP() << testsupport::kNoWorldsCorpus;
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#ifndef TOVEL_WORLDS_DIR
#define TOVEL_WORLDS_DIR ""
#endif

namespace testsupport {

inline constexpr const char* kNoWorldsCorpus = "no worlds corpus: set TOVEL_WORLDS_DIR";

// The corpus folder, or nothing when none is set or it is not a folder.
inline std::optional<std::filesystem::path> WorldsCorpus() {
    const char* fromEnvironment = std::getenv("TOVEL_WORLDS_DIR");
    const std::string dir = fromEnvironment ? fromEnvironment : TOVEL_WORLDS_DIR;
    std::error_code ec;
    if (dir.empty() || !std::filesystem::is_directory(dir, ec)) return std::nullopt;
    return std::filesystem::path(dir);
}

}  // namespace testsupport
