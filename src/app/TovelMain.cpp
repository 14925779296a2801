// The program's entry point. Without an X display the toolkit could only say
// that it failed to start: the program says why in plain words first.
#include <unistd.h>

#include <cstdlib>

#include "app/TovelApp.h"

wxIMPLEMENT_APP_NO_MAIN(CRulkApp);

int main(int argc, char** argv) {
    const std::string missing = MissingDisplayText(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    if (!missing.empty()) {
        AnnounceStartFailure(missing, isatty(STDERR_FILENO) != 0);
        return 1;
    }
    return wxEntry(argc, argv);
}
