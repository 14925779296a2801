// VRML output of shells: the single-shell file and the WriteVrml slots of the
// plain, indexed and grid shells. The same slots write a shell in the middle of a
// scene through the VRML writer's stream.
#include "geometry/ShellVrml.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

#include "base/AStream.h"
#include "base/CLocale.h"
#include "geometry/YMesh.h"
#include "geometry/YPolyShells.h"
#include "geometry/YShellI.h"
#include "vrml/YioTraversal.h"

namespace {

constexpr const char* kWrittenBy = "written by tovel 2.05";

// snprintf in the "C" numeric locale, whatever locale the thread runs in.
// A node holding one array field: "<name> { <field> [ ... ] }" and a line break.
// fieldName is the 2.0 field of the geometry node that holds it, or null.
void WriteArrayNode(AStream& s, const char* fieldName, const char* nodeName, const char* arrayName,
                    PointArray& values) {
    if (fieldName) s.Keyword(fieldName);
    s.Keyword(nodeName);
    s.IoChar(s.blockOpen);
    s.Keyword(arrayName);
    values.Io(s);
    s.IoChar(s.blockClose);
    s.NewLine();
}

// A text, then a line break.
void WriteLine(AStream& s, const char* text) {
    s.WriteToken(text);
    s.NewLine();
}

// The vertex parameters as "u v," lines inside "point [ ]".
void WriteTexCoordNode(AStream& s, bool vrml2, PointArray& parameters) {
    if (vrml2) s.Keyword("texCoord");
    s.Keyword(vrml2 ? "TextureCoordinate" : "TextureCoordinate2");
    s.IoChar(s.blockOpen);
    s.Keyword("point");
    s.IoChar('[');
    for (Point3& p : parameters) {
        s.IoFloat(p.x);
        s.IoFloat(p.y);
        s.IoChar(',');
        s.NewLine();
    }
    s.IoChar(']');
    s.IoChar(s.blockClose);
    if (!vrml2) s.WriteToken("TextureCoordinateBinding { value PER_VERTEX_INDEXED }");
    s.NewLine();
}

// One index list of the faces: every entry on a line of its own as " i, j, k, -1",
// entries separated by ','. index maps a face-list value to the value written.
template <class Map>
void WriteIndexList(AStream& s, const char* name, const IntArray& faces, Map index) {
    s.Keyword(name);
    s.IoChar('[');
    FaceWalker walk(faces);
    FaceEntry e;
    bool first = true;
    while (walk.Next(e)) {
        if (!first) s.IoChar(',');
        first = false;
        s.NewLine();
        for (int k = 0; k < e.n; ++k) {
            int32_t v = index(e.indices[k]);
            s.IoInt(v);
            s.IoChar(',');
        }
        int32_t end = -1;
        s.IoInt(end);
    }
    s.IoChar(']');
}

// The shared frame of the plain and indexed slots: node, comments, coordinates,
// normals, colours and texture coordinates; the face lists are left to `faces`.
// perVertexNormals tells the face writer whether vertex normals were written.
template <class FaceWriter>
int WriteShellNode(YShell& shell, AStream& s, int version, bool lineSet, const char* commentLabel,
                   FaceWriter faces) {
    const bool vrml2 = version != 0;
    s.Keyword(vrml2 ? (lineSet ? "IndexedLineSet" : "IndexedFaceSet") : "Separator");
    s.IoChar(s.blockOpen);
    s.indent++;

    char text[256];
    FormatC(text, sizeof text, " %s Vertices = %d, Faces = %d", commentLabel, shell.vertices.count,
            shell.GetFaceCount());
    s.WriteComment(text);
    const Box3& box = shell.GetBoundingBox();
    Point3 size = box.max - box.min;
    Point3 centre = box.min + size * 0.5f;
    FormatC(text, sizeof text, "bboxCenter %f %f %f bboxSize %f %f %f", centre.x, centre.y, centre.z, size.x,
            size.y, size.z);
    s.WriteComment(text);

    if (shell.vertices.count > 0)
        WriteArrayNode(s, vrml2 ? "coord" : nullptr, vrml2 ? "Coordinate" : "Coordinate3", "point", shell.vertices);

    bool perVertexNormals = false;
    if (!(vrml2 && lineSet)) {
        const char* field = vrml2 ? "normal" : nullptr;
        if (shell.vertexNormals.count == 0 || (shell.props & YShell::kFaceted)) {
            if (shell.faceNormals.count > 0) {
                WriteArrayNode(s, field, "Normal", "vector", shell.faceNormals);
                WriteLine(s, vrml2 ? "normalPerVertex FALSE" : "NormalBinding { value PER_FACE }");
            }
        } else {
            WriteArrayNode(s, field, "Normal", "vector", shell.vertexNormals);
            perVertexNormals = true;
            if (vrml2) {
                s.WriteToken("normalPerVertex TRUE");
                s.NewLine();
                WriteLine(s, "creaseAngle 3.14");
            } else {
                WriteLine(s, "NormalBinding { value PER_VERTEX_INDEXED }");
            }
        }
    }

    PointArray* colours = shell.vertexColors.count > 0 ? &shell.vertexColors
                          : shell.faceColors.count > 0 ? &shell.faceColors
                                                       : nullptr;
    if (colours) {
        const bool perVertex = colours == &shell.vertexColors;
        if (vrml2) {
            WriteArrayNode(s, "color", "Color", "color", *colours);
            WriteLine(s, perVertex ? "colorPerVertex TRUE" : "colorPerVertex FALSE");
        } else {
            WriteArrayNode(s, nullptr, "Material", "diffuseColor", *colours);
            WriteLine(s, perVertex ? "MaterialBinding { value PER_VERTEX_INDEXED }" : "MaterialBinding { value PER_FACE }");
        }
    }

    if (shell.vertexParameters.count > 0 && !(vrml2 && lineSet)) WriteTexCoordNode(s, vrml2, shell.vertexParameters);

    if (shell.faces.count > 0) {
        if (!vrml2) {
            s.Keyword(lineSet ? "IndexedLineSet" : "IndexedFaceSet");
            s.IoChar(s.blockOpen);
            s.indent++;
        }
        faces(perVertexNormals);
        if (!vrml2) {
            s.indent--;
            s.IoChar(s.blockClose);
        }
    }

    s.indent--;
    const int result = s.IoChar(s.blockClose);
    s.Flush();
    return s.status < 0 ? -1 : result;
}

}  // namespace

int YShell::Do(YioTraversal& t) { return WriteVrml(*t.stream, t.vrml2); }

int YShell::WriteVrml(AStream& s, int version) {
    return WriteShellNode(*this, s, version, IsA(&YPolyline::classType), "Shell", [&](bool) {
        WriteIndexList(s, "coordIndex", faces, [](int32_t v) { return v; });
    });
}

int YShellI::WriteVrml(AStream& s, int version) {
    const bool vrml2 = version != 0;
    const bool lineSet = IsA(&YPolyline::classType) || IsA(&YPolylineI::classType);
    // A face-list value outside the records stands for record 0, as for drawing.
    auto record = [this](int32_t v) -> const VertexRecord* {
        if (vertexRecords.count == 0) return nullptr;
        return &vertexRecords[v >= 0 && v < vertexRecords.count ? v : 0];
    };
    return WriteShellNode(*this, s, version, lineSet, "ShellI", [&](bool perVertexNormals) {
        WriteIndexList(s, "coordIndex", faces, [&](int32_t v) {
            const VertexRecord* r = record(v);
            return r ? r->position : 0;
        });
        // Normal indices only go with the vertex normals: with face normals (a
        // faceted shell) the file binds one normal per face in face order.
        if (perVertexNormals)
            WriteIndexList(s, "normalIndex", faces, [&](int32_t v) {
                const VertexRecord* r = record(v);
                return r ? r->normal : 0;
            });
        if (vertexColors.count > 0)
            WriteIndexList(s, vrml2 ? "colorIndex" : "materialIndex", faces, [&](int32_t v) {
                const VertexRecord* r = record(v);
                return r ? r->color : 0;
            });
        if (vertexParameters.count > 0 && !(vrml2 && lineSet))
            WriteIndexList(s, vrml2 ? "texCoordIndex" : "textureCoordIndex", faces, [&](int32_t v) {
                const VertexRecord* r = record(v);
                return r ? r->parameter : 0;
            });
    });
}

int YMesh::WriteVrml(AStream& s, int version) {
    if (faces.count > 0) return YShell::WriteVrml(s, version);
    // The implicit cells as a face list for the time of the write; the mesh keeps
    // everything else as it was.
    IntArray grid;
    if (CellCount() > 0) MakeGridFaces(grid, rows, cols, true, false, false);
    const int32_t savedFaceCount = faceCount;
    const uint32_t savedProps = props;
    std::swap(faces, grid);
    faceCount = 0;
    int result = YShell::WriteVrml(s, version);
    std::swap(faces, grid);
    faceCount = savedFaceCount;
    props = savedProps;
    return result;
}

int WriteShellAsVrml(YShell& shell, const char* path, int version) {
    AStream s(path, "w");
    if (!s.file) return s.status < 0 ? s.status : -1;
    s.commentChar = '#';
    s.blockOpen = '{';
    s.blockClose = '}';
    s.arrayOpen = '[';
    s.arrayClose = ']';
    s.separator = ',';
    s.plainTriples = 1;

    s.WriteComment(version ? "VRML V2.0 utf8" : "VRML V1.0 ascii");
    s.WriteComment(kWrittenBy);
    if (version) {
        s.Keyword("Shape");
        s.IoChar(s.blockOpen);
        s.Keyword("geometry");
    } else {
        s.Keyword("Separator");
        s.IoChar(s.blockOpen);
        s.WriteToken("ShapeHints {shapeType\tSOLID  faceType\tCONVEX }");
    }
    s.indent++;
    s.NewLine();
    shell.WriteVrml(s, version);
    s.indent--;
    return s.IoChar(s.blockClose);
}
