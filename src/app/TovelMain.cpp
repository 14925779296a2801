// The program's entry point. Without an X display the toolkit could only say
// that it failed to start: the program says why in plain words first.
#include <cstdio>
#include <cstdlib>

#include "app/TovelApp.h"

wxIMPLEMENT_APP_NO_MAIN(CRulkApp);

int main(int argc, char** argv) {
    const std::string missing = MissingDisplayText(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    if (!missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 1;
    }
    return wxEntry(argc, argv);
}
