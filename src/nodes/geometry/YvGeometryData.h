// What the VRML 2.0 geometry builders share: the data nodes taken from their
// SFNode fields (the effective node, only of the right class and with values),
// and the message sink with the verbose setting of the browser.
#pragma once

#include <cstdarg>

#include "base/PointArray.h"

class Reporter;
class YTraversal;
class YvColor;
class YvCoordinate;
class YvNode;
class YvSFNode;
class YvTextureCoordinate;
class Yv2Normal;

// The node of the field (its effective node) when it is of the class and holds
// at least one value; else null.
YvCoordinate* UsableCoordinate(const YvSFNode& field, YTraversal* t = nullptr);
YvColor* UsableColor(const YvSFNode& field, YTraversal* t = nullptr);
Yv2Normal* UsableNormal(const YvSFNode& field, YTraversal* t = nullptr);
YvTextureCoordinate* UsableTexCoord(const YvSFNode& field, YTraversal* t = nullptr);
YvTextureCoordinate* UsableTexCoord(YvNode* node, YTraversal* t = nullptr);

// Normals a file gives point to the front of their faces. Drawing negates every
// normal of a shape whose front faces run clockwise (ccw FALSE), as the normals
// computed from the corners point to the other side; given normals are stored
// negated for such a shape, so that they reach the lighting as given.
void GivenNormalsFaceTheFront(PointArray& normals, bool ccw);

// The builders' messages: to the reporter of the traversal's browser, else the
// global one. The detailed ones only while the browser's verbose setting is on.
class BuildMessages {
public:
    explicit BuildMessages(YTraversal* t);
    void Verbose(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Always(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool verbose() const { return verbose_; }

private:
    void Send(const char* format, va_list args);
    Reporter* sink_ = nullptr;
    bool verbose_ = false;
};

// The points of a TextureCoordinate (z = 0) repeated from the start until there
// are at least `needed`; empty for no node.
void TexCoordsAtLeast(const YvTextureCoordinate* node, int needed, PointArray& out);
