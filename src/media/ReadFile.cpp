/*
 * Reads one file by the type number FileTypeFromPath gives it: type 10 becomes a single VRML node
 * read without a header line, listed object types only warn and return -1, and any other type
 * returns -200; only a VRML read reports its status.
 */
#include "media/ReadFile.h"

#include "base/Reporter.h"
#include "media/FileTypes.h"
#include "media/Gunzip.h"
#include "vrml/YvNode.h"
#include "vrml/YvNodeReader.h"
#include "vrml/YvTokenReader.h"

int ReadVrmlObject(const char* path, Reporter* reporter, YvNode*& node) {
    node = nullptr;
    YvTokenReader reader;
    reader.setReporter(reporter);
    VrmlInputBuffer input;
    if (input.Open(path) < 0) return -1;
    reader.setStream(&input);
    reader.setHeaderExpected(false);
    reader.setInputName(path);
    YvNodeReader::readOneNode(reader, node);
    input.Close();
    // 0 when a node was read, -2 when none was, -1 earlier if the file cannot be opened.
    return node ? 0 : -2;
}

int ReadFile(const char* path, Reporter* reporter, YvNode*& node) {
    node = nullptr;
    int32_t type = FileTypeFromPath(path);
    ReportStatus(reporter, "Reading file '%s' ...", path);
    int result;
    if (type == 10) {
        result = ReadVrmlObject(path, reporter, node);
    } else if ((type >= 1 && type <= 5) || (type >= 11 && type <= 16)) {
        // No object-file reader is linked in: every object type reads as unknown.
        ReportWarning(reporter, "Read File : unknown file extension for file '%s'", path);
        return -1;
    } else {
        // No report here, unlike the object types.
        return -200;
    }
    ReportStatus(reporter, "File '%s' Status = %d", path, result);
    return result;
}
