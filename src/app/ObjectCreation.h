// The geometry behind the view's object commands, free of any window: the
// shapes of the Create Object dialog by name, the sampling of a parametric
// surface into a grid mesh, the height-field scene, the font logo (text as a
// solid, a plate with the letters cut out, or outlines) and its outlines as
// extrusion tubes, and the rotation text of the Morph dialog.
#pragma once

#include <string>
#include <vector>

#include "platform/GlyphOutline.h"

class YMesh;
class YShell;
class YSurface;
class YvNode;
class YvScene;
class YvSFRotation;

// The values of the Create Object dialog.
struct CreateObjectValues {
    static constexpr int kMaxTypeChars = 60;
    static constexpr int kMinSteps = 1, kMaxSteps = 5000;
    int stepsX = 32;
    int stepsY = 16;
    std::string type = "tilbo";
    float umax = 1.0f, umin = 0, vmax = 1.0f, vmin = 0;
    float radius = 1.0f;
    float height = 2.0f;
    int append = 0;  // the object joins the world shown instead of replacing it
};

// The dialog's list of types, in its order.
extern const std::vector<const char*> kObjectTypeNames;

enum class ObjectKind {
    Built,        // a shell was built (or a builder gave none: the shell is null)
    HeightField,  // "heightfield from image": a scene from an image file instead
    Unknown,      // no such type
};

// The shell that type names (exact, case-sensitive, first match), reference
// count 0, or null when the type builds nothing. "sphere" and "spheresubdiv"
// limit stepsX to 5 in values first.
YShell* BuildObjectOfType(CreateObjectValues& values, ObjectKind& kind);

// The node that stands for a made object in a world: in VRML 2.0 a Shape with
// a default Material around the shell as an IndexedFaceSet (seen from both
// sides, since surfaces are open), lit as any shape; in VRML 1.0 a node
// holding the shell, drawn with the material in effect. Reference count 0.
YvNode* BuildObjectNode(YShell& shell, bool vrml2);

// The surface sampled at (stepsX + 1) x (stepsY + 1) points over [umin, umax]
// x [vmin, vmax], row by row along v: a grid mesh with texture parameters over
// 0..1, and the surface's normals when it gives them. Reference count 0.
YMesh* BuildParametricGrid(YSurface& surface, float umin, float umax, float vmin, float vmax, int stepsX,
                           int stepsY);

// A VRML 1.0 scene that shows the image at path as a landscape: Texture2
// "Texture" of the image, a quarter turn about x, a vertical scale of 0.2 and
// an ImageElevationGrid whose heights come from the image. Reference count 0.
YvScene* BuildHeightFieldScene(const std::string& path);

// The values of the New Font Logo dialog.
struct FontLogoValues {
    FontLogoValues() { font.height = 40; }
    platform::FontRequest font;  // "Arial", height 40, weight 400
    int extrude = 1;
    float extrusion = 1.0f;
    std::string text = "tovel";
    int top = 1;
    std::string faceName;
    int bottom = 1;
    int textureParameters = 0;
    float invertSize = 2.0f;
    int invert = 0;
    int alignment = -1;  // radio index: 0 left, 1 center, 2 right, -1 none
    int outlineOnly = 0;
};

// The logo of values.text in font: a polyline of the glyph contours with
// "Outline only", else a shell, optionally turned into a plate with the
// letters as holes, swept into a solid, and triangulated. Reference count 0;
// null when the text gives no contours.
YShell* BuildFontLogoShell(platform::FontContext& font, const FontLogoValues& values);

// A VRML 2.0 group of one thin square Extrusion tube along every contour of
// the shell's face list that has more than one point. Reference count 0.
YvNode* BuildExtrusionScene(const YShell& contours);

// The Morph dialog's rotation text: axis x y z and the angle in degrees.
std::string FormatRotationDegrees(const YvSFRotation& rotation);
// Parses that text (missing numbers: 0 0 1 0); the axis is normalised unless
// zero and the angle converted to radians. True when the rotation counts as set
// (|angle| > 0.00001).
bool ParseRotationDegrees(const std::string& text, float axis[3], float& radians);
