/*
 * Loads and walks the VRML 1.0 WWWInline's content. loadStep moves a YFileRequest through its
 * states: it starts the request from name and polls it. It then either reads the local file with
 * ReadFile into the only child and records kRead, or records a failure and sends isLoaded FALSE.
 * The traversal Do methods call loadStep only while nothing is loaded and the traversal permits
 * loading, and they walk the child through traverseChildren with the inline depth raised. Until
 * loading completes, bounding-box and ray-select traversals use the box given by bboxCenter and
 * bboxSize.
 */
#include "nodes/grouping/YvWWWInline.h"

#include "base/Reporter.h"
#include "nodes/YNodeBrowser.h"
#include "interaction/YRaySelectTraversal.h"
#include "nodes/grouping/ReadFile.h"
#include "render/YLoadInlinesTraversal.h"
#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"

RT_DEFINE_TYPE(YvWWWInline, YvGroup);

static const YvFieldDecl kWWWInlineFields[] = {
    {"name", kYvExposedField, yvFieldOf<&YvWWWInline::name>},
    {"bboxSize", kYvExposedField, yvFieldOf<&YvWWWInline::bboxSize>},
    {"bboxCenter", kYvExposedField, yvFieldOf<&YvWWWInline::bboxCenter>},
    {"isLoaded", kYvEventOut, yvFieldOf<&YvWWWInline::isLoaded>},
};
YvClassFields YvWWWInline::fields(kWWWInlineFields);

YvWWWInline::YvWWWInline() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}

YvWWWInline::~YvWWWInline() { request.ReleaseFile(); }

YvFieldData* YvWWWInline::getFieldData() { return fields.data(); }

int YvWWWInline::OnFieldChanged(YvField* field) {
    // Fields other than name go to OnChanged. A new name frees the file, drops the child and
    // resets the URL index and state, so the next loadStep starts a fresh request.
    if (field != &name) return OnChanged();
    removeAllChildren();
    request.ReleaseFile();
    request.urlIndex = 0;
    request.state = YFileRequest::kNotStarted;
    return 1;
}

bool YvWWWInline::loadAllowed(const YTraversal& t) const {
    // Loading needs the current depth at or below the limit and loadInlines above 1. Example: with
    // limit 3, depth 3 still loads and depth 4 does not.
    return t.maxInlineDepth >= t.inlineDepth && t.loadInlines > 1;
}

// Records the failure state and sends isLoaded FALSE, also making FALSE its default value.
int YvWWWInline::failed() {
    request.state = YFileRequest::kAllFailed;
    isLoaded.setValue(false);
    isLoaded.setDefault(false);
    return 0;
}

int YvWWWInline::loadStep(YTraversal* traversal) {
    YNodeBrowser* browser = traversal ? NodeBrowserOf(traversal->browser) : nullptr;
    Reporter* reporter = browser ? browser->GetReporter() : theReporter;
    // A file in progress is polled; otherwise the stored state is used. Any state beyond kRead
    // ends the step with 0.
    int state = request.file ? request.Poll() : request.state;
    request.state = state;
    if (state > YFileRequest::kRead) return 0;
    if (state == YFileRequest::kNotStarted) {
        // An empty name never starts a request: the state becomes kMissingUrl and isLoaded goes
        // FALSE.
        if (!*name.getValue()) {
            request.ReleaseFile();
            request.state = YFileRequest::kMissingUrl;
            isLoaded.setValue(false);
            isLoaded.setDefault(false);
            return 0;
        }
        // A missing traversal, browser, world or base URL becomes an empty string, flag 0 or null,
        // so Start always gets every argument. time receives the world's time from GetWorldUrl.
        int64_t time = 0;
        const char* world = traversal ? traversal->GetWorldUrl(&time) : nullptr;
        const char* base = traversal ? traversal->GetBaseUrl() : nullptr;
        state = request.Start(base ? base : "", name.getValue(), world ? world : "", "WWWInline",
                              traversal ? traversal->requestFlags : 0, browser ? browser->RequestWindow() : 0,
                              request.urlIndex, time, reporter, browser ? browser->WorldRequest() : nullptr);
        // Start may leave the request not started. The step then returns 0 and is tried again on
        // the next call.
        if (state == YFileRequest::kNotStarted) return 0;
        request.state = state;
    }
    if (state == YFileRequest::kEmptyName || state == YFileRequest::kFailed) return failed();
    if (state == YFileRequest::kLoaded) {
        if (browser) {
            browser->CountFileParsed();
        }
        // The old child is dropped before reading, so the file's root becomes the only child.
        removeAllChildren();
        YvNode* node = nullptr;
        int result = ReadFile(request.GetLocalFile().c_str(), reporter, node);
        // On success the file is released and the state becomes kRead, which loaded() tests. The
        // node is then added, and isLoaded TRUE is sent while its default stays FALSE.
        if (result >= 0 && node) {
            request.ReleaseFile();
            request.state = YFileRequest::kRead;
            addChild(node);
            isLoaded.setValue(true);
            isLoaded.setDefault(false);
            return 1;
        }
        // On failure, any node that was returned is released with refUnref, the file is freed, the
        // failure is counted and the child list is cleared again.
        if (node) node->refUnref();
        // A file of a type no reader takes (ReadFile says nothing about it)
        // still ends with a word in the console, not with "Reading file" alone.
        if (result == -200)
            ReportWarning(reporter, "Read File : unknown file extension for file '%s'", request.GetLocalFile().c_str());
        request.ReleaseFile();
        if (browser) browser->CountLoadFailed();
        removeAllChildren();
        return failed();
    }
    // A request already at kRead reports 1, and every other remaining state reports 0.
    return state == YFileRequest::kRead ? 1 : 0;
}

int YvWWWInline::traverseChildren(YTraversal& t, bool) {
    if (!loaded()) return 0;
    // level and inlineDepth are raised while the child is walked and lowered afterwards, so nested
    // inlines see the deeper depth in loadAllowed.
    ++t.level;
    ++t.inlineDepth;
    // This inline becomes the current WWWInline element only when the traversal carries that
    // element.
    if (t.GetElement(YvWWWInlineElement::Kind())) YvSetElement(t, YvWWWInlineElement::Kind(), this);
    int result = 0;
    // The loop ends early when the traversal sets stop. The result is the last walked child's
    // result.
    for (int i = 0; i < getNumChildren() && !t.stop; ++i)
        if (YvNode* child = getChild(i)) result = child->Traverse(&t);
    t.RestoreLevel();
    --t.inlineDepth;
    --t.level;
    return result;
}

int YvWWWInline::Do(YTraversal& t) {
    // An unloaded inline runs at most one load step, and a load it completes is not walked until
    // the next call.
    if (loaded()) return traverseChildren(t);
    if (loadAllowed(t)) loadStep(&t);
    return 0;
}

int YvWWWInline::DoLoadInlines(YGeometryTraversal& base) {
    auto& t = static_cast<YLoadInlinesTraversal&>(base);
    return Do(static_cast<YTraversal&>(t));
}

int YvWWWInline::Do(YglRenderTraversal& t) {
    // Unlike the generic Do, a render that completes the load walks the new child in the same
    // call. While unloaded, it returns -1 without a given box and -2 with one.
    if (!loaded() && loadAllowed(t)) loadStep(&t);
    if (loaded()) return traverseChildren(t);
    return bboxSize.x <= 0 && bboxSize.y <= 0 && bboxSize.z <= 0 ? -1 : -2;
}

bool YvWWWInline::hasGivenBox() const { return bboxSize.x > 0 || bboxSize.y > 0 || bboxSize.z > 0; }

Box3 YvWWWInline::givenBox() const {
    // Example: center 0 0 0 and size 2 4 0 give the box from -1 -2 0 to 1 2 0.
    const Point3 c(bboxCenter.x, bboxCenter.y, bboxCenter.z), half(bboxSize.x / 2, bboxSize.y / 2, bboxSize.z / 2);
    return Box3(c - half, c + half);
}

int YvWWWInline::Do(YBBoxTraversal& t) {
    // The given box counts while unloaded or when the traversal's boxWord is set. Otherwise the
    // loaded child adds its own boxes, and an unloaded inline without a given box adds nothing.
    if (hasGivenBox() && (t.boxWord || !loaded())) {
        t.AddBox(givenBox());
        return 1;
    }
    return loaded() ? traverseChildren(t) : 0;
}

// While the file is still on its way the inline is picked as its given box.
int YvWWWInline::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    if (loaded()) return traverseChildren(t);
    // An unloaded inline without a given box cannot be hit.
    if (!hasGivenBox()) return 0;
    return t.PickBox(this, givenBox());
}
