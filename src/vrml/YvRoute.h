// The record of one ROUTE statement: both ends, named by node and field index,
// so that a scene can list, write, show, remove and copy its routes. The
// connection itself lives on the source field; the record holds both nodes.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"

class YvRoute : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvRoute();
    // Disconnects first when an end is about to go with the record.
    ~YvRoute() override;

    YvFieldData* getFieldData() override;
    bool needsInstanceCopy(YvPtrDict& visited) override;
    // "ROUTE from.eventOut TO to.eventIn" on a line of its own; 0.
    int Do(YioTraversal& t) override;

    // Stores both ends without connecting; true.
    bool set(YvNode* fromNode, int32_t fromIndex, YvNode* toNode, int32_t toIndex);
    // As set, by event names (with typed eventIn look-up); false, reporting
    // when asked, when an end or an event is missing.
    bool setByName(YvNode* fromNode, const char* eventOut, YvNode* toNode, const char* eventIn, bool report);
    bool equals(const YvRoute& other) const;
    bool matches(YvNode* fromNode, int32_t fromIndex, YvNode* toNode, int32_t toIndex) const;
    YvAtom getEventOutName() const;
    YvAtom getEventInName() const;
    // The source or the target is held by the record alone.
    bool endsHeldOnlyByRoute() const;

    YvNode* getFrom() const { return from.getValue(); }
    YvNode* getTo() const { return to.getValue(); }

    YvSFNode from;
    YvSFInt32 fromEventIndex{-1};
    YvSFNode to;
    YvSFInt32 toEventIndex{-1};

    static YvClassFields fields;
};
