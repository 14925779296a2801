// YBrowserServices: what the render traversals and the geometry, appearance and
// material nodes ask of the browser that owns them: four drawing settings of the
// section Vrml, the verbose setting of General, the message sink and the redraw
// mark. YView implements it; the nodes reach it through their browser pointer
// (BrowserServicesOf), which keeps this layer free of the browser's header.
#pragma once

class Reporter;
class YView;

class YBrowserServices {
public:
    // Vrml/materials: VRML 1.0 materials are applied.
    virtual bool MaterialsEnabled() const = 0;
    // Vrml/lights: light nodes light the scene.
    virtual bool LightsEnabled() const = 0;
    // Vrml/shapehints: VRML 1.0 ShapeHints set the facing.
    virtual bool ShapeHintsEnabled() const = 0;
    // Vrml/textures: VRML 1.0 textures are applied.
    virtual bool TexturesEnabled() const = 0;
    // General/verbose: builders report index and count details.
    virtual bool Verbose() const = 0;
    // The host's message sink, else the global one.
    virtual Reporter* GetReporter() const = 0;
    // Asks for another frame: the scene changed.
    virtual void MarkRedraw() = 0;

protected:
    YBrowserServices() = default;
    ~YBrowserServices() = default;
};

// The services of a browser; null for no browser.
YBrowserServices* BrowserServicesOf(YView* browser);
