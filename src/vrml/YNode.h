// YNode: the root of every node class, engine nodes and VRML nodes alike.
//
// Nodes and traversals meet by double dispatch: a traversal's Dispatch calls the
// node's Do slot for the traversal's own kind, and every slot a class does not
// override falls back (directly or through another slot) to the generic
// Do(YTraversal&), which answers -1 (not handled).
//
// Results of the Do slots: 0 or 1 done; -1 not handled, refused or not
// supported; -2 not loaded; -3 queued for the transparency pass; -4 culled;
// -10 a pending inline stopped the walk. Traversals pass them on unchanged.
//
// A class that overrides some Do slots should say `using YNode::Do;` so that the
// other overloads stay visible through pointers to that class.
#pragma once

#include "base/RtRoot.h"

class AStream;
class YTraversal;
class YGeometryTraversal;
class YRenderTraversal;
class YPathTraversal;
class YBBoxTraversal;
class YglRenderTraversal;
class YioTraversal;

class YNode : public RtRoot {
    RT_DECLARE_TYPE()
public:
    YNode() = default;
    YNode(const YNode&) = delete;
    YNode& operator=(const YNode&) = delete;
    ~YNode() override = default;

    // One slot per traversal kind. Defaults in brackets. The kinds built in
    // higher layers have slots of their own names taking the base class of
    // their kind; an override that needs the concrete traversal casts to it.
    virtual int DoDisplayTree(YGeometryTraversal& t);   // [the traversal's DefaultSlot: a tree item]
    virtual int DoLoadInlines(YGeometryTraversal& t);   // [generic]
    virtual int DoRaySelect(YPathTraversal& t);         // [the path slot]
    virtual int Do(YPathTraversal& t);                  // [generic]
    virtual int DoOptimize(YRenderTraversal& t);        // [the traversal's DefaultSlot: the optimise rules]
    virtual int DoBuildShell(YRenderTraversal& t);      // [the traversal's DefaultSlot: shells hand themselves over]
    virtual int Do(YioTraversal& t);                    // [io with the writer's stream]
    virtual int DoTransparency(YglRenderTraversal& t);  // [the render slot]
    virtual int Do(YglRenderTraversal& t);              // [generic]
    virtual int Do(YBBoxTraversal& t);                  // [generic]
    virtual int Do(YTraversal& t);                      // generic slot: -1

    // The node's text form in the engine's own world files. Write mode: "(Ynode)".
    // Read mode: reports that the type cannot be read. Returns the stream status.
    virtual int io(AStream& s);
};
