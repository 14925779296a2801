// Writes a JPEG file from 8-bit grey (1 component) or RGB (3) pixels, top row
// first, at the highest quality.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace testsupport {

// Progressive files: scans 0 gives the library's usual progression; a count
// of 2 to 127 gives a grey picture's DC scan, a first scan of each AC
// coefficient at half precision and then refinement scans, so that a file
// asks for that many passes.
inline void WriteJpeg(const std::string& path, int width, int height, int components,
                      const std::vector<unsigned char>& pixels, bool progressive = false, int scans = 0) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    std::vector<jpeg_scan_info> script;
    if (progressive && scans == 0) jpeg_simple_progression(&c);
    for (int i = 0; progressive && i < scans; ++i) {
        jpeg_scan_info scan{};
        scan.comps_in_scan = 1;
        if (i > 0) {
            scan.Ss = scan.Se = (i - 1) % 63 + 1;
            scan.Ah = i > 63 ? 1 : 0;
            scan.Al = i > 63 ? 0 : 1;
        }
        script.push_back(scan);
    }
    if (!script.empty()) {
        c.scan_info = script.data();
        c.num_scans = int(script.size());
    }
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data()) +
                       size_t(c.next_scanline) * size_t(width) * size_t(components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

}  // namespace testsupport
