// The VRML 1.0 AsciiText node (also read as Text3): lines of text laid out with
// the current FontStyle, optionally extruded.
#pragma once

#include <cstdint>
#include <string>

#include "vrml/YvMFString.h"
#include "vrml/YvMFields.h"
#include "vrml/YvSFields.h"
#include "nodes/geometry/YvNodeShell.h"

class YvAsciiText : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum Justification : int32_t { kLeft = 0, kCenter = 1, kRight = 2 };
    // ALL does not include INVERT.
    enum Part : int32_t { kSides = 1, kTop = 2, kBottom = 4, kInvert = 8, kAll = 7 };

    YvAsciiText();
    YvFieldData* getFieldData() override;
    // The strings laid out line below line in the face of the current
    // FontStyle, cut out of a plate with INVERT, swept along the first two
    // extrusion vectors when there are more than one, then triangulated. 0
    // without a browser (no shell), else 1, also when the font cannot be made.
    int BuildShell(YTraversal& t) override;

    // The face that a FontStyle family asks for: the three generic words name
    // the usual faces, any other text is a face name itself.
    static std::string FaceForFamily(const char* family);

    YvMFString string;
    YvSFFloat spacing{1};
    YvSFEnum justification{kLeft};
    YvMFFloat width;
    YvMFVec3f extrusion;
    YvSFBitMask parts;
    YvMFFloat bevel;           // kept, not used by the shell
    YvSFVec2f invertScale{2, 2};  // kept, not used by the shell

    static YvClassFields fields;
};
