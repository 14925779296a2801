// The program's own scan of its command line. Options are '-' and one letter:
// 'X' and 'x' set the command-line flag, any other letter is reported as a
// warning and the scan goes on. The first argument that is not an option is the
// file or URL to open and ends the scan.
#pragma once

#include <string>
#include <vector>

class Reporter;

struct CommandLineScan {
    int commandLineFlag = 0;
    std::string file;  // empty when none was given
};

// args are the program's arguments without the program name. A text that
// follows the letter inside the same argument ("-xfile.wrl") starts the file.
CommandLineScan ScanCommandLine(const std::vector<std::string>& args, Reporter* reporter);
