// Single-shell VRML files: one shell written as the geometry of one shape, in
// VRML 1.0 or 2.0. The shells' own WriteVrml slots write the geometry node.
#pragma once

class YShell;

// Writes the header comment, a "written by" comment and the shell inside a Shape
// (VRML 2.0, version != 0) or a Separator with shape hints (VRML 1.0, version 0).
// The stream's last result, -1 when the file cannot be opened.
int WriteShellAsVrml(YShell& shell, const char* path, int version);
