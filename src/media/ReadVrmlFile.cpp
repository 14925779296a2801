#include "media/ReadVrmlFile.h"

#include <new>
#include <string>

#include "base/Reporter.h"
#include "media/Gunzip.h"
#include "vrml/YvNodeMessages.h"
#include "vrml/YvScene.h"
#include "vrml/YvTokenReader.h"

int ReadVrmlFile(const char* path, Reporter* reporter, YvScene* scene, int flags) {
    bool quiet = (flags & kReadVrmlQuiet) != 0;
    YvTokenReader reader;
    reader.setReporter(reporter);
    reader.setScene(scene);
    reader.setReportErrors(!quiet);
    VrmlInputBuffer input;
    if (input.Open(path) < 0) return -1;
    reader.setStream(&input);
    std::string source = path;
    const char* worldUrl = scene ? scene->getWorldUrl() : "";
    // The path in parentheses tells where a remote world was read from; a
    // local world's address is the path itself and is named once.
    if (worldUrl && *worldUrl && source != worldUrl) source = std::string(worldUrl) + " (" + path + ")";
    reader.setInputName(source.c_str());
    int result;
    reader.getVersion();  // the header check
    if (!reader.isHeaderOk()) {
        result = -3;
    } else {
        try {
            result = scene && scene->read(reader) ? 0 : -2;
        } catch (const std::bad_alloc&) {
            // A world too large for the memory left fails like a broken one:
            // the program goes on without it.
            scene->clear();
            result = -2;
            if (!quiet) ReportWarning(reporter, YvNodeMsg::kFileOutOfMemory, source.c_str());
        }
    }
    reader.setScene(nullptr);
    if (input.failed) {
        result = -3;
        if (!quiet)
            ReportWarning(reporter, "VRML File read error : %s (%d) in %s ", input.errorText.c_str(),
                          input.errorCode, source.c_str());
    }
    input.Close();
    return result;
}
