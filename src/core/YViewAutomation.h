// The browser's automation object: the dual interface through which a
// container or script host in this process drives a browser (name, version,
// speed, frame rate, world URL, replaceWorld, event access, an observer of
// browser events, full screen, collision, render and navigation mode,
// viewpoint, headlight, avatar size, visibility limit and walking speed).
// Each object holds one reference on its browser. It also answers the Node
// interface of the browser node.
#pragma once

#include "vrml/YvComInterfaces.h"

class YView;

namespace yvcom {

// A new automation object of browser with one reference, or null for null.
BrowserAutomation* NewBrowserAutomation(YView* browser);
// Nodes answer getBrowser with their browser's automation object from now on
// (every browser installs it when it is made).
void InstallBrowserAutomation();

}  // namespace yvcom
