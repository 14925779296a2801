/*
 * Loads a grid world in tiles. Each render computes the viewer's cell from the eye position. Only
 * when that cell differs from `currentCell` does it look up or create the cell's record and add
 * the cell's Inline to `children`, once per cell. Records stay in `cells` for the node's lifetime,
 * so the children grow with every cell visited.
 */
#include "nodes/grouping/YvMetaverse.h"

#include <cstdio>
#include <string>

#include "vrml/YTraversal.h"
#include "nodes/grouping/Yv2Inline.h"

RT_DEFINE_TYPE(YvMetaverse, Yv2Group);

namespace {
using namespace yv2GroupDecl;
const YvFieldDecl kMetaverseFields[] = {
    kBboxSize,
    kBboxCenter,
    {"start", kYvExposedField, yvFieldOf<&YvMetaverse::start>},
    {"end", kYvExposedField, yvFieldOf<&YvMetaverse::end>},
    {"spacing", kYvExposedField, yvFieldOf<&YvMetaverse::spacing>},
    {"proxy", kYvExposedField, yvFieldOf<&YvMetaverse::proxy>},
    {"urlPrefix", kYvExposedField, yvFieldOf<&YvMetaverse::urlPrefix>},
    kChildren,
    kAddChildren,
    kRemoveChildren,
};
}  // namespace

YvClassFields YvMetaverse::fields(kMetaverseFields);

YvMetaverse::YvMetaverse() {
    urlPrefix.allocValues(0);
    fields.attach(this);
}
YvFieldData* YvMetaverse::getFieldData() { return fields.data(); }

YvMetaverse::~YvMetaverse() {
    children.removeAll();
    cells.clear();
    currentCell[0] = currentCell[1] = currentCell[2] = -1;
}

// An index must fit an int: a tiny spacing or a far viewer would give a
// quotient beyond it, and such a position counts as outside.
bool YvMetaverse::computeCell(const Point3& position, int cell[3]) const {
    const float startAt[3] = {start.x, start.y, start.z}, endAt[3] = {end.x, end.y, end.z};
    const float step[3] = {spacing.x, spacing.y, spacing.z};
    for (int axis = 0; axis < 3; ++axis) {
        cell[axis] = 0;
        if (!(step[axis] > 0)) continue;
        const float c = position[axis];
        // Example: with start 0, spacing 1 and end 1 on x, x = 0.5 gives q = 0.5 and index 0,
        // while x = 1 lies outside.
        if (c >= endAt[axis]) return false;
        const float q = (c - startAt[axis]) / step[axis];
        // `!(q >= 0)` also rejects a NaN quotient. The upper bound keeps the conversion to int in
        // range.
        if (!(q >= 0) || q >= 2147483520.0f) return false;
        cell[axis] = int(q);
    }
    return true;
}

MetaverseCell* YvMetaverse::findCell(int i, int j, int k) {
    for (MetaverseCell& c : cells)
        if (c.i == i && c.j == j && c.k == k) return &c;
    return nullptr;
}

YvNode* YvMetaverse::createCellInline(int i, int j, int k) {
    auto* tile = new Yv2Inline;
    char name[48];
    std::snprintf(name, sizeof name, "%d_%d_%d.wrl", i, j, k);
    // Prefix "tiles/" and cell (2, 0, 5) give "tiles/2_0_5.wrl". With no prefix value the url is
    // "2_0_5.wrl" alone.
    std::string url = urlPrefix.getNum() > 0 ? urlPrefix.get1Value(0).getString() : "";
    url += name;
    const char* texts[] = {url.c_str()};
    tile->url.setValues(1, texts);
    return tile;
}

int YvMetaverse::Do(YglRenderTraversal& t) {
    int cell[3];
    // Outside the grid nothing is drawn and `currentCell` keeps the last cell inside it.
    if (!computeCell(t.eye, cell)) return 0;
    if (cell[0] != currentCell[0] || cell[1] != currentCell[1] || cell[2] != currentCell[2]) {
        MetaverseCell* record = findCell(cell[0], cell[1], cell[2]);
        if (!record) {
            MetaverseCell fresh;
            fresh.i = cell[0], fresh.j = cell[1], fresh.k = cell[2];
            fresh.inlineNode = createCellInline(cell[0], cell[1], cell[2]);
            // `record` is taken after push_back because growing the vector can move the records
            // already in it.
            cells.push_back(std::move(fresh));
            record = &cells.back();
        }
        // `added` keeps an inline from entering `children` twice when the viewer comes back to a
        // cell.
        if (!record->added) {
            children.add(record->inlineNode.get());
            record->added = true;
        }
        for (int axis = 0; axis < 3; ++axis) currentCell[axis] = cell[axis];
    }
    return Yv2Group::Do(t);
}
