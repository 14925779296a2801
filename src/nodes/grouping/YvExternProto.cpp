/*
 * Reads and loads EXTERNPROTO declarations. A static initializer installs read as the node
 * reader's EXTERNPROTO hook. read parses the name, interface and URL list, then registers the node
 * in the reader's scope and the scene. newProtoInstance first tries the built-in types named by
 * URN URLs. getProto with a traversal drives loadStep, a resumable state machine over the request
 * holder. It walks the URL list and reuses a definition the browser already holds, or parses the
 * fetched file into a scene and looks the definition up by fragment. The browser's pending list is
 * updated as each load starts and ends.
 */
#include "nodes/grouping/YvExternProto.h"

#include <cstring>

#include "base/Reporter.h"
#include "nodes/YNodeBrowser.h"
#include "vrml/YBrowserServices.h"
#include "media/ReadVrmlFile.h"
#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"
#include "vrml/YvNodeMessages.h"
#include "vrml/YvNodeReader.h"
#include "vrml/YvProtoMessages.h"
#include "vrml/YvScene.h"
#include "vrml/YvTokenReader.h"

RT_DEFINE_TYPE(YvExternProto, YvProto);

namespace {

YvNode* readExternProtoStatement(YvTokenReader& reader) { return YvExternProto::read(reader); }

// Runs during static initialisation, so the hook is set before any file is read.
const bool installed = [] {
    YvNodeReader::readExternProtoStatement = &readExternProtoStatement;
    return true;
}();

}  // namespace

YvExternProto::YvExternProto() {
    url.allocValues(0);
    url.setContainer(this);
}

YvExternProto::~YvExternProto() {
    request.ReleaseFile();
    proto.release();
}

YvExternProto* YvExternProto::read(YvTokenReader& reader) {
    YvAtom name;
    if (!reader.readName(name, true)) {
        reader.reportError(YvNodeMsg::kSyntaxError, "%s", YvProtoMsg::kExternNameExpected);
        return nullptr;
    }
    // The name's line is kept so a duplicate report points at the declaration, not where the
    // reader stopped after the URLs.
    const int line = reader.getLine();
    auto* node = new YvExternProto();
    node->protoName = name;
    YvScene* scene = reader.getScene();
    if (scene) node->setBrowser(scene->getBrowser());
    // On a bad interface or URL list, the half-read node is released and null returned.
    if (!node->interface.readInterfaceList(reader, node, true)) {
        reader.reportError(YvNodeMsg::kSyntaxError, YvProtoMsg::kBadInterface, name.getString());
        node->refUnref();
        return nullptr;
    }
    if (!node->url.read(reader, "url")) {
        node->refUnref();
        return nullptr;
    }
    // A name already in scope is reported, yet the new declaration is still added below.
    if (reader.getScope() && reader.getScope()->findProto(name, false))
        reader.reportErrorOnLine(line, YvNodeMsg::kSyntaxError, YvProtoMsg::kDuplicateExtern, name.getString());
    reader.addProto(name, node);
    node->setName(name, true);
    if (scene) {
        node->baseUrl = scene->getBaseUrl();
        // Only a declaration read outside any PROTO body joins the scene's list.
        if (!reader.getProto()) scene->addProto(node);
    }
    return node;
}

YvNode* YvExternProto::newProtoInstance() {
    const size_t prefix = std::strlen(YvProtoMsg::kUrnPrefix);
    for (int32_t i = 0; i < url.getNum(); ++i) {
        const char* text = url.getString(i);
        if (std::strncmp(text, YvProtoMsg::kUrnPrefix, prefix) != 0) continue;
        const char* type = text + prefix;
        bool vrml2 = true;
        // Example: the URN prefix followed by "vrml1:Cube" creates Cube as a VRML 1.0 node;
        // without "vrml1:" the rest names a VRML 2 type.
        if (std::strncmp(type, "vrml1:", 6) == 0) {
            type += 6;
            vrml2 = false;
        }
        // With no built-in match the loop tries the next URL; if none match, an instance of this
        // declaration is made.
        if (YvNode* node = YvNode::createBuiltinNode(YvAtom(type).getString(), vrml2)) return node;
    }
    return new YvProtoInstance(this);
}

YvProto* YvExternProto::getProto() {
    YvProto* loaded = proto.get();
    // A self reference counts as not loaded; otherwise the loaded PROTO is asked in turn, so a
    // chain of declarations resolves to its end.
    return loaded && loaded != this ? loaded->getProto() : nullptr;
}

YvProto* YvExternProto::getProto(YTraversal* traversal) {
    // Loading is only advanced while the request is not read, the traversal's loadScripts is above
    // 1 and an inline element is present.
    if (traversal && request.state != YFileRequest::kRead && traversal->loadScripts > 1) {
        if (traversal->GetElement(YvWWWInlineElement::Kind())) loadStep(traversal);
    }
    YvProto* loaded = proto.get();
    return loaded && loaded != this ? loaded->getProto(traversal) : nullptr;
}

int YvExternProto::loadStep(YTraversal* traversal) {
    YBrowserServices* browser = traversal && traversal->browser ? traversal->browser : getBrowser();
    Reporter* reporter = browser ? browser->GetReporter() : theReporter;
    // finish ends a load: it drops the file, records the final state and takes this node off the
    // browser's pending list.
    auto finish = [&](int state, int result) {
        request.ReleaseFile();
        request.state = state;
        if (browser) browser->RemovePendingExternProto(this);
        return result;
    };
    // takeCached uses a PROTO the browser already holds for the same URL and fragment, so a file
    // is read once.
    auto takeCached = [&]() -> bool {
        YvProto* cached = browser ? browser->FindProto(request.GetUrl().c_str(), fragment.c_str()) : nullptr;
        if (!cached) return false;
        proto = cached;
        return true;
    };

    // A running request is polled; otherwise the stored state is resumed. States ordered after
    // kRead end the step with 0.
    int state = request.file ? request.Poll() : request.state;
    request.state = state;
    if (state > YFileRequest::kRead) return 0;
    for (;;) {
        if (state == YFileRequest::kEmptyName || state == YFileRequest::kFailed) {
            // Example: with 3 URLs, a failure at urlIndex 2 meets 2 >= 2 and ends as kAllFailed.
            if (request.urlIndex >= url.getNum() - 1) return finish(YFileRequest::kAllFailed, 0);
            ++request.urlIndex;
            state = YFileRequest::kNotStarted;
        }
        if (state == YFileRequest::kNotStarted) {
            if (url.getNum() == 0) return finish(YFileRequest::kMissingUrl, 0);
            int64_t loadTime = 0;
            const char* world = traversal ? traversal->GetWorldUrl(&loadTime) : nullptr;
            std::string referrer = world ? world : "";
            uint32_t flags = traversal ? traversal->requestFlags : 0;
            WindowHandle window = browser ? browser->RequestWindow() : 0;
            std::string target = url.getString(request.urlIndex);
            YFile* parent = browser ? NodeBrowserOf(browser)->WorldRequest() : nullptr;
            state = request.Prepare(baseUrl.getString(), target, referrer, "EXTERNPROTO", flags, window,
                                    request.urlIndex, reporter, parent, &fragment);
            // If Prepare leaves the request not started, a cached definition is tried before
            // Start; any other state is stored and handled on the next pass.
            if (state == YFileRequest::kNotStarted) {
                if (takeCached()) return finish(YFileRequest::kRead, 1);
                request.ReleaseFile();
                // Listed as pending before Start; finish removes it again.
                if (browser) browser->AddPendingExternProto(this);
                state = request.Start(baseUrl.getString(), target, referrer, "EXTERNPROTO", flags, window,
                                      request.urlIndex, loadTime, reporter, parent);
                if (state == YFileRequest::kNotStarted) return 0;
            }
            request.state = state;
            continue;
        }
        if (state == YFileRequest::kPending || state == YFileRequest::kParsing) {
            // Counts the outstanding load on the traversal, then waits for a later step.
            if (traversal) ++traversal->pendingLoads;
            return 0;
        }
        if (state == YFileRequest::kLoaded) {
            // Holds the file for this step, since finish releases the request's own reference.
            YFileRef file(request.file);
            if (takeCached()) return finish(YFileRequest::kRead, 1);
            if (browser) browser->CountFileParsed();
            auto* scene = new YvScene();
            YvNodeRef holdScene(scene);
            scene->setBrowser(browser);
            std::string fileUrl = request.GetUrl();
            scene->worldUrl.setValue(fileUrl.c_str());
            scene->baseUrl.setValue(request.GetBaseUrl().c_str());
            int result = ReadVrmlFile(request.GetLocalFile().c_str(), reporter, scene, 0);
            if (result < 0) {
                // The next URL is tried on the next step.
                request.DeleteLocalFile();
                if (browser) browser->CountLoadFailed();
                return finish(YFileRequest::kFailed, 1);
            }
            // With a browser, the scene joins its registry and the definition is then taken from
            // it by URL and fragment; without one, it is found in the scene directly.
            if (browser) {
                browser->AddProtoScene(scene);
                takeCached();
            } else {
                proto = static_cast<YvProto*>(scene->findProto(fragment.c_str()));
            }
            if (!proto)
                ReportWarning(reporter, YvProtoMsg::kExternNotFound, fragment.c_str(), fileUrl.c_str());
            if (browser) browser->CountFileParsed();
            return finish(YFileRequest::kRead, 1);
        }
        // Any other state ends the step: 1 when already read, else 0.
        return state == YFileRequest::kRead ? 1 : 0;
    }
}
