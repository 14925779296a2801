/*
 * Reads images from files already on disk. ReadImageUrlIntoField builds a one-off file request,
 * taking the referrer and base URL from the traversal. It loads the request to get a local path,
 * checks the image type, decodes the file, and hands the pixels to an SFImage field, reporting
 * status and warnings as it goes. ReadTextureFile reads a local path of a known image type into an
 * ImageBuffer. Both calls fail with -1 for a type outside the image range.
 */
#include "nodes/media/ReadImageUrl.h"

#include "media/FileTypes.h"
#include "media/ImageBuffer.h"
#include "media/ImageFile.h"
#include "media/LoaderReport.h"
#include "media/YFile.h"
#include "vrml/YTraversal.h"
#include "vrml/YvSFImage.h"

namespace {

// Relies on the image file types being consecutive constants from kFileTypeBmp to kFileTypePng.
bool IsImageType(int type) { return type >= kFileTypeBmp && type <= kFileTypePng; }

}  // namespace

int ReadImageUrlIntoField(const char* url, int fileType, YTraversal* traversal,
                          const char* nodeTypeName, YvSFImage* field) {
    if (!url) url = "";
    // A request for this call only: it is not threaded, so it never downloads.
    YFileRef request(new YFile);
    if (traversal) {
        int64_t loadTime = 0;
        // The world's URL becomes the referrer; the load time it also gives is not used.
        if (const char* world = traversal->GetWorldUrl(&loadTime)) request->referrerUrl = world;
        // A base URL is applied only when the traversal belongs to a browser.
        if (traversal->browser)
            if (const char* base = traversal->GetBaseUrl()) request->SetBaseUrl(base);
    }
    request->SetUrl(url);
    request->nodeTypeName = nodeTypeName ? nodeTypeName : "";
    int status = request->Load();
    // A negative load status is passed back unchanged, and the field is not touched.
    if (status < 0) return status;
    const std::string path = request->fileToRead;
    // An empty path after a successful load gives -1 with no report.
    if (path.empty()) return -1;
    // A type below 1 means the caller does not know it, so it is taken from the path.
    if (fileType < 1) fileType = FileTypeFromPath(path);
    Reporter* reporter = CurrentReporter();
    SendReport(reporter, ReportKind::Status, Format("Reading image '%s' ...", path.c_str()));
    if (!IsImageType(fileType)) {
        SendReport(reporter, ReportKind::Warning,
                   Format("Read Image File : unknown file extension for file '%s'", url));
        return -1;
    }
    GlImageRecord* image = ReadImageAsGlImage(fileType, path.c_str());
    bool stored = false;
    if (image) {
        stored = field && field->attachPixels(image->width, image->height, image->components,
                                              image->pixels, true);
        // The field owns the pixels now; a field that refused them leaves them here.
        FreeGlImageRecord(image, !stored);
    }
    if (!stored) {
        // A picture that cannot be read or held is a failure, never an empty success.
        SendReport(reporter, ReportKind::Warning,
                   Format("Read Image File : can't read image file '%s'", path.c_str()));
        // A load status of 0 or more is replaced by -1 here, so callers see a failed decode or a
        // refusal as an error.
        status = -1;
    }
    SendReport(reporter, ReportKind::Status, Format("Image File '%s' Status = %d", url, status));
    return status;
}

int ReadTextureFile(const char* path, int fileType, ImageBuffer* image, uint32_t loadFlags,
                    uint32_t options) {
    if (!path) path = "";
    Reporter* reporter = CurrentReporter();
    SendReport(reporter, ReportKind::Status, Format("Reading texture file '%s' ...", path));
    // -100 marks "not attempted" (an unsupported type or a null buffer) and is turned into -1 with
    // a warning below.
    int result = -100;
    if (IsImageType(fileType) && image) {
        ReadImageWithOptions(fileType, path, image, 1, 1, 1024, 1024, loadFlags, options);
        // Success is judged only by whether the buffer ended up with pixels.
        result = image->pixels ? 1 : -1;
    }
    if (result == -100) {
        SendReport(reporter, ReportKind::Warning,
                   Format("Read Texture File : unknown file extension for file '%s'", path));
        return -1;
    }
    SendReport(reporter, ReportKind::Status, Format("Texture File '%s' Status = %d", path, result));
    return result;
}
