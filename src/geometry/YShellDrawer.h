// The drawing of shells as the geometry kernel sees it. Shells are drawn by the
// renderer, a layer above: it implements YShellDrawer and sets it at static
// initialisation, and keeps what it holds for a shell between frames (device
// buffers, screen vertices) in a ShellDrawData the shell owns.
#pragma once

class YShell;
class YNurbsShell;
class YglRenderTraversal;

// What the drawer keeps with one shell; made by the drawer, destroyed with the shell.
class ShellDrawData {
public:
    virtual ~ShellDrawData() = default;
    // Drops the device geometry (buffers, screen vertices, index lists).
    virtual void Release() = 0;
};

class YShellDrawer {
public:
    virtual ~YShellDrawer() = default;
    // The render slot of shells: updates and draws the shell, or its sub-shells;
    // the result of the last draw.
    virtual int DrawShell(YShell& shell, YglRenderTraversal& t) = 0;
    // The render slot of NURBS shells: adapts the steps to the view, tessellates
    // when stale and draws the mesh, or evaluates rows straight to the screen.
    virtual int DrawNurbs(YNurbsShell& shell, YglRenderTraversal& t) = 0;
};

// The drawer in use; null until the renderer sets it (shells then draw nothing).
YShellDrawer* ShellDrawer();
void SetShellDrawer(YShellDrawer* drawer);
