// The DXF importer: reads an ASCII DXF drawing into the group database. Layers,
// colours, blocks and block insertions become named groups, face-colour and
// matrix attributes and instances; lines, points and 3D faces go into one shell
// per layer group, polylines, meshes and extruded entities into shells of the
// entity's own group. Messages go to the standard output and error streams.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/Matrix4.h"
#include "base/Point3.h"

class YWorld;

namespace ydxfin {
// Reads the file into the world under "/model" (blocks under "\BLOCKS"). -1
// when the file cannot be opened, with nothing created; else 0.
int Read(const char* path, YWorld& world);
}  // namespace ydxfin

// The value types of a group.
enum DxfValueType : int {
    kDxfString = 1,
    kDxfFloat = 2,
    kDxfPoint2 = 3,
    kDxfPoint3 = 4,
    kDxfInt16 = 5,
    kDxfEntityName = 6,
    kDxfInt32 = 7,
};

// Reads one group (a code line and a value line) at a time. Lines end in LF or
// CR LF; of a longer line the first 1023 characters are kept.
class DxfGroupReader {
public:
    explicit DxfGroupReader(std::FILE* file) : file_(file) {}

    // The value type of a group code.
    static int TypeOfCode(int code);
    // Reads the next group and returns its code. At the end of the file the group
    // is code 0 "EOF" (with a message the first time).
    int getgroup();
    // Prints the current group to the standard output.
    void trace() const;
    bool IsString(const char* text) const { return type == kDxfString && std::string(text) == value; }

    int code = 0;
    int type = kDxfString;
    std::string value;  // string value
    float number = 0.0f;
    int16_t shortValue = 0;
    int32_t longValue = 0;
    Point3 point{0, 0, 0};  // 2D and 3D point values
    bool atEnd = false;

private:
    // The next line without its line end; false at the end of the file.
    bool ReadLine(std::string& line);

    std::FILE* file_;
    std::string line_;
};

// The colour of a colour index.
Point3 DxfAciColor(int index);
// The matrix from an entity's object coordinates to world coordinates for its
// extrusion direction (arbitrary axis rule): rows Ax, Ay and N.
Matrix4 DxfOcsMatrix(const Point3& normal);
// A layer or block name made safe as a group name: the double quote, the
// apostrophe and each of ( ) * . / < > ? become _.
std::string DxfSanitizeName(const std::string& name);
