// Reading an image named by a URL into an SFImage field, and a texture file into
// an image buffer. Both read files that are already on disk: the URL must name a
// local file or a copy in the URL cache, as nothing is downloaded here.
#pragma once

#include <cstdint>

class YTraversal;
class YvSFImage;
class ImageBuffer;

// Resolves `url` against the traversal's base (when the traversal belongs to a
// browser) and stores the image into `field`, which takes the pixels over. The load
// status (0 or more), or a negative code with the field unchanged: the load's own
// code, -1 for content handed on, an unknown type or a picture that cannot be read.
int ReadImageUrlIntoField(const char* url, int fileType, YTraversal* traversal,
                          const char* nodeTypeName, YvSFImage* field);

// Reads an image file of type 11-18 for a texture with the given load flags and
// option bits into `image` (released by the caller with FreeAll): 1 when it has
// pixels, -1 otherwise.
int ReadTextureFile(const char* path, int fileType, ImageBuffer* image, uint32_t loadFlags,
                    uint32_t options);
