// What the render device calls of the browser object: around every rebuild of
// its surfaces, a release callback before they go and a create callback after
// they are rebuilt (the create callback builds the viewport and initialises
// the render state). The device keeps the two balanced.
#pragma once

class Direct3DViewport;

// width, height: the render size; viewport: the device's viewport member;
// context: the word given with the callback. Nonzero for success.
using YD3CreateCallback = int (*)(int width, int height, Direct3DViewport** viewport, void* context);
// Nonzero for success.
using YD3ReleaseCallback = int (*)(void* context);
