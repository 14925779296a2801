// A private temporary folder for one test, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// TempDir makes a fresh folder under the system temp directory with mkdtemp and removes it
// recursively when destroyed; WriteFile, ReadFile and Exists are the plain file helpers that tests
// use on paths inside it, typically built with dir / "name".
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tovel-test-XXXXXX").string();
        // mkdtemp fills in the XXXXXX inside pattern's own buffer; on failure path_ stays empty,
        // so operator/ gives the bare name and the destructor deletes nothing.
        path_ = mkdtemp(pattern.data()) ? pattern + "/" : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, ending in '/'.
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    // Missing parent folders are made first, and an existing file is truncated.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) {
    std::error_code ec;
    // symlink_status makes a dangling symbolic link count as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}
