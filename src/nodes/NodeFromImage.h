// Nodes made from a lone image or movie file: a texture, a rectangle textured
// with the file in the picture's aspect ratio, or a Background whose four
// sides show it.
#pragma once

class YNodeBrowser;
class YvNode;

// What CreateNodeFromImage makes.
enum ImageNodeKind : int {
    kImageNodeTexture = 0,          // ImageTexture of the file
    kImageNodeMovieTexture = 1,     // MovieTexture of the file, looping
    kImageNodeShape = 3,            // Shape: the rectangle with an ImageTexture
    kImageNodeMovieShape = 4,       // Shape: the rectangle with a looping MovieTexture
    kImageNodeBackground = 5,       // Background: back, front, left and right
};

// A new node (reference count 0) for the file name or URL, or null for a
// kind not listed above. The rectangle is 2 high and as wide as the picture's
// aspect ratio asks, centred on the origin in the z = 0 plane; a picture that
// cannot be read leaves it square.
YvNode* CreateNodeFromImage(YNodeBrowser* browser, const char* name, int kind);
