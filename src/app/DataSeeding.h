// The program's own data (start world, tips, navigation panel images, status
// bar bitmaps, the example plug-in) reaches the user's data folder
// (platform::DataRoot) from where it was installed with the program: the
// program fills in what the folder lacks at start-up and never overwrites a
// file that is there.
#pragma once

#include <string>
#include <vector>

// The folders that hold the installed data for a program in programFolder:
// "<programFolder>/data" (a build tree) and "<prefix>/share/tovel" for a
// program in "<prefix>/bin".
std::vector<std::string> InstalledDataFolders(const std::string& programFolder);

struct SeedResult {
    int copied = 0;
    std::vector<std::string> failed;  // files of the target that could not be written
};
// Copies every file under from that to lacks, with its folders; files and
// folders already in to are kept as they are. Each file is written under a
// temporary name first, so that an interrupted start leaves no half file.
SeedResult SeedDataFolder(const std::string& from, const std::string& to);

// The files the program needs of its data folder (theme world, tips, panel
// images): the ones missing under dataRoot, as absolute paths.
std::vector<std::string> MissingOwnData(const std::string& dataRoot, const std::string& themeWorld);

// Seeds the data folder from the first installed data folder that exists and
// returns a plain-English account of what is still missing or could not be
// written, naming the paths; empty when all is there.
std::string PrepareDataFolder(const std::string& programFolder, const std::string& themeWorld);
