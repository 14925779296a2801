// Shell-to-VRML converters: polygon meshes turned into new VRML 2.0 nodes
// (reference count 0; the caller references what it keeps). The IndexedFaceSet
// uses them to split a face-coloured shell into one Shape per colour.
#pragma once

#include "base/PointArray.h"

class Matrix4;
struct VertexRecord;
class YShell;
class YShellI;
class YTraversal;
class Yv2Normal;
class YvPolygon;
class YvColor;
class YvCoordinate;
class YvMFNode;
class YvNode;
class YvTextureCoordinate;
class Yv2IndexedFaceSet;
class Yv2Material;

// A Coordinate node holding a copy of the points, each transformed by matrix
// when one is given.
YvCoordinate* MakeCoordinateNode(const PointArray& points, const Matrix4* matrix);
// A Normal node holding a copy of the vectors, each multiplied by the normal
// matrix of matrix (its inverse transposed, without translation; not
// renormalised) when one is given.
Yv2Normal* MakeNormalNode(const PointArray& vectors, const Matrix4* matrix);
// A Color node holding a copy of the colours.
YvColor* MakeColorNode(const PointArray& colors);
// A TextureCoordinate node holding x and y of each parameter, transformed by the
// texture matrix when one is given.
YvTextureCoordinate* MakeTexCoordNode(const PointArray& parameters, const Matrix4* textureMatrix);

// The same builders over the count entries that the index list picks, in list
// order; an index outside the array picks 0 0 0.
YvCoordinate* MakeCoordinateNodeSubset(const PointArray& points, int count, const int32_t* indices,
                                       const Matrix4* matrix);
Yv2Normal* MakeNormalNodeSubset(const PointArray& vectors, int count, const int32_t* indices, const Matrix4* matrix);
YvColor* MakeColorNodeSubset(const PointArray& colors, int count, const int32_t* indices);
YvTextureCoordinate* MakeTexCoordNodeSubset(const PointArray& parameters, int count, const int32_t* indices,
                                            const Matrix4* textureMatrix);
// The same builders over the count vertex records that the index list picks:
// each record gives its position (normal, colour, parameter) index.
YvCoordinate* MakeCoordinateNodeIndexed(const PointArray& points, int count, const int32_t* indices,
                                        const Matrix4* matrix, const VertexRecord* records, int recordCount);
Yv2Normal* MakeNormalNodeIndexed(const PointArray& vectors, int count, const int32_t* indices, const Matrix4* matrix,
                                 const VertexRecord* records, int recordCount);
YvColor* MakeColorNodeIndexed(const PointArray& colors, int count, const int32_t* indices,
                              const VertexRecord* records, int recordCount);
YvTextureCoordinate* MakeTexCoordNodeIndexed(const PointArray& parameters, int count, const int32_t* indices,
                                             const Matrix4* textureMatrix, const VertexRecord* records,
                                             int recordCount);

// One IndexedFaceSet for an indexed shell: coordIndex through the vertex records
// (reversed per face with reverse), colorIndex, texCoordIndex and normalIndex only
// where a record's index differs from its position index; no colours with noColor.
Yv2IndexedFaceSet* ShellIToIndexedFaceSet(YShellI& shell, bool reverse, const Matrix4* matrix,
                                          const Matrix4* textureMatrix, bool solid, bool noColor);

// One Polygon node for a whole shell: coord from the vertices, color from the
// vertex colours only, one TextureCoordinate from the parameters, coordIndex
// from the face list; no crease angle.
YvPolygon* ShellToPolygon(YShell& shell, bool reverse, const Matrix4* matrix, const Matrix4* textureMatrix,
                          bool solid);

// One IndexedFaceSet for one face of n vertex indices (vertex records for an
// indexed shell): the picked coordinates, normals, colours and parameters in
// face order, coordIndex 0 .. n-1 (reversed with reverse), its shell built at
// once with t.
Yv2IndexedFaceSet* FaceToIndexedFaceSet(YTraversal& t, YShell& shell, int n, const int32_t* indices, bool reverse,
                                        bool solid, const Matrix4* matrix, const Matrix4* textureMatrix);
Yv2IndexedFaceSet* FaceIToIndexedFaceSet(YTraversal& t, YShellI& shell, int n, const int32_t* indices, bool reverse,
                                         bool solid, const Matrix4* matrix, const Matrix4* textureMatrix);

// One IndexedFaceSet per face of more than two vertices (holes as faces of
// their own), appended to out. True when out is not empty.
bool ShellToFaceSets(YTraversal& t, YShell& shell, bool reverse, bool solid, const Matrix4* matrix,
                     const Matrix4* textureMatrix, YvMFNode& out);

// One Shape per distinct face colour of the shell, the colour met last first,
// appended to out. Each shape's appearance holds a copy of the template material
// with the colour as diffuse (or emissive) colour, and the texture and texture
// transform when given; null or the not-applied mark stand for none. True when
// out is not empty.
bool ShellToShapesByColor(YShellI& shell, YvNode* material, YvNode* texture, YvNode* textureTransform,
                          bool solid, bool reverse, bool emissive, YvMFNode& out);

// Marks every field of the material that equals its VRML default as default,
// so that it is not written.
void MarkMaterialDefaults(Yv2Material& material);

// A new Material with the template's non-default values; values equal to the
// VRML defaults are marked default so that they are not written.
Yv2Material* CopyMaterial(YvNode* templateMaterial);

// One IndexedFaceSet for a plain shell: coordinates (through matrix), vertex
// colours per vertex or else face colours per face, texture coordinates
// (through textureMatrix) and coordIndex from the face list, each face
// reversed with reverse; crease angle 3.16 unless the shell is faceted. No
// normals and no other index lists. The caller keeps the shell.
Yv2IndexedFaceSet* ShellToIndexedFaceSet(YShell& shell, bool reverse, const Matrix4* matrix,
                                         const Matrix4* textureMatrix, bool solid);
