// The picking of shells as the geometry kernel sees it. The ray-select
// traversal lives a layer above: it implements YShellPicker and sets it at
// static initialisation. Shells answer the path slot through it; any path
// traversal other than a ray select gets 0, as from a leaf.
#pragma once

class YShell;
class YNurbsShell;
class YPathTraversal;

class YShellPicker {
public:
    virtual ~YShellPicker() = default;
    // Box, submesh and face tests in pointer picks and ground following; the
    // moving volume against the collision model in collision modes. Polylines
    // and point sets are picked by their box alone. 1 when something was
    // recorded, else 0.
    virtual int PickShell(YShell& shell, YPathTraversal& t) = 0;
    // The mesh of a NURBS shell, tessellated first when stale.
    virtual int PickNurbs(YNurbsShell& shell, YPathTraversal& t) = 0;
};

// The picker in use; null until the ray-select traversal's layer sets it.
YShellPicker* ShellPicker();
void SetShellPicker(YShellPicker* picker);
