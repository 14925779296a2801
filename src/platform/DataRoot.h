// The application's data root: the folder whose mWstuff/ holds what the program
// ships beside itself (plug-in libraries among it). It is $XDG_DATA_HOME/tovel,
// or ~/.local/share/tovel, the folder that the run command seeds; it never
// depends on the process's current directory.
#pragma once

#include <string>

namespace platform {

// The data root as an absolute path ending in '/'; empty when no absolute
// folder can be named (no home folder).
std::string DataRoot();
// Replaces the data root (tests); an empty path puts the default back. Returns
// the replacement in force before (empty: the default).
std::string SetDataRoot(const std::string& path);
// A file of the data folder named by its path inside it ("mWstuff/tips.txt"),
// whatever the current directory is.
std::string DataPath(const std::string& relative);

}  // namespace platform
