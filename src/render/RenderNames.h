// The renderer's name tables (texture filter, texture blend, fog mode, draw
// style) with their lookups, and the material file (.3dm) reader.
#pragma once

#include "base/StrUtil.h"
#include "platform/d3d/DxTypes.h"

class AStream;

extern const EnumName kFilterNames[];
extern const EnumName kTextureBlendNames[];
extern const EnumName kFogModeNames[];
extern const EnumName kDrawStyleNames[];

// Name lookups give the first row's name with the value (null when absent);
// value lookups the value of the first row whose name equals exactly (-1).
const char* FilterName(int value);
int FilterFromName(const char* name);
const char* FogModeName(int value);
int FogModeFromName(const char* name);
const char* DrawStyleName(int value);
int DrawStyleFromName(const char* name);

// A material description read from a material file:
//
//     material {
//         diffusecolor r g b   ambientcolor r g b   specularcolor r g b
//         emissivecolor r g b  shininess s   alpha a   transparency a
//     }
//
// Keywords are case-insensitive; '#' comments out the rest of a line. Values
// the file does not name keep what the description held. "transparency" stores
// its number as the alpha, as "alpha" does: files written for this reader rely
// on it.
// Reads or writes three floats through the stream, in parentheses unless the
// mode is 1. Returns the stream's status, -1 when a value or bracket fails.
int IoColorTriple(float& r, float& g, float& b, AStream& s, int mode);

// Sets red, green and blue to the grey level and alpha to the given alpha.
void SetGreyColor(D3DCOLORVALUE& color, float grey, float alpha);

struct MaterialSpec {
    D3DMATERIAL desc;

    MaterialSpec();
    // 0 when the file cannot be opened or is not a material file; else the
    // stream's status after the block.
    int ReadFile(const char* path);
    int Read(AStream& s);
};
