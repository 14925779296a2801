// The editing tools' pointer handlers: YMoveTransformHandler picks an object
// and drags the translation, scale or rotation of the Transform above it;
// YNewObjectHandler inserts a new Transform holding a template shape where
// the user clicks. Both find (or make) the Transform to edit from a pick
// through YTransformPathHandler. The transform tool sheet's pages install
// them in the browser's handler slot.
#pragma once

#include <functional>
#include <string>

#include "base/Plane3.h"
#include "core/YEventHandler.h"
#include "vrml/YvSFields.h"

class YvField;

// How a pick chooses the Transform to edit; the names are those the
// selection-mode page shows and accepts.
enum YTransformSelectMode {
    kSelectTopLevel = 0,
    kSelectTopLevelDef = 1,
    kSelectBottomLevelDef = 2,
    kSelectBottomLevel = 3,
    kSelectBottomShape = 4,
    kSelectBottomShapeSingle = 5,
    kSelectModeCount = 13,  // 6 "material" .. 12 "vertex" select like "bottom shape"
};

// The name of a selection mode; null outside 0..12.
const char* TransformSelectModeName(int mode);
// The mode a name stands for; -1 for a name not in the table.
int TransformSelectModeFromName(const std::string& name);

// The two process-wide selection settings that every new handler copies:
// mode 0 ("top level") and no selection below inlines until changed.
struct YTransformSelection {
    int mode = kSelectTopLevel;
    bool insideInlines = false;
};
YTransformSelection& TransformSelection();

// What a handler reports its edited value to (a tool page).
class YTransformValuePage {
public:
    virtual ~YTransformValuePage() = default;
    virtual void ShowValueText(const std::string& text) = 0;
};

// An open tree editor following the handler: the path of the chosen node
// selected, and a path through a newly inserted Transform expanded. Either
// may be empty (no editor).
struct YTreeEditorFollower {
    std::function<void(const YvNodePath&)> selectPath;
    std::function<void(const YvNodePath&)> expandPath;
};

class YTransformPathHandler : public YPathHandler {
    RT_DECLARE_TYPE()
public:
    enum { MAP_SCREEN = 0, MAP_WORLD = 1, MAP_LOCAL = 2 };
    enum { FIELD_TRANSLATION = 0, FIELD_CENTER = 1, FIELD_SCALE = 2, FIELD_SCALE_ORIENTATION = 3, FIELD_ROTATION = 4 };

    // selectMode and insideInlines from the process-wide selection settings.
    explicit YTransformPathHandler(YView* view = nullptr);

    // From the hit's path: the node to edit, editPath (the path above it),
    // pathMatrix, editedNode and editedField. False when the pick cannot be
    // related to a Transform.
    bool SetupTransformPath();
    // editedField = the field of editedNode for the selector; false when the
    // node has none.
    bool SelectField(int selector);
    // Wraps the node at path entry index into a new Transform in its parent's
    // field; the entry becomes the Transform (the node follows below it). 1,
    // or 0 when the parent holds the node in no node field.
    int InsertTransform(YvNodePath& path, int index);
    // A new VRML 1.0 Transform as the separator's first child, made the edited
    // node, with its field chosen by selector.
    bool CreateTransformIn(int selector, YvNode* separator);
    // The pointer point (normalised window coordinates with depth) in world
    // and in editPath's space by mapMode. 0 when the mapping plane is parallel
    // to the pointer ray (the unprojected point then stands in), else 1.
    int MapPoint(const Point3& p, Point3& world, Point3& local);
    // The edited field's value as text to the owning page.
    void ShowValue();
    void ShowValueText(const std::string& text);
    // The text into the edited field by the field's own text form; true when
    // it was accepted.
    bool SetValueFromString(const char* text);

    int mapMode = MAP_SCREEN;
    Plane3 plane{0, 0, 1, 0};  // the points p with normal·p = d
    int selectMode = kSelectTopLevel;
    bool insideInlines = false;
    YTransformValuePage* ownerPage = nullptr;  // not owned; the page clears it when it lets go
    int fieldSelector = FIELD_TRANSLATION;
    bool uniformScale = true;
    bool trackball = true;
    int axisMask = 3;  // 1 x, 2 y, 4 z
    YvNodeRef editedNode;
    YvField* editedField = nullptr;  // a field of editedNode
    YTreeEditorFollower treeEditor;

protected:
    Point3 NdcToWorld(const Point3& p) const;
    Point3 WorldToNdc(const Point3& p) const;
};

class YMoveTransformHandler : public YTransformPathHandler {
    RT_DECLARE_TYPE()
public:
    using YTransformPathHandler::YTransformPathHandler;

    // Picks and chooses the Transform; 0 when a drag starts, 1 otherwise (a
    // pick that cannot be edited is warned about).
    int OnLButtonDown(uint32_t flags, const Point3& p) override;
    int OnLButtonDblClk(uint32_t, const Point3&) override { return 2; }
    // While dragging: the edited field follows the pointer.
    int OnMouseMove(uint32_t flags, const Point3& p) override;
    int OnLButtonUp(uint32_t, const Point3&) override {
        state = 2;
        return 2;
    }

    Point3 lastScreen{0, 0, 0};    // previous pointer position with depth
    Point3 lastLocal{0, 0, 0};     // previous mapped point in editPath's space
    Point3 centerScreen{0, 0, 0};  // window position of the picked box's centre
};

class YNewObjectHandler : public YTransformPathHandler {
    RT_DECLARE_TYPE()
public:
    using YTransformPathHandler::YTransformPathHandler;

    // templateNode = a Shape with a new Box, Cone, Cylinder or Sphere for
    // those exact names, else a Shape without geometry. 1.
    int SetObjectType(const char* name);
    // A new Transform at position holding templateNode, added to targetGroup;
    // 1, or 0 when either is missing.
    int Insert(const Point3& position);

    // Inserts at the pointer (with Shift at the surface hit); 0 after an
    // insertion, else 1.
    int OnLButtonDown(uint32_t flags, const Point3& p) override;
    int OnLButtonDblClk(uint32_t, const Point3&) override { return 2; }
    // Shows where a click would insert.
    int OnMouseMove(uint32_t flags, const Point3& p) override;
    int OnLButtonUp(uint32_t, const Point3&) override { return 2; }

    YvNodeRef targetGroup;
    YvNodeRef templateNode;  // shared by every insertion
    // Set by the page, not consulted by the insertion.
    bool copyInstances = false;
    YvSFVec3f newScale{1, 1, 1};
    YvSFRotation newRotation{0, 0, 1, 0};

private:
    // The pointer's depth: that of the current camera's position.
    float EyeDepth() const;
};
