/*
 * Turns a path into one scene node: ReadFile picks a reader by the type from the extension,
 * ReadVrmlObject parses the first VRML node, and ReadObjectFile wraps the object reader's shell in
 * a shell-holding node. Each clears node first, so a failure leaves it null. Reader codes pass up
 * unchanged, except -100, which becomes a warning and -1.
 */
#include "nodes/grouping/ReadFile.h"

#include "base/Reporter.h"
#include "geometry/ObjectFile.h"
#include "geometry/YShell.h"
#include "media/FileTypes.h"
#include "media/Gunzip.h"
#include "vrml/YvNode.h"
#include "vrml/YvNodeReader.h"
#include "vrml/YvTokenReader.h"
#include "nodes/geometry/YvNodeShell.h"

int ReadVrmlObject(const char* path, Reporter* reporter, YvNode*& node) {
    node = nullptr;
    YvTokenReader reader;
    reader.setReporter(reporter);
    VrmlInputBuffer input;
    if (input.Open(path) < 0) return -1;
    reader.setStream(&input);
    reader.setHeaderExpected(false);
    reader.setInputName(path);
    // A file that starts with a header line is read by the rules of its VRML
    // (a VRML 2.0 file inlined into a VRML 1.0 world); one without is VRML 1.0.
    char first = 0;
    if (reader.getChar(first)) {
        // The peeked character is put back so the node reader still sees the file from its start.
        reader.putBack(first);
        if (first == '#' || static_cast<unsigned char>(first) == 0xEF) reader.setHeaderExpected(true);
    }
    if (!YvNodeReader::readOneNode(reader, node) && node) {
        // A node whose body failed is not a result.
        YvNodeReader::releaseFailedNode(reader, node);
        node = nullptr;
    }
    input.Close();
    return node ? 0 : -2;
}

int ReadObjectFile(const char* path, int fileType, YvNode*& node) {
    node = nullptr;
    if (fileType != kFileTypeObject) return -100;
    YShell* shell = nullptr;
    int result = ReadShell(path, shell);
    // A reader that made no shell but returned zero or more still yields -1, so any failure is
    // negative.
    if (!shell) return result < 0 ? result : -1;
    auto* holder = new YvNodeShell;
    holder->setShell(shell);
    node = holder;
    return 0;
}

int ReadFile(const char* path, Reporter* reporter, YvNode*& node) {
    node = nullptr;
    int32_t type = FileTypeFromPath(path);
    ReportStatus(reporter, "Reading file '%s' ...", path);
    int result;
    if (type == 10) {
        result = ReadVrmlObject(path, reporter, node);
    } else if (type >= kFileTypeHmf && type <= kFileTypeWavefront) {
        result = ReadObjectFile(path, type, node);
    } else if (type >= kFileTypeBmp && type <= kFileTypePpm) {
        result = -100;
    } else {
        return -200;
    }
    // -100 comes both from image types and from ReadObjectFile refusing a non-object type, so both
    // end in the same warning.
    if (result == -100) {
        ReportWarning(reporter, "Read File : unknown file extension for file '%s'", path);
        return -1;
    }
    ReportStatus(reporter, "File '%s' Status = %d", path, result);
    return result;
}
