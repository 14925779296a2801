// The object-file frame and the YShell block.
#include "geometry/ObjectFile.h"

#include "base/AStream.h"
#include "base/CLocale.h"
#include "base/TextForms.h"
#include "base/PointArray.h"
#include "base/Reporter.h"
#include "geometry/YMesh.h"
#include "geometry/YPolyShells.h"
#include "geometry/YShellI.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Pairs a keyword with its bit in props. WriteBody writes the keywords in table order, and
// ReadItem accepts them in any order.
struct Flag {
    const char* keyword;
    uint32_t bit;
};
const Flag kFlags[] = {{"convex", YShell::kConvex},
                       {"planar", YShell::kPlanar},
                       {"closed", YShell::kClosed},
                       {"flip_normals", YShell::kFlipNormals},
                       {"convex_faces", YShell::kConvexFaces}};

// The face block: every entry on a line of its own; read back as an integer array.
int IoFaceBlock(AStream& s, IntArray& faces) {
    // When reading, the whole block is taken as one integer array by faces.Io. The Reserve only
    // sizes the array ahead; it does not limit it.
    if (s.IsReading()) {
        faces.Reserve(4000);
        return faces.Io(s);
    }
    // Writing puts each FaceWalker entry on a line of its own: the entry's count, then its e.n
    // indices. The result is the block's closing character.
    s.IoChar(s.blockOpen);
    FaceWalker walk(faces);
    FaceEntry e;
    while (walk.Next(e)) {
        s.NewLine();
        int32_t count = e.count;
        s.IoInt(count);
        for (int k = 0; k < e.n; ++k) {
            int32_t v = e.indices[k];
            s.IoInt(v);
        }
    }
    s.NewLine();
    return s.IoChar(s.blockClose);
}

// Strip lists name vertices and faces between the markers; one that names anything
// else is not kept.
bool StripsFit(const IntArray& strips, int vertexCount, int faceCount) {
    // The bound is the larger of the two counts, because an entry may name either a vertex or a
    // face. For example, with 8 vertices and 6 faces any value from kStripBegin to 7 passes, while
    // 8, or anything below kStripBegin, rejects the whole list.
    int limit = vertexCount > faceCount ? vertexCount : faceCount;
    for (int32_t v : strips)
        if (v < YShell::kStripBegin || v >= limit) return false;
    return true;
}

// The keyword arrives lowercased from ReadShell. Two spellings give a YPolylineI, and an unknown
// word gives nullptr, which ReadShell reports.
YShell* CreateShellFor(const char* keyword) {
    if (std::strcmp(keyword, "shell") == 0) return new YShell();
    if (std::strcmp(keyword, "mesh") == 0) return new YMesh();
    if (std::strcmp(keyword, "shellindexed") == 0) return new YShellI();
    if (std::strcmp(keyword, "polygon") == 0) return new YPolygon();
    if (std::strcmp(keyword, "polyline") == 0) return new YPolyline();
    if (std::strcmp(keyword, "polylineindexed") == 0 || std::strcmp(keyword, "polylineindex") == 0)
        return new YPolylineI();
    return nullptr;
}

}  // namespace

const char* YShell::ObjectKeyword() const { return "shell"; }

bool YShell::ReadsKeyword(const char* token) const { return std::strcmp(token, ObjectKeyword()) == 0; }

// Returns 0 when the token read is not this class's keyword. It returns -1 when the stream neither
// reads nor writes, or when the opening character fails, and 1 once the block is open.
int YShell::IoBlockOpening(AStream& s) {
    if (s.IsReading()) {
        if (!ReadsKeyword(s.token)) return 0;
    } else if (s.IsWriting()) {
        s.Keyword(ObjectKeyword());
    } else {
        return -1;
    }
    return IoFailed(s, s.IoChar(s.blockOpen)) ? -1 : 1;
}

int YShell::IO(AStream& s) {
    // A 0 (wrong keyword) or -1 from the opening goes straight back to the caller, so the body is
    // never touched.
    if (int opened = IoBlockOpening(s); opened <= 0) return opened;
    if (s.IsWriting()) {
        char text[200];
        std::snprintf(text, sizeof text, "Vertices = %d, Faces = %d", vertices.count, faceCount);
        s.WriteComment(text);
        const Box3& box = GetBoundingBox();
        // An empty box has max below min, so the centre and size comment is written only for a
        // shell that has extent.
        if (box.max.x >= box.min.x) {
            Point3 size = box.max - box.min;
            Point3 centre = box.min + size * 0.5f;
            FormatC(text, sizeof text, "bboxCenter %f %f %f bboxSize %f %f %f", centre.x, centre.y, centre.z,
                    size.x, size.y, size.z);
            s.WriteComment(text);
        }
        s.BeginKeywords();
        s.WriteTabs(s.indent);
        WriteBody(s);
        s.NextKeyword();
        s.NewLine();
    } else {
        // Only an alphanumeric character starts the keyword loop, so an empty block reads nothing.
        // ReadItem returns 0 for an unknown keyword, but the loop ends only when NextKeyword does.
        int c = s.SkipSpace();
        if (c >= 0 && std::isalnum(c) && s.BeginKeywords()) {
            do {
                ReadItem(s);
            } while (s.NextKeyword());
        }
        // Clears the vertex and face change bits that ReadItem set, keeps the count and attribute
        // bits, and marks the shell touched.
        changed = (changed & ~(kChangedVertices | kChangedFaces)) | kChangedTouched;
    }
    if (IoFailed(s, s.IoChar(s.blockClose))) return -1;
    return s.status;
}

// Flags come first, then each non-empty array under its keyword. Normals and face colours flagged
// as computed are left out of the file.
int YShell::WriteBody(AStream& s) {
    for (const Flag& f : kFlags)
        if (props & f.bit) s.Keyword(f.keyword);
    if (vertices.count > 0) {
        s.Keyword("vertex");
        vertices.Io(s);
    }
    if (vertexNormals.count > 0 && !(props & kVertexNormalsComputed)) {
        s.NewLine();
        s.Keyword("vertex_normals");
        vertexNormals.Io(s);
    }
    if (vertexColors.count > 0) {
        s.NewLine();
        s.Keyword("vertex_colors");
        vertexColors.Io(s);
    }
    if (vertexParameters.count > 0) {
        s.NewLine();
        s.Keyword("vertex_parameters");
        vertexParameters.Io(s);
    }
    if (faces.count > 0) {
        s.NewLine();
        s.Keyword("faces");
        IoFaceBlock(s, faces);
    }
    if (faceNormals.count > 0 && !(props & kFaceNormalsComputed)) {
        s.NewLine();
        s.Keyword("face_normals");
        faceNormals.Io(s);
    }
    if (faceColors.count > 0 && !(props & kFaceColorsComputed)) {
        s.NewLine();
        s.Keyword("face_colors");
        faceColors.Io(s);
    }
    if (primitives.count > 0) {
        s.Keyword("primitives");
        primitives.Io(s);
    }
    return 0;
}

// Returns 1 when a keyword matched and its data was read, and 0 otherwise. "concave" is accepted
// but sets no bit.
int YShell::ReadItem(AStream& s) {
    for (const Flag& f : kFlags)
        if (s.Keyword(f.keyword)) {
            props |= f.bit;
            return 1;
        }
    if (s.Keyword("concave")) return 1;
    if (s.Keyword("vertex")) {
        int old = vertices.count;
        vertices.MakeOwned();
        vertices.Io(s);
        // The vertex-count bit is set only when the number of vertices differs from before the
        // read. The bounding box is marked stale in either case.
        if (vertices.count != old) changed |= kChangedVertexCount;
        changed |= kChangedVertices;
        stale |= kStaleBox;
        return 1;
    }
    if (s.Keyword("vertex_normals")) {
        vertexNormals.MakeOwned();
        vertexNormals.Io(s);
        changed |= kChangedVertexAttributes;
        stale &= ~kStaleVertexNormals;
        return 1;
    }
    if (s.Keyword("vertex_colors")) {
        vertexColors.MakeOwned();
        vertexColors.Io(s);
        changed |= kChangedVertexAttributes;
        return 1;
    }
    if (s.Keyword("vertex_parameters")) {
        vertexParameters.MakeOwned();
        vertexParameters.Io(s);
        changed |= kChangedVertexAttributes;
        return 1;
    }
    if (s.Keyword("faces")) {
        faces.MakeOwned();
        IoFaceBlock(s, faces);
        changed |= kChangedFaces;
        // A new face list invalidates the all-triangles and holes properties. faceCount is zeroed
        // before GetFaceCount so that the count is taken from the list just read.
        props &= ~(kAllTriangles | kHasHoles);
        faceCount = 0;
        GetFaceCount();
        return 1;
    }
    if (s.Keyword("face_normals")) {
        faceNormals.MakeOwned();
        faceNormals.Io(s);
        int n = GetFaceCount();
        // Normals missing at the end are padded with +z up to the face count before Update runs.
        for (int i = faceNormals.count; i < n; ++i) faceNormals.Append(Point3(0, 0, 1));
        Update();
        changed |= kChangedFaceAttributes;
        stale &= ~kStaleFaceNormals;
        return 1;
    }
    if (s.Keyword("face_colors")) {
        faceColors.MakeOwned();
        faceColors.Io(s);
        int n = GetFaceCount();
        // Missing colours are padded with white in the same way.
        for (int i = faceColors.count; i < n; ++i) faceColors.Append(Point3(1, 1, 1));
        changed |= kChangedFaceAttributes;
        return 1;
    }
    if (s.Keyword("primitives")) {
        primitives.MakeOwned();
        primitives.Reserve(4000);
        primitives.Io(s);
        changed |= kChangedPrimitives;
        return 1;
    }
    return 0;
}

int WriteObjectFile(YShell& shell, const char* path) {
    AStream s(path, "w");
    if (!s.file) return -1;
    // Braces delimit every block in the written file.
    s.blockOpen = '{';
    s.blockClose = '}';
    s.WriteComment("Vorlix Version 1.0 Object");
    shell.IO(s);
    int result = s.status;
    s.Flush();
    // The result is the stream status after IO, turned into -1 when the flush fails.
    if (s.status < 0) result = -1;
    s.Close();
    return result;
}

int ReadShell(const char* path, YShell*& shell) {
    AStream s(path, "r");
    if (!s.file) return -1;
    // The first word is read lowercased into s.token. It either chooses the class or, for a given
    // shell, is checked against that shell's keyword by IO.
    if (s.SkipSpace() < 0 || s.IoLowerWord(s.token, sizeof s.token) <= 0) {
        s.Error("ReadShell:: Unknown type \n");
        return -1;
    }
    YShell* created = nullptr;
    if (!shell) {
        created = CreateShellFor(s.token);
        if (!created) {
            s.Error("ReadShell:: Unknown type \n");
            return -1;
        }
        // The new shell is held while it reads. On failure the unref deletes it, and on success
        // unrefNoDelete leaves it at count 0 for the caller.
        created->ref();
        shell = created;
    }
    int result = shell->IO(s);
    int status = s.status;
    // A read counts as sound only when the block opened and ValidateFaces returns 0. A YMesh must
    // also pass ValidateGrid.
    bool sound = result > 0 && shell->ValidateFaces(path) == 0;
    if (result == 0) s.Error("ReadShell:: %s block expected, %s found", shell->ObjectKeyword(), s.token);
    if (auto* mesh = dynamic_cast<YMesh*>(shell); sound && mesh) sound = mesh->ValidateGrid(path) == 0;
    if (!sound) {
        if (created) {
            created->unref();
            shell = nullptr;
        } else {
            // A shell that the caller supplied is kept but emptied of vertices and faces.
            shell->SetVertices(0, nullptr);
            shell->SetFaceList(0, nullptr);
        }
        return -1;
    }
    // A strip list that does not fit is dropped with a warning rather than failing the read, and
    // the status is still returned.
    if (shell->primitives.count > 0 && !StripsFit(shell->primitives, shell->GetVertexCount(), shell->GetFaceCount())) {
        ReportWarning(theReporter, "Strip list in %s does not fit the shell; strips are rebuilt\n", path);
        shell->primitives = IntArray();
    }
    if (created) created->unrefNoDelete();
    return status;
}

int ReadObjectFileByType(const char* path, int fileType, YShell*& shell) {
    // The shell is nulled first, so ReadShell always creates a new one here.
    shell = nullptr;
    if (fileType != 3) return -1;
    return ReadShell(path, shell);
}

int WritePointBlock(AStream& s, int count, Point3* points) {
    // Only the writing path emits points; reading consumes just the opening and closing
    // characters.
    if (IoFailed(s, s.IoChar(s.blockOpen))) return -1;
    if (s.IsWriting()) {
        for (int i = 0; i < count; ++i) {
            if (i > 0 && i % 4 == 3) s.NewLine();
            if (i >= 2) s.WriteSpaces(1);
            if (IoFailed(s, points[i].Io(s))) return -1;
        }
    }
    return s.IoChar(s.blockClose);
}

YShell* ReadPointFaceFile(const char* path) {
    std::FILE* file = std::fopen(path, "r");
    if (!file) return nullptr;
    CNumericScope numbers;
    // Counts beyond these cannot come from a file of sane size; they would
    // only make the arrays below huge.
    constexpr int kMaxCount = 1 << 24;
    int vertexCount = 0, faceCount = 0, ignored = 0;
    // The third header number is read but not used. Negative counts, or counts above kMaxCount,
    // fail the whole file.
    bool sound = std::fscanf(file, "%d %d %d", &vertexCount, &faceCount, &ignored) == 3 && vertexCount >= 0 &&
                 faceCount >= 0 && vertexCount <= kMaxCount && faceCount <= kMaxCount;
    PointArray vertices;
    IntArray faces;
    for (int i = 0; sound && i < vertexCount; ++i) {
        Point3 p;
        sound = std::fscanf(file, "%f %f %f", &p.x, &p.y, &p.z) == 3;
        vertices.Append(p);
    }
    for (int f = 0; sound && f < faceCount; ++f) {
        int n = 0;
        // A face may not have more corners than there are vertices. Each index is stored from
        // 1-based to 0-based, so "3 1 2 3" becomes 3, 0, 1, 2. Out-of-range indices are left to
        // ValidateFaces.
        sound = std::fscanf(file, "%d", &n) == 1 && n >= 0 && n <= vertexCount;
        faces.Append(n);
        for (int k = 0; sound && k < n; ++k) {
            int index = 0;
            sound = std::fscanf(file, "%d", &index) == 1;
            faces.Append(index - 1);
        }
    }
    std::fclose(file);
    if (!sound) {
        ReportWarning(theReporter, "%s: not a point and face list\n", path);
        return nullptr;
    }
    auto* shell = new YShell(vertices.count, vertices.data, faces.count, faces.data);
    if (shell->ValidateFaces(path) != 0) {
        // The new shell starts at count 0, so this ref and unref pair deletes it.
        shell->ref();
        shell->unref();
        return nullptr;
    }
    return shell;
}
