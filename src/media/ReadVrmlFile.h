// Reading a local VRML file (plain or gzip) into a scene.
#pragma once

class Reporter;
class YvScene;

// Bit 0 of flags: quiet (no syntax errors, no read-error warning).
constexpr int kReadVrmlQuiet = 1;

// 0 read, -1 the file cannot be opened, -2 the scene did not read without
// errors, -3 no valid header line or a read error of the file.
int ReadVrmlFile(const char* path, Reporter* reporter, YvScene* scene, int flags);
