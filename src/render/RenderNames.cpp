/*
 * Holds the name tables for filters, texture blends, fog modes and draw styles, each starting with
 * a -1 "<Invalid>" row and ending with a null-name row, and the lookups that search them. Fog
 * modes and draw styles list each value under two spellings, so value lookups accept both while
 * name lookups return the first. Colour triples pass through AStream, and a material block is read
 * into a D3DMATERIAL with shininess scaled and one alpha spread over all four colours.
 */
#include "render/RenderNames.h"

#include <cstring>

#include "base/AStream.h"
#include "base/TextForms.h"

const EnumName kFilterNames[] = {{-1, "<Invalid>"},
                                 {1, "Nearest"},
                                 {2, "Linear"},
                                 {3, "Mipmap_Nearest_Nearest"},
                                 {4, "Mipmap_Linear_Nearest"},
                                 {5, "Mipmap_Nearest_Linear"},
                                 {6, "Mipmap_Linear_Linear"},
                                 {0, nullptr}};

const EnumName kTextureBlendNames[] = {
    {-1, "<Invalid>"}, {1, "Decal"},        {2, "Modulate"}, {3, "DecalAlpha"}, {4, "ModulateAlpha"},
    {5, "DecalMask"},  {6, "ModulateMask"}, {7, "Copy"},     {8, "Add"},        {0, nullptr}};

// FogModeName(3) gives "linear", the first row with 3; FogModeFromName("LINEAR") also gives 3,
// while "Linear" matches no row and gives -1.
const EnumName kFogModeNames[] = {{-1, "<Invalid>"},   {0, "none"}, {3, "linear"}, {1, "exp"},
                                  {2, "exp2"},         {0, "NONE"}, {3, "LINEAR"}, {1, "EXPONENTIAL"},
                                  {2, "EXPONENTIAL2"}, {0, nullptr}};

const EnumName kDrawStyleNames[] = {
    {-1, "<Invalid>"}, {0, "Vertices"},      {1, "BoundingBoxes"}, {2, "Wireframe"},
    {3, "Solid"},      {4, "NonLighted"},    {5, "Flat"},          {6, "Gouraud"},
    {0, "vertices"},   {1, "boundingboxes"}, {2, "wireframe"},     {3, "solid"},
    {4, "nonlighted"}, {5, "flat"},          {6, "gouraud"},       {0, nullptr}};

const char* FilterName(int value) { return EnumNameFromValue(kFilterNames, value); }
int FilterFromName(const char* name) { return EnumValueFromName(kFilterNames, name); }
const char* FogModeName(int value) { return EnumNameFromValue(kFogModeNames, value); }
int FogModeFromName(const char* name) { return EnumValueFromName(kFogModeNames, name); }
const char* DrawStyleName(int value) { return EnumNameFromValue(kDrawStyleNames, value); }
int DrawStyleFromName(const char* name) { return EnumValueFromName(kDrawStyleNames, name); }

int IoColorTriple(float& r, float& g, float& b, AStream& s, int mode) {
    // Mode 1 reads or writes the bare numbers; any other mode wraps them in parentheses.
    const bool brackets = mode != 1;
    if (brackets && IoFailed(s, s.IoChar('('))) return -1;
    for (float* v : {&r, &g, &b})
        if (IoFailed(s, s.IoFloat(*v))) return -1;
    if (brackets && IoFailed(s, s.IoChar(')'))) return -1;
    return s.status;
}

void SetGreyColor(D3DCOLORVALUE& color, float grey, float alpha) {
    color.r = color.g = color.b = grey;
    color.a = alpha;
}

MaterialSpec::MaterialSpec() {
    desc.dwSize = sizeof desc;
    // Ramp size 16 is set before any file is read; the file format has no keyword for it.
    desc.dwRampSize = 16;
}

int MaterialSpec::ReadFile(const char* path) {
    AStream s(path, "r");
    if (!s.file) return 0;
    // '#' comments are turned on only for files opened here; Read on another stream keeps that
    // stream's settings.
    s.commentChar = '#';
    return Read(s);
}

int MaterialSpec::Read(AStream& s) {
    char word[AStream::kTokenSize];
    // The first word, lowercased, must be material; the '{' after it is read without checking the
    // result.
    if (s.SkipSpace() < 0 || s.IoLowerWord(word) <= 0 || std::strcmp(word, "material") != 0) return 0;
    s.IoChar('{');
    auto colour = [&s](D3DCOLORVALUE& c) {
        s.IoFloat(c.r);
        s.IoFloat(c.g);
        s.IoFloat(c.b);
    };
    for (;;) {
        const int next = s.SkipSpace();
        // A '}' or the end of the stream closes the block; the brace itself is consumed by the
        // IoChar after the loop.
        if (next < 0 || next == '}') break;
        if (s.IoLowerWord(word) <= 0) break;
        if (std::strcmp(word, "ambientcolor") == 0) {
            colour(desc.ambient);
        } else if (std::strcmp(word, "diffusecolor") == 0) {
            colour(desc.diffuse);
        } else if (std::strcmp(word, "specularcolor") == 0) {
            colour(desc.specular);
        } else if (std::strcmp(word, "emissivecolor") == 0) {
            colour(desc.emissive);
        } else if (std::strcmp(word, "shininess") == 0) {
            float shininess = 0;
            // Shininess is scaled by 128, so 0.5 becomes a power of 64; a failed read leaves power
            // unchanged.
            if (s.IoFloat(shininess) > 0) desc.power = shininess * 128.0f;
        } else if (std::strcmp(word, "alpha") == 0 || std::strcmp(word, "transparency") == 0) {
            float a = 0;
            // One alpha goes to all four colours: alpha 0.25 sets the diffuse, ambient, specular
            // and emissive alpha to 0.25.
            if (s.IoFloat(a) > 0) desc.diffuse.a = desc.ambient.a = desc.specular.a = desc.emissive.a = a;
        } else {
            // An unknown keyword is reported and ends the block; values read before it stay.
            s.Error("Bad keyword in reading material ");
            break;
        }
    }
    s.IoChar('}');
    return s.status;
}
