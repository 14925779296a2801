/*
 * Reads a DXF drawing, a stream of line pairs of group code and value, into a YWorld scene of
 * named groups, shell geometry, matrices and block instances. DxfGroupReader turns each pair into
 * one typed group, and DxfReader walks the sections, layer table and entities on top of it. Every
 * entity reader consumes groups up to the next code 0 group and leaves that group current for the
 * calling loop. Each entity's geometry goes under layer, colour and per-entity groups opened
 * before it and closed after it. Blocks collect under a "\BLOCKS" root and INSERT entities refer
 * to them by name; ydxfin::Read sets up the root groups and closes whatever the reader left open.
 */
#include "geometry/ydxfin.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "base/CLocale.h"
#include "geometry/YShell.h"
#include "geometry/YShellGeometry.h"
#include "vrml/YWorld.h"

// ---- Groups ----

bool DxfGroupReader::ReadLine(std::string& line) {
    // Keeps at most 1023 characters of a line, reading on to its end so the next call starts on
    // the next line.
    constexpr size_t kKeep = 1023;
    line.clear();
    char buffer[1024];
    bool any = false;
    while (std::fgets(buffer, sizeof buffer, file_)) {
        any = true;
        const size_t n = std::strlen(buffer);
        // The append stops at kKeep + 1 characters, so a 1023-character line still keeps its '\n'
        // and its end is recognised below.
        if (line.size() < kKeep) line.append(buffer, std::min(n, kKeep + 1 - line.size()));
        if (n > 0 && buffer[n - 1] == '\n') break;
    }
    // Nothing read at all means end of file; an empty line still returns true with an empty
    // string.
    if (!any) return false;
    // The line end only: LF or CR LF.
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    // Longer lines were cut at 1024 characters with no line end to remove; they are cut to 1023
    // here.
    if (line.size() > kKeep) line.resize(kKeep);
    return true;
}

// Maps a group code to the type its value line is parsed as. Codes of 1010 and above fold to their
// last three digits first, so 1010 becomes 10 and reads as a float, and 1070 becomes 70 and reads
// as an int16. Codes 10-59 and 210-239 are floats, 60-79 int16, and anything else, including
// negative codes, is a string.
int DxfGroupReader::TypeOfCode(int c) {
    if ((c >= 0 && c <= 9) || (c >= 999 && c <= 1009)) return kDxfString;
    if (c == 1071) return kDxfInt32;
    if (c >= 1010) c %= 1000;
    switch (c / 10) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 21:
        case 22:
        case 23:
            return kDxfFloat;
        case 6:
        case 7:
            return kDxfInt16;
        default:
            return kDxfString;
    }
}

// Reads one code line and one value line, sets code and type, and stores the value in the member
// the type selects. The return value is the code.
int DxfGroupReader::getgroup() {
    // Past the end every call yields code 0 with the string "EOF", so every loop that stops on
    // that group ends on truncated input; the message is printed only once.
    if (atEnd || !ReadLine(line_)) {
        if (!atEnd) std::fputs("DXFIN:Unexepected end of file \n", stderr);
        atEnd = true;
        code = 0;
        type = kDxfString;
        value = "EOF";
        return code;
    }
    // strtol skips the leading spaces of right-aligned codes; a code line without a number reads
    // as 0, the start of an entity.
    code = int(std::strtol(line_.c_str(), nullptr, 10));
    type = TypeOfCode(code);
    std::string text;
    // When the value line is missing, a string value becomes empty and a number parses as 0.
    const bool got = ReadLine(text);
    switch (type) {
        case kDxfString:
            value = got ? text : std::string();
            break;
        case kDxfFloat: {
            double d = std::strtod(text.c_str(), nullptr);
            // Magnitudes of 1e30 and above are reported and clamped to ±1e30 before the float
            // conversion.
            if (d >= 1e30 || d <= -1e30) {
                std::fprintf(stderr, "dxfin: number exceeds float range : %lf \n", d);
                d = d > 0 ? 1e30 : -1e30;
            }
            number = float(d);
            break;
        }
        case kDxfInt16:
            shortValue = int16_t(std::strtol(text.c_str(), nullptr, 10));
            break;
        case kDxfInt32:
            longValue = int32_t(std::strtol(text.c_str(), nullptr, 10));
            break;
        default:
            std::printf("dxfin.getgroup:don't know how to read in type %d \n", type);
            break;
    }
    return code;
}

void DxfGroupReader::trace() const {
    std::printf("%d\t:", code);
    switch (type) {
        case kDxfFloat:
            std::printf("%f\n", double(number));
            break;
        case kDxfPoint2:
            std::printf("(%f, %f)\n", double(point.x), double(point.y));
            break;
        case kDxfPoint3:
            std::printf("(%f, %f, %f)\n", double(point.x), double(point.y), double(point.z));
            break;
        case kDxfInt16:
            std::printf("%d\n", int(shortValue));
            break;
        case kDxfString:
            std::printf("%s\n", value.c_str());
            break;
        case kDxfEntityName:
            std::printf("<Entity name :%8lx>\n", long(longValue));
            break;
        case kDxfInt32:
            std::printf("%ld\n", long(longValue));
            break;
        default:
            std::printf("<Type %d>\n", type);
            break;
    }
}

// ---- Colours, names and matrices ----

Point3 DxfAciColor(int i) {
    // Turns an AutoCAD colour index into an RGB triple in 0-1. Indices 0-9 come from a fixed
    // table, 250-255 are greys, and 10-249 come from a hue wheel.
    static const Point3 kFirst[10] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1},
                                      {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    if (i >= 0 && i <= 9) return kFirst[i];
    // Greys rise in steps of 0.134 from 0.33 at 250 to 1.0 at 255.
    if (i >= 250 && i <= 255) {
        const float grey = 0.33f + float(i - 250) * 0.134f;
        return {grey, grey, grey};
    }
    // Only negative indices and those above 255 reach this test, since 0-9 returned above; they
    // become white.
    if (i < 10 || i > 255) return {1, 1, 1};
    static const float kBrightness[5] = {1.0f, 0.65f, 0.5f, 0.3f, 0.15f};
    // The last digit picks the brightness, in pairs: digits 0-1 give 1.0 and 8-9 give 0.15. Even
    // indices get full saturation, odd ones half.
    const float b = kBrightness[(i % 10) / 2];
    const float f = i % 2 == 0 ? 1.0f : 0.5f;
    // The tens digit counted from 10 gives 24 hues over six sextants of four. For 249: h = 23 / 4
    // = 5.75, s = 5, d = 0.75, f = 0.5 and g = 0.5, giving (1, 0.5, 0.625) times brightness 0.15.
    const float h = float((i - 10) / 10) / 4.0f;
    const int s = int(h);
    const float d = h - float(s);
    const float g = 1 - f;
    Point3 c;
    switch (s) {
        case 0:
            c = {1, 1 - f * (1 - d), g};
            break;
        case 1:
            c = {1 - f * d, 1, g};
            break;
        case 2:
            c = {g, 1, 1 - f * (1 - d)};
            break;
        case 3:
            c = {g, 1 - f * d, 1};
            break;
        case 4:
            c = {1 - f * (1 - d), g, 1};
            break;
        default:
            c = {1, g, 1 - f * d};
            break;
    }
    return c * b;
}

// Builds the matrix of an entity's own coordinate system from its extrusion normal, by the
// arbitrary-axis rule: the x axis is the unit cross of a world axis with the normal, and y
// completes a right-handed frame.
Matrix4 DxfOcsMatrix(const Point3& normal) {
    Point3 n = normal;
    n.Normalize();
    const float limit = 1.0f / 64;
    // When the normal lies within 1/64 of the z axis in both x and y, world y is crossed with it
    // instead of world z.
    const Point3 w = std::fabs(n.x) < limit && std::fabs(n.y) < limit ? Point3(0, 1, 0) : Point3(0, 0, 1);
    const Point3 ax = UnitCross(w, n);
    const Point3 ay = UnitCross(n, ax);
    Matrix4 m;
    m.SetIdentity();
    for (int i = 0; i < 3; ++i) {
        // Entries 0-2, 4-6 and 8-10 take the x axis, the y axis and the normal.
        m.m[i] = ax[i];
        m.m[4 + i] = ay[i];
        m.m[8 + i] = n[i];
    }
    // The entries were written directly, so the matrix is marked as of unknown kind.
    m.flags = Matrix4::kUnknown;
    return m;
}

// Replaces quote, parenthesis, star, dot, slash, angle bracket and question mark characters with
// '_', so "A.B" becomes "A_B". strchr also matches the terminating null, so the '\0' test keeps
// embedded nulls as they are.
std::string DxfSanitizeName(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (std::strchr("\"'()*./<>?", c) && c != '\0') c = '_';
    return out;
}

// ---- The reader ----

namespace {

// Fixed options of this build.
constexpr float kScale[3] = {1.0f, 1.0f, 1.0f};
// These choices are constant, so the branches on them in the reader are fixed for every file.
constexpr bool kColors = true;
constexpr bool kLayersAsGroups = true;
constexpr bool kGroupPerEntity = true;
constexpr bool kNoColorAttributes = false;
constexpr float kExtrusionTolerance = 9e-6f;

// The values that every entity may carry.
struct DxfCommon {
    std::string linetype;
    std::string layer;
    // points[k] gathers codes 1k, 2k and 3k for k from 0 to 3; code 21, for example, sets
    // points[1].y.
    Point3 points[4] = {};
    float elevation = 0;
    float thickness = 0;
    bool hasThickness = false;
    int color = -1;
    // A component that differs from this default by 9e-6 or more sets extruded and makes the
    // entity get an extrusion matrix.
    Point3 extrusion{0, 0, 1};
    bool extruded = false;
};

// One POLYLINE vertex record.
struct DxfVertex {
    Point3 position{0, 0, 0};
    int flags = 0;
    // Codes 71-74 of a polyface face record: 1-based vertex numbers, negative for a hidden edge, 0
    // for none.
    int index[4] = {0, 0, 0, 0};
    int color = -1;
    float thickness = 0;
    bool hasThickness = false;
};

// Converts the group stream into scene groups, keeping the open-group bookkeeping of one entity at
// a time and the shell that consecutive simple entities share.
class DxfReader {
public:
    DxfReader(std::FILE* file, YWorld& world) : in_(file), world_(world) {}

    void ReadSections();
    YGroup* blocksRoot = nullptr;

private:
    int Next() { return in_.getgroup(); }
    bool AtEntityEnd() const { return in_.code == 0; }
    bool Is(const char* text) const { return in_.IsString(text); }

    // The groups of the world, found by their exact names.
    YGroup* OpenExact(const std::string& name);
    YGroup* ChildNamed(YGroup* parent, const std::string& name, bool create);

    bool ReadCommon();
    void ResetEntity() { common_ = DxfCommon(); }
    Point3 Scaled(const Point3& p) const { return {p.x * kScale[0], p.y * kScale[1], p.z * kScale[2]}; }
    // Colours 1-255 other than 7 get their own "_c<n>" group; 0, 7, negative, unset (-1) and
    // larger values stay in the layer group.
    bool ColorGetsGroup(int color) const { return kColors && color >= 1 && color <= 255 && color != 7; }

    void OpenEntityGroups();
    void CloseEntityGroups();
    YShell* LayerShell();
    // A new shell of the points and count-prefixed faces in the entity's group.
    YShell* AttachShell(const std::vector<Point3>& points, const std::vector<int32_t>& faces);
    static void AddQuad(std::vector<Point3>& points, std::vector<int32_t>& faces, const Point3& a, const Point3& b,
                        const Point3& c, const Point3& d);
    Point3 ExtrusionTimes(float length) const { return common_.extrusion * length; }

    void SkipSection();
    void ReadTables();
    void ReadLayerTable();
    void ReadEntities();
    void SkipEntity();
    void ReadLine();
    void ReadFace(bool solid);
    void ReadPoint();
    void ReadCircle();
    void ReadText();
    void ReadBlock();
    void ReadInsert();
    void ReadPolyline();
    void BuildPolyline(int flags, int m, int n, float width, const std::vector<DxfVertex>& vertices);

    DxfGroupReader in_;
    YWorld& world_;
    DxfCommon common_;
    // The colour whose face colour attribute was added last, kept across entities.
    int lastColor_ = -1;
    // How many groups OpenEntityGroups opened, so CloseEntityGroups closes exactly those.
    int openedGroups_ = 0;
    YGroup* entityLayerGroup_ = nullptr;
    YGroup* entityColorGroup_ = nullptr;  // the entity's "_c<n>" group, when it has one
    // The shell that lines, points and 3D faces are appended to, replaced whenever the target
    // group changes.
    YvRef<YShell> layerShell_;
    YGroup* layerShellGroup_ = nullptr;
    // BLOCK groups still open; ENDBLK and the end of ReadEntities close them.
    int blockDepth_ = 0;
};

// Finds a child of parent by exact name, creating and appending one when none matches and create
// is set. An empty name never matches, so it always yields a new unnamed child.
YGroup* DxfReader::ChildNamed(YGroup* parent, const std::string& name, bool create) {
    if (!name.empty())
        for (YGroup* c = parent->firstChild; c; c = c->nextSibling)
            if (c->Name() && name == c->Name()) return c;
    if (!create) return nullptr;
    auto* g = new YGroup();
    if (!name.empty()) g->SetName(name.c_str());
    parent->AddChild(g);
    return g;
}

// The lookup runs under the currently open group, or the root when none is open, so layers met
// inside a block get groups inside that block.
YGroup* DxfReader::OpenExact(const std::string& name) {
    YGroup* parent = world_.Current() ? world_.Current() : world_.Root();
    YGroup* g = ChildNamed(parent, name, true);
    world_.OpenByKey(g);
    return g;
}

// Stores one group common to all entities and returns whether the code was one of them, letting
// entity readers pass every other code here.
bool DxfReader::ReadCommon() {
    const int c = in_.code;
    switch (c) {
        case 6:
            common_.linetype = in_.value;
            return true;
        case 8:
            // Layer names are cut to 80 characters.
            common_.layer = in_.value.substr(0, 80);
            return true;
        case 38:
            common_.elevation = in_.number;
            return true;
        case 39:
            common_.thickness = in_.number;
            common_.hasThickness = true;
            return true;
        case 62:
            common_.color = in_.shortValue;
            return true;
        case 210:
        case 220:
        case 230: {
            // 210, 220 and 230 give axes 0, 1 and 2; a value of 0.99999 for 230 differs from 1 by
            // 1e-5 and marks the entity extruded.
            const int axis = (c - 210) / 10;
            common_.extrusion[axis] = in_.number;
            const float standard = axis == 2 ? 1.0f : 0.0f;
            if (std::fabs(in_.number - standard) >= kExtrusionTolerance) common_.extruded = true;
            return true;
        }
        default:
            break;
    }
    // Only codes 10-13, 20-23 and 30-33 pass; 31 sets points[1].z.
    if (c >= 10 && c <= 33 && c % 10 <= 3) {
        common_.points[c % 10][c / 10 - 1] = in_.number * kScale[c / 10 - 1];
        return true;
    }
    return false;
}

// Opens, in order, the layer group, the colour group, an unnamed group of the entity and, when
// extruded, puts the extrusion matrix on the innermost open group. Must be called after the
// entity's groups are read, and paired with CloseEntityGroups.
void DxfReader::OpenEntityGroups() {
    openedGroups_ = 0;
    if (!common_.layer.empty() && kLayersAsGroups) {
        OpenExact(DxfSanitizeName(common_.layer));
        ++openedGroups_;
    }
    // Recorded before the colour group opens, so it is the layer group, or the enclosing group
    // when the entity has no layer.
    entityLayerGroup_ = world_.Current();
    entityColorGroup_ = nullptr;
    if (ColorGetsGroup(common_.color)) {
        char name[16];
        std::snprintf(name, sizeof name, "_c%d", common_.color);
        YGroup* g = OpenExact(name);
        entityColorGroup_ = g;
        ++openedGroups_;
        // A colour group met again elsewhere (another layer or block) gets its
        // colour too.
        if (!kNoColorAttributes && (common_.color != lastColor_ || !g->FindAttribute(kYAttrFaceColor))) {
            auto* color = new YFaceColor();
            color->color = DxfAciColor(common_.color);
            g->AddAttribute(color);
            lastColor_ = common_.color;
        }
    }
    // Geometry attached through AttachShell lands in this group, under any extrusion matrix added
    // below.
    if (kGroupPerEntity) {
        world_.OpenGroup("");
        ++openedGroups_;
    }
    if (common_.extruded) {
        const Point3& e = common_.extrusion;
        std::printf(" append eks transformation for normal : %f %f %f \n", double(e.x), double(e.y), double(e.z));
        auto* m = new YMatrix();
        m->matrix = DxfOcsMatrix(e);
        world_.Current()->AddAttribute(m);
    }
}

void DxfReader::CloseEntityGroups() {
    for (; openedGroups_ > 0; --openedGroups_) world_.CloseGroup();
}

// The shell of the lines, points and 3D faces of consecutive entities of one
// layer and colour: it lies in their colour group, whose face colour it takes
// when the drawing is drawn, else in the layer group.
YShell* DxfReader::LayerShell() {
    // The shell goes into the colour or layer group, not the entity's own group, so successive
    // entities of one layer and colour extend the same shell.
    YGroup* group = entityColorGroup_ ? entityColorGroup_ : entityLayerGroup_ ? entityLayerGroup_ : world_.Current();
    if (!layerShell_ || layerShellGroup_ != group) {
        layerShell_ = new YShell();
        layerShellGroup_ = group;
        group->AddGeometry(new YShellGeometry(layerShell_.get()));
    }
    return layerShell_.get();
}

// Returns null and adds nothing when there are no points; faces are a count followed by that many
// point indices.
YShell* DxfReader::AttachShell(const std::vector<Point3>& points, const std::vector<int32_t>& faces) {
    if (points.empty()) return nullptr;
    auto* shell = new YShell(int(points.size()), points.data(), int(faces.size()), faces.data());
    world_.Current()->AddGeometry(new YShellGeometry(shell));
    return shell;
}

// Appends four points and one face naming them; with eight points already present the face is {4,
// 8, 9, 10, 11}.
void DxfReader::AddQuad(std::vector<Point3>& points, std::vector<int32_t>& faces, const Point3& a, const Point3& b,
                        const Point3& c, const Point3& d) {
    const int32_t first = int32_t(points.size());
    points.insert(points.end(), {a, b, c, d});
    faces.insert(faces.end(), {4, first, first + 1, first + 2, first + 3});
}

// Walks the file section by section until the "EOF" group. Each section reader stops on the code 0
// group ending its section without consuming it, and the branch for code 0 below moves past it.
void DxfReader::ReadSections() {
    Next();
    while (!in_.atEnd) {
        if (in_.code == 0) {
            if (Is("EOF")) return;
            Next();  // SECTION, ENDSEC or a stray entity name
            continue;
        }
        // Group 999 carries comments.
        if (in_.code == 999) {
            Next();
            continue;
        }
        // Anything else outside a section stops reading; groups already built stay in the world.
        if (in_.code != 2) {
            std::fputs("Bad DXF File: Section expected !", stderr);
            return;
        }
        if (Is("TABLES")) {
            ReadTables();
        } else if (Is("BLOCKS")) {
            // Blocks are read under the "\BLOCKS" group, so their BLOCK records create groups
            // there.
            world_.OpenByKey(blocksRoot);
            ReadEntities();
            world_.CloseGroup();
        } else if (Is("ENTITIES")) {
            ReadEntities();
        } else {
            SkipSection();  // HEADER and any other section
        }
    }
}

// Skips groups up to ENDSEC or EOF, always moving past the current group first.
void DxfReader::SkipSection() {
    do {
        Next();
    } while (!(in_.code == 0 && (Is("ENDSEC") || Is("EOF"))));
}

// Reads only the layer table; other tables fall through and are skipped group by group.
void DxfReader::ReadTables() {
    Next();
    while (!(in_.code == 0 && (Is("ENDSEC") || Is("EOF")))) {
        if (in_.code == 0 && Is("TABLE")) {
            Next();
            if (in_.code == 2 && Is("LAYER")) {
                ReadLayerTable();
                continue;
            }
            continue;
        }
        Next();
    }
}

// Each LAYER record gives a group named after the layer, with a face colour when its colour gets a
// group. A record runs until the next code 0 group, which the loop then examines.
void DxfReader::ReadLayerTable() {
    Next();
    while (!(in_.code == 0 && (Is("ENDTAB") || Is("ENDSEC") || Is("EOF")))) {
        if (!(in_.code == 0 && Is("LAYER"))) {
            Next();
            continue;
        }
        ResetEntity();
        std::string name;
        for (Next(); in_.code != 0; Next()) {
            if (in_.code == 2) {
                name = in_.value;
            } else if (in_.code != 70) {
                ReadCommon();
            }
        }
        if (name.empty()) std::printf("Warning emptyname = %s \n", name.c_str());
        // The group is created under the currently open group, where entities of that layer later
        // find it by the same sanitised name.
        YGroup* g = OpenExact(DxfSanitizeName(name));
        if (ColorGetsGroup(common_.color) && !kNoColorAttributes) {
            auto* color = new YFaceColor();
            color->color = DxfAciColor(common_.color);
            g->AddAttribute(color);
        }
        world_.CloseGroup();
    }
}

// Dispatches each code 0 group to its entity reader, which reads up to the next code 0 group.
// Groups with other codes met here are skipped.
void DxfReader::ReadEntities() {
    Next();
    while (!(in_.code == 0 && (Is("ENDSEC") || Is("EOF")))) {
        if (in_.code != 0) {
            Next();
            continue;
        }
        ResetEntity();
        if (Is("LINE")) {
            ReadLine();
        } else if (Is("3DFACE")) {
            ReadFace(false);
        } else if (Is("SOLID")) {
            ReadFace(true);
        } else if (Is("POINT")) {
            ReadPoint();
        } else if (Is("CIRCLE") || Is("ARC")) {
            ReadCircle();
        } else if (Is("TEXT")) {
            ReadText();
        } else if (Is("BLOCK")) {
            ReadBlock();
        } else if (Is("ENDBLK")) {
            // An ENDBLK without an open block closes nothing.
            if (blockDepth_ > 0) {
                world_.CloseGroup();
                --blockDepth_;
            }
            SkipEntity();
        } else if (Is("INSERT")) {
            ReadInsert();
        } else if (Is("POLYLINE")) {
            ReadPolyline();
        } else {
            SkipEntity();
        }
    }
    // Blocks left without an ENDBLK are closed when the section ends.
    for (; blockDepth_ > 0; --blockDepth_) world_.CloseGroup();
}

// Skips an entity's groups up to the next code 0 group, always consuming the current one first.
void DxfReader::SkipEntity() {
    do {
        Next();
    } while (in_.code != 0);
}

void DxfReader::ReadLine() {
    for (Next(); in_.code != 0; Next()) ReadCommon();
    OpenEntityGroups();
    const Point3 p0 = common_.points[0], p1 = common_.points[1];
    // A thick line becomes a wall: from (0,0,0) to (2,0,0) with thickness 3 along z gives corners
    // (0,0,0), (2,0,0), (2,0,3) and (0,0,3).
    if (common_.hasThickness && common_.thickness != 0) {
        std::vector<Point3> points;
        std::vector<int32_t> faces;
        const Point3 up = ExtrusionTimes(common_.thickness);
        AddQuad(points, faces, p0, p1, p1 + up, p0 + up);
        AttachShell(points, faces);
    } else {
        LayerShell()->AddLine(p0, p1, false);
    }
    CloseEntityGroups();
}

void DxfReader::ReadFace(bool solid) {
    for (Next(); in_.code != 0; Next()) ReadCommon();
    OpenEntityGroups();
    const Point3* c = common_.points;
    // All four corners are passed, also when the fourth repeats the third.
    if (!solid) {
        PointArray corners;
        for (int i = 0; i < 4; ++i) corners.Append(c[i]);
        LayerShell()->AddPolygon(corners, false);
    } else {
        // The outline runs 1, 2, 4, 3 of the corners as read.
        const Point3 q[4] = {c[0], c[2], c[3], c[1]};
        std::vector<Point3> points;
        std::vector<int32_t> faces;
        // A thick solid gets four side walls, one per outline edge, and no top or bottom face.
        if (common_.hasThickness && common_.thickness != 0) {
            const Point3 up = ExtrusionTimes(common_.thickness);
            for (int i = 0; i < 4; ++i) {
                const Point3& a = q[i];
                const Point3& b = q[(i + 1) % 4];
                AddQuad(points, faces, a, b, b + up, a + up);
            }
        } else {
            AddQuad(points, faces, q[0], q[1], q[2], q[3]);
        }
        AttachShell(points, faces);
    }
    CloseEntityGroups();
}

void DxfReader::ReadPoint() {
    for (Next(); in_.code != 0; Next()) ReadCommon();
    OpenEntityGroups();
    LayerShell()->AddVertex(common_.points[0], false);
    CloseEntityGroups();
}

void DxfReader::ReadCircle() {
    // The radius (40) and an arc's angles (50, 51) make no geometry.
    for (Next(); in_.code != 0; Next()) ReadCommon();
    // Opening the groups still creates the layer and colour groups of a circle or arc, though
    // nothing is added to them.
    OpenEntityGroups();
    CloseEntityGroups();
}

void DxfReader::ReadText() {
    // The text (1) and its placement make nothing.
    for (Next(); in_.code != 0; Next()) ReadCommon();
}

// Opens the group of a block under the blocks root and leaves it open for the entities up to
// ENDBLK. Its layer and colour are read but open no groups.
void DxfReader::ReadBlock() {
    std::string name;
    for (Next(); in_.code != 0; Next()) {
        if (in_.code == 2) {
            name = in_.value;
        } else {
            ReadCommon();
        }
    }
    const Point3 base = common_.points[0];
    if (name.empty()) std::printf("Warning emptyname = %s \n", name.c_str());
    // INSERT finds or creates the group by the same rule, so a block defined after its insert
    // fills the group the insert already refers to.
    YGroup* g = ChildNamed(blocksRoot, DxfSanitizeName(name), true);
    world_.OpenByKey(g);
    ++blockDepth_;
    // Moves the base point to the origin: a base of (5,0,0) gives a translation by (-5,0,0).
    if (!(base == Point3(0, 0, 0))) {
        auto* m = new YMatrix();
        m->matrix = TranslationMatrix(Point3(-base.x, -base.y, -base.z));
        g->AddAttribute(m);
    }
}

// Places a block as one instance, or as a grid of columns by rows of instances, each with its own
// matrix. Columns or rows of 0 or less give no instance.
void DxfReader::ReadInsert() {
    std::string name;
    Point3 scale(1, 1, 1);
    bool scaled = false;
    float columnSpacing = 0, rowSpacing = 0, rotation = 0;
    int columns = 1, rows = 1;
    for (Next(); in_.code != 0; Next()) {
        switch (in_.code) {
            case 2:
                name = in_.value;
                break;
            case 41:
            case 42:
            case 43:
                scale[in_.code - 41] = in_.number;
                scaled = true;
                break;
            case 44:
                columnSpacing = in_.number;
                break;
            case 45:
                rowSpacing = in_.number;
                break;
            case 50:
                rotation = in_.number;
                break;
            case 70:
                columns = in_.shortValue;
                break;
            case 71:
                rows = in_.shortValue;
                break;
            default:
                ReadCommon();
                break;
        }
    }
    OpenEntityGroups();
    if (name.empty()) std::printf("Warning emptyname = %s \n", name.c_str());
    YGroup* block = ChildNamed(blocksRoot, DxfSanitizeName(name), true);
    const Point3 at = common_.points[0];
    // A single instance goes straight into the entity group; copies of an array each get an
    // unnamed group for their instance and matrix.
    const bool single = columns == 1 && rows == 1;
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            if (!single) world_.OpenGroup("");
            Matrix4 m;
            m.SetIdentity();
            if (scaled) m.PostMultiply(ScaleMatrix(scale));
            // The rotation is read in degrees about z: 90 becomes pi/2 radians.
            if (rotation != 0) m.PostMultiply(RotationMatrix(Point3(0, 0, 1), rotation * std::numbers::pi_v<float> / 180));
            // The row index steps along x by the row spacing, the column index along y by the
            // column spacing; the matrix combines scale, rotation, this offset and the insertion
            // point in that order.
            m.PostMultiply(TranslationMatrix(Point3(row * rowSpacing, column * columnSpacing, 0)));
            m.PostMultiply(TranslationMatrix(at));
            // A single insertion shares its group with the entity's extrusion
            // matrix: the two are combined here.
            if (single && common_.extruded) m.PostMultiply(DxfOcsMatrix(common_.extrusion));
            auto* instance = new YInstance();
            instance->instanced = block;
            world_.Current()->AddGeometry(instance);
            auto* attribute = new YMatrix();
            attribute->matrix = m;
            world_.Current()->AddAttribute(attribute);
            if (!single) world_.CloseGroup();
        }
    }
    CloseEntityGroups();
}

// Reads the POLYLINE header, then its VERTEX records up to SEQEND, and builds one shell from them
// inside the entity's groups.
void DxfReader::ReadPolyline() {
    int flags = 0, m = 0, n = 0;
    float width = 0;
    for (Next(); in_.code != 0; Next()) {
        switch (in_.code) {
            case 70:
                flags = in_.shortValue;
                break;
            case 71:
                m = in_.shortValue;
                break;
            case 72:
                n = in_.shortValue;
                break;
            case 40:
                width = in_.number;
                break;
            default:
                ReadCommon();  // 66 and 75 carry nothing used here
                break;
        }
    }
    std::vector<DxfVertex> vertices;
    // Each record runs until the next code 0 group; codes not listed are ignored.
    while (in_.code == 0 && Is("VERTEX")) {
        DxfVertex v;
        for (Next(); in_.code != 0; Next()) {
            const int c = in_.code;
            if (c == 10 || c == 20 || c == 30) {
                v.position[c / 10 - 1] = in_.number * kScale[c / 10 - 1];
            } else if (c == 70) {
                v.flags = in_.shortValue;
            } else if (c >= 71 && c <= 74) {
                v.index[c - 71] = in_.shortValue;
            } else if (c == 62) {
                v.color = in_.shortValue;
            } else if (c == 39) {
                v.thickness = in_.number;
                v.hasThickness = true;
            }
        }
        vertices.push_back(v);
    }
    // An entity other than SEQEND after the vertices is left for ReadEntities.
    if (in_.code == 0 && Is("SEQEND")) SkipEntity();
    OpenEntityGroups();
    BuildPolyline(flags, m, n, width, vertices);
    CloseEntityGroups();
}

// Chooses by the header flags: 16 for an m by n mesh, 64 for a polyface mesh, otherwise a polyline
// drawn as a band, as walls or as line segments.
void DxfReader::BuildPolyline(int flags, int m, int n, float width, const std::vector<DxfVertex>& vertices) {
    std::vector<Point3> points;
    std::vector<int32_t> faces;
    const int count = int(vertices.size());
    if (flags & 16) {
        // A 3D mesh of m x n vertices, rows of n; nothing when fewer were read.
        if (m < 1 || n < 1 || int64_t(m) * n > count) return;
        for (int i = 0; i < m * n; ++i) points.push_back(vertices[i].position);
        const bool closedM = flags & 1, closedN = flags & 32;
        // Closing a direction adds the faces that wrap back to index 0. An open 2 by 3 mesh gives
        // faces {4, 0, 1, 4, 3} and {4, 1, 2, 5, 4}.
        const int rowsM = closedM ? m : m - 1, colsN = closedN ? n : n - 1;
        for (int i = 0; i < rowsM; ++i)
            for (int j = 0; j < colsN; ++j) {
                const int i1 = (i + 1) % m, j1 = (j + 1) % n;
                faces.insert(faces.end(), {4, i * n + j, i * n + j1, i1 * n + j1, i1 * n + j});
            }
        AttachShell(points, faces);
        return;
    }
    if (flags & 64) {
        // A polyface mesh: position records, then face records of up to four
        // indices from 1; a face naming a vertex that was not read is dropped.
        std::vector<int> faceColors;
        // Position records carry flag 64; their order gives the numbers that face records use.
        for (const DxfVertex& v : vertices)
            if (v.flags & 64) points.push_back(v.position);
        const int known = int(points.size());
        for (const DxfVertex& v : vertices) {
            // A face record has flag 128 without flag 64. Indices 1, 2, 3, 0 become the face {3,
            // 0, 1, 2}.
            if ((v.flags & 64) || !(v.flags & 128)) continue;
            int32_t face[4];
            int k = 0;
            bool valid = true;
            for (int index : v.index) {
                if (index == 0) continue;
                // A negative index marks a hidden edge; only its magnitude is used.
                const int a = std::abs(index);
                if (a > known) valid = false;
                face[k++] = a - 1;
            }
            if (!valid || k < 2) continue;
            faces.push_back(k);
            faces.insert(faces.end(), face, face + k);
            faceColors.push_back(v.color);
        }
        YShell* shell = AttachShell(points, faces);
        if (shell && !faceColors.empty()) {
            const Point3 meshColor = DxfAciColor(common_.color);
            std::vector<Point3> colors;
            // A face without a colour takes the mesh colour; a mesh without one gets
            // DxfAciColor(-1), which is white.
            for (int c : faceColors) colors.push_back(c >= 0 ? DxfAciColor(c) : meshColor);
            shell->SetFaceColors(int(colors.size()), colors.data());
        }
        return;
    }
    if (count == 0) return;
    const bool closed = flags & 1;
    // Four vertices closed give 4 segments, the last from vertex 3 back to 0; two closed vertices
    // still give 1.
    const int segments = closed && count > 2 ? count : count - 1;
    bool anyThickness = common_.hasThickness && common_.thickness != 0;
    for (const DxfVertex& v : vertices) anyThickness = anyThickness || (v.hasThickness && v.thickness != 0);
    if (width != 0) {
        // A band of the width in the drawing plane, with its copy moved along the
        // extrusion when thick.
        const Point3 up = ExtrusionTimes(common_.thickness);
        for (int s = 0; s < segments; ++s) {
            const Point3 a = vertices[s].position, b = vertices[(s + 1) % count].position;
            // The side vector is half the width across the segment: from (0,0,0) to (4,0,0) with
            // normal z and width 2 it is (0,1,0), giving the band (0,-1,0), (4,-1,0), (4,1,0),
            // (0,1,0).
            Point3 side = UnitCross(common_.extrusion, b - a) * (width / 2);
            AddQuad(points, faces, a - side, b - side, b + side, a + side);
            // A band's raised copy uses only the entity's thickness; vertex thicknesses are not
            // consulted here.
            if (common_.thickness != 0) AddQuad(points, faces, a - side + up, b - side + up, b + side + up, a + side + up);
        }
    } else if (anyThickness) {
        for (int s = 0; s < segments; ++s) {
            const DxfVertex& va = vertices[s];
            const DxfVertex& vb = vertices[(s + 1) % count];
            // A vertex's own thickness overrides the entity's at that end, so a wall can slope
            // between its two ends.
            const float ta = va.hasThickness ? va.thickness : common_.thickness;
            const float tb = vb.hasThickness ? vb.thickness : common_.thickness;
            AddQuad(points, faces, va.position, vb.position, vb.position + ExtrusionTimes(tb),
                    va.position + ExtrusionTimes(ta));
        }
    } else {
        for (const DxfVertex& v : vertices) points.push_back(v.position);
        // Without width or thickness each segment is a two-point face of the shell.
        for (int s = 0; s < segments; ++s) faces.insert(faces.end(), {2, s, (s + 1) % count});
        // A single vertex becomes a one-point face.
        if (count == 1) faces.insert(faces.end(), {1, 0});
    }
    AttachShell(points, faces);
}

}  // namespace

// Reads the DXF file at path into world; returns -1 when path is null or the file cannot be
// opened, else 0, however much of the file was understood.
int ydxfin::Read(const char* path, YWorld& world) {
    std::FILE* file = path ? std::fopen(path, "r") : nullptr;
    if (!file) return -1;
    // The scope object lives through the whole read, covering every number the reader parses or
    // prints.
    CNumericScope numbers;
    YGroup* root = world.Root();
    auto rootChild = [root](const char* name) {
        for (YGroup* c = root->firstChild; c; c = c->nextSibling)
            if (c->Name() && std::strcmp(c->Name(), name) == 0) return c;
        auto* g = new YGroup();
        g->SetName(name);
        root->AddChild(g);
        return g;
    };
    // Both groups are found or created under the root, so repeated reads into one world reuse
    // them.
    YGroup* blocks = rootChild("\\BLOCKS");
    rootChild("\\STYLES");
    // A failure to set the 64 KB buffer is reported and reading goes on with the default
    // buffering.
    if (std::setvbuf(file, nullptr, _IOFBF, 64 * 1024) != 0)
        std::fputs("ydxfin::Can\xb4t set stream buffer size", stderr);
    // Groups left open past this depth, as after a truncated file, are closed once the reader is
    // done.
    const int depth = world.OpenDepth();
    world.OpenByKey(rootChild("model"));
    {
        DxfReader reader(file, world);
        reader.blocksRoot = blocks;
        reader.ReadSections();
    }
    while (world.OpenDepth() > depth) world.CloseGroup();
    std::fclose(file);
    return 0;
}
