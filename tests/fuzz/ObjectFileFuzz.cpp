// Object files: whatever reads is then walked the way drawing and export walk a
// shell (faces, normals, triangles) and written back.
#include "FuzzFile.h"

#include "geometry/ObjectFile.h"
#include "geometry/YShell.h"
#include "vrml/YvNodeRef.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteInput(data, size, "3dv");
    YShell* read = nullptr;
    if (ReadShell(path.c_str(), read) < 0 || !read) return 0;
    YvRef<YShell> shell = read;
    shell->GetFaceCount();
    shell->ComputeFaceNormals(true);
    shell->ComputeVertexNormals();
    IntArray triangles, faceMap;
    shell->Triangulate(triangles, faceMap, true);
    WriteObjectFile(*shell, (path + ".out").c_str());
    return 0;
}
