// The VRML 1.0 WWWInline: a group whose single child is the content of the
// file its name field names. It loads through a request holder like the VRML
// 2.0 inline, with one URL, no scene of its own and no worker thread; any 3D
// file type the browser reads can be inlined.
#pragma once

#include <string>

#include "media/YFileRequest.h"
#include "nodes/grouping/YvGroup.h"

class YvWWWInline : public YvGroup {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    YvWWWInline();
    ~YvWWWInline() override;

    YvFieldData* getFieldData() override;
    int OnFieldChanged(YvField* field) override;

    // Its child is the loaded file, which a written world names and leaves out.
    bool childrenAreLoaded() const override { return true; }
    // One load step: 1 when loaded, 0 otherwise.
    int loadStep(YTraversal* traversal);
    bool loaded() const { return request.state == YFileRequest::kRead; }
    const char* getBaseUrl() {
        baseUrlText_ = request.GetBaseUrl();
        return baseUrlText_.c_str();
    }
    // The loaded child resolves its URLs against the inline's file.
    bool getScopeBaseUrl(const char*& url) override {
        url = getBaseUrl();
        return true;
    }
    // Walks the loaded child with this inline as the current URL frame; 0
    // unless loaded.
    int traverseChildren(YTraversal& t, bool stopAtStop = false) override;

    int Do(YTraversal& t) override;
    int DoLoadInlines(YGeometryTraversal& t) override;
    int Do(YglRenderTraversal& t) override;
    int Do(YBBoxTraversal& t) override;
    // The loaded content; before that the given box, the inline as the object hit.
    int DoRaySelect(YPathTraversal& t) override;
    // A box is given when a component of bboxSize is above 0.
    bool hasGivenBox() const;
    Box3 givenBox() const;

    YvSFString name;
    YvSFVec3f bboxSize;
    YvSFVec3f bboxCenter;
    YvSFBool isLoaded;
    YFileRequest request;

    static YvClassFields fields;

private:
    bool loadAllowed(const YTraversal& t) const;
    int failed();

    std::string baseUrlText_;
};
