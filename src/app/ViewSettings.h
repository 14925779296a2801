// The view's settings read (at creation) and write (at destruction), and the
// cache and option keys that the initial update applies with the "-1 keeps"
// rule. The browser's part is carried in a plain record that the view hands to
// its browser object.
#pragma once

#include <string>

class Settings;
struct NavigationState;

// The view's own values.
struct ViewSettings {
    int printTime = 1;
    int autoSpin = 0;
    int updateColors = 0;
    int version = 2050;
    int fullSpeed = 1;
    int verbose = 1;
    // Direct3D/askHardware: kept and written back; no page edits it.
    int askHardware = 0;
};

// The avatar world shipped in the data folder: the avatar file until the
// user names another.
std::string DefaultAvatarUrl();

// The browser options of the settings (sections Avatar, Direct3D and Vrml).
struct BrowserSettings {
    std::string avatarUrl = DefaultAvatarUrl();
    int degrade = 0;
    int degradeStyle = 6;  // draw style by name; Gouraud
    int tristrips = 0;
    int lights = 1;
    int spotlights = 1;
    float lightScale = 1.0f;
    int scenecamera = 1;
    int textures = 1;
    int materials = 1;
    int shapehints = 1;
    int background = 1;
    int collision = 1;
    int stayOnGround = 1;
    int sensors = 1;
    int inlinedepth = 10;
    int incrementalupdates = 0;
    int inlinemode = 2;
    int autoPlay = 1;
    int initialTextureMode = 2;
    int maxTextureSize = 1024;
    int dither = 0;
    int specular = 1;
    int alphaStipple = 1;
    int useSoftwareLighting = 1;
    int useD3DCulling = 0;
    int antiAlias = 0;
    // Written back at exit: the device's driver and display-mode text.
    std::string driver;
    std::string fullscreenMode;
};

// Reads tovel, WWW and Cache (applied to the loader and the URL cache); without
// a browser record returns -1 there. Then Avatar, Direct3D and Vrml into the
// browser record, Vrml/viewer through nav. Returns 0.
int ReadSettings(const Settings& settings, ViewSettings& view, BrowserSettings* browser, NavigationState& nav);

// Writes tovel/PrintTime, the loader's WWW and Cache values; without a browser
// record returns -1 there; then Avatar, Direct3D and Vrml. Returns 0.
int WriteSettings(Settings& settings, const ViewSettings& view, const BrowserSettings* browser);

// The initial update's cache and view keys ("-1 keeps"; cache limits only from
// 1024 KB on). An empty Cache/directory is written with the folder in use.
void ApplyInitialSettings(Settings& settings, ViewSettings& view);

class YView;
// The browser options of the record into the browser and its render state
// (before the device starts, as the settings read does; the render state's
// flags reach the device when it starts).
void ApplyBrowserSettings(const BrowserSettings& settings, YView& browser);
// The initial update's browser keys after the device ("-1 keeps"): Direct3D
// dither, textureFiltering, textureMipMap and antiAlias, General/exactCollision,
// the NURBS budget, the avatar's URL and name, the section Sound.
void ApplyInitialBrowserSettings(const Settings& settings, YView& browser);
