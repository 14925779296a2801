/*
 * Walks each argument for '-' options and stops at the first other text, which becomes the file.
 */
#include "app/CommandLine.h"

#include <cctype>

#include "base/Reporter.h"

CommandLineScan ScanCommandLine(const std::vector<std::string>& args, Reporter* reporter) {
    CommandLineScan scan;
    std::string whole;
    // The joined line is used only in the warning text.
    for (const std::string& a : args) whole += (whole.empty() ? "" : " ") + a;
    for (const std::string& arg : args) {
        size_t i = 0;
        for (;;) {
            while (i < arg.size() && std::isspace(static_cast<unsigned char>(arg[i]))) ++i;
            if (i >= arg.size()) break;
            // A lone '-' at an argument's end is not an option, so it becomes the file.
            if (arg[i] == '-' && i + 1 < arg.size()) {
                char letter = arg[i + 1];
                if (letter == 'X' || letter == 'x')
                    scan.commandLineFlag = 1;
                else
                    ReportWarning(reporter, "Unknown commandline option '%c' in %s", letter, whole.c_str());
                // Several options can share one argument: "-x-q" sets the flag and warns about q.
                i += 2;
                continue;
            }
            scan.file = arg.substr(i);
            return scan;
        }
    }
    return scan;
}
