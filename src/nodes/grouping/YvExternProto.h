// EXTERNPROTO: a PROTO whose definition lives in another file. The URLs are
// tried in order. "urn:inet:quenfield:node:" URLs name the browser's built-in
// node types; any other URL is loaded through a request holder, read once into
// the browser's registry of EXTERNPROTO files, and the PROTO named by its
// fragment (or the file's first PROTO) becomes the definition.
#pragma once

#include <string>

#include "media/YFileRequest.h"
#include "vrml/YvMFString.h"
#include "vrml/YvProto.h"

class YvExternProto : public YvProto {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    YvExternProto();
    ~YvExternProto() override;

    // Reads an EXTERNPROTO statement after its keyword; null on failure.
    static YvExternProto* read(YvTokenReader& reader);

    // A built-in node for a URN URL, else an instance of this declaration.
    YvNode* newProtoInstance() override;
    // The loaded definition or null; the traversal form starts and advances
    // the loading.
    YvProto* getProto(YTraversal* traversal) override;
    YvProto* getProto() override;
    void setDeclarationBaseUrl(const char* url) override { baseUrl = url ? url : ""; }
    // One load step: 1 when finished for now with a result, 0 while waiting or
    // when nothing can be done.
    int loadStep(YTraversal* traversal);
    // The EXTERNPROTO declaration with its URLs, once per file.
    int Do(YioTraversal& t) override;
    // The base URL of the file the definition comes from.
    const char* getBaseUrl() {
        baseUrlText_ = request.GetBaseUrl();
        return baseUrlText_.c_str();
    }
    // The definition resolves its URLs against the file it comes from.
    bool getScopeBaseUrl(const char*& url) override {
        url = getBaseUrl();
        return true;
    }

    YvMFString url;
    YvString baseUrl;
    YvRef<YvProto> proto;
    std::string fragment;
    YFileRequest request;

private:
    std::string baseUrlText_;
};
