/*
 * Implements the Script node: it reads a per-node interface into its own field table, picks one
 * script from the url list, compiles inline or downloaded source into a program or creates a
 * registry script object, and connects each eventIn and exposedField to the program function of
 * the same name or to the object. Traversals drive the work: loadUrl steps the download request,
 * chooseScript handles "object:", "vrmlscript:" and "javascript:" urls, and initialize moves a
 * compiled script to kRunning. runCall counts nesting so that a url change made inside a call
 * restarts the node only through afterCall, once the outermost call has returned. shutdownProgram
 * and releaseObject undo compile and createObject, removing the connections those added.
 */
#include "script/YvScript.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "base/Reporter.h"
#include "media/FileTypes.h"
#include "render/YLoadInlinesTraversal.h"
#include "script/ScriptFieldObject.h"
#include "script/ScriptObjectRegistry.h"
#include "script/ScriptProgram.h"
#include "script/YScriptBrowserOps.h"
#include "vrml/YBrowserServices.h"
#include "vrml/YTraversal.h"
#include "vrml/YioTraversal.h"
#include "vrml/YvComInterfaces.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvPtrDict.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvTokenReader.h"

RT_DEFINE_TYPE(YvScript, YvNode);
RT_DEFINE_TYPE(YvScriptFunctionConnection, YvConnection);
RT_DEFINE_TYPE(YvScriptObjectConnection, YvConnection);

namespace {
// Same order as the registerField calls in the constructor, so indexes 0 to 2 agree between the
// class table and every node's own table.
const YvFieldDecl kScriptFields[] = {
    {"url", kYvExposedField, yvFieldOf<&YvScript::url>},
    {"directOutput", kYvExposedField, yvFieldOf<&YvScript::directOutput>},
    {"mustEvaluate", kYvExposedField, yvFieldOf<&YvScript::mustEvaluate>},
};

// Severity of the message about an unreadable interface.
constexpr int kBadInterfaceSeverity = 4;
constexpr char kBadInterface[] = "Bad interface specification for Script %s";

constexpr char kObjectPrefix[] = "object:";
constexpr char kVrmlScriptPrefix[] = "vrmlscript:";
constexpr char kJavaScriptPrefix[] = "javascript:";

// The text after prefix, or null when text does not begin with it.
const char* after(const char* text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    // A null text gives null; for example after("object:x", "object:") points at "x".
    return text && std::strncmp(text, prefix, n) == 0 ? text + n : nullptr;
}

bool endsWith(const char* text, const char* suffix) {
    const size_t n = std::strlen(text), m = std::strlen(suffix);
    // For "s.java" and ".java", n is 6 and m is 5, so the compare starts at text + 1; a text
    // shorter than its suffix is false without reading before its start.
    return n >= m && std::strcmp(text + n - m, suffix) == 0;
}

// Inline source of a "vrmlscript:" or "javascript:" url; null for other urls.
const char* inlineSource(const char* url) {
    // Both prefixes yield the text after the colon, which compile takes as program source.
    if (const char* rest = after(url, kVrmlScriptPrefix)) return rest;
    return after(url, kJavaScriptPrefix);
}

// The browser's script services; null without a browser.
YScriptBrowserOps* scriptOpsOf(YBrowserServices* browser) {
    YScriptBrowser* scriptBrowser = ScriptBrowserOf(browser);
    return scriptBrowser ? &scriptBrowser->ScriptOps() : nullptr;
}

bool isScriptConnection(const YvConnection* c, const void*) {
    // Matches both connection classes, so shutdownProgram's removal takes object connections as
    // well as function connections; the second argument is ignored.
    return c->IsA(&YvScriptFunctionConnection::classType) || c->IsA(&YvScriptObjectConnection::classType);
}

bool isObjectConnection(const YvConnection* c, const void*) {
    // Only object connections, so releaseObject leaves a program's function connections in place.
    return c->IsA(&YvScriptObjectConnection::classType);
}

// Marks every node held in an SFNode or MFNode field of node for a copy.
void markHeldNodes(YvNode& node) {
    // Only nodes held directly in the fields are flagged; nodes below them are not visited here.
    for (int i = 0; i < node.getNumFields(); ++i) {
        YvField* field = node.getField(i);
        if (!field) continue;
        if (field->getType() == kYvSFNode) {
            if (YvNode* held = static_cast<YvSFNode*>(field)->getValue()) held->setFlag(YvNode::kInstanceCopy, true);
        } else if (field->getType() == kYvMFNode) {
            auto* list = static_cast<YvMFNode*>(field);
            for (int32_t j = 0; j < list->getNum(); ++j)
                if (YvNode* held = list->get1Value(j)) held->setFlag(YvNode::kInstanceCopy, true);
        }
    }
}
}  // namespace

YvClassFields YvScript::fields(kScriptFields);

YvScript::YvScript() {
    // An empty url list sends chooseScript and loadUrl to kMissingUrl and kFailed.
    url.setNum(0);
    fields.attach(this);
    // These registrations make entries 0 to 2 of the node's table; declarations read later append
    // from index 3.
    data_.registerField(this, "url", &url, kYvExposedField, nullptr);
    data_.registerField(this, "directOutput", &directOutput, kYvExposedField, nullptr);
    data_.registerField(this, "mustEvaluate", &mustEvaluate, kYvExposedField, nullptr);
}

YvScript::~YvScript() {
    // No script code runs while the node goes away.
    if (program_ && state == kRunning) state = kNone;
    // With the state no longer kRunning, shutdownProgram skips the program's shutdown function; an
    // object-only node is not affected by the reset, so releaseObject still calls its shutdown
    // when it was running.
    shutdownProgram();
    releaseObject();
    // The declared field objects go only after the program and object, whose globals and
    // connections refer to them.
    dynamic_.deleteAll();
    request_.ReleaseFile();
}

YvField* YvScript::getField(int index) {
    if (index < 0 || index >= data_.getNumFields()) return nullptr;
    if (index < kFirstDeclared) return YvNode::getField(index);
    // dynamic_ can be shorter than data_ when entries were added but createInterfaceFields has not
    // rebuilt the list, which gives null here.
    return index < dynamic_.getLength() ? dynamic_.get(index) : nullptr;
}

bool YvScript::readInstance(YvTokenReader& reader) {
    const bool bodyRead = data_.readInterfaceBody(reader, this);
    // checkInterface runs even when the body failed, so the fields of whatever entries were read
    // still exist.
    return checkInterface(reader, bodyRead);
}

bool YvScript::checkInterface(YvTokenReader& reader, bool bodyRead) {
    createInterfaceFields();
    if (!bodyRead) {
        reader.reportError(kBadInterfaceSeverity, kBadInterface, getName().getString());
        return false;
    }
    // Inside a PROTO body (the reader has a proto) no script is chosen or compiled.
    if (!reader.getProto()) chooseScript(&reader);
    return true;
}

void YvScript::createInterfaceFields() {
    // Starting from empty keeps a second call from appending after old fields; the null slots 0 to
    // 2 keep dynamic_ indexes equal to data_ indexes.
    dynamic_.deleteAll();
    for (int32_t i = 0; i < data_.getNumFields(); ++i) {
        if (i < kFirstDeclared) {
            dynamic_.append(nullptr);
            continue;
        }
        YvFieldEntry* entry = data_.getEntry(i);
        YvField* field = entry->defaultValue;
        if (field)
            entry->defaultValue = nullptr;  // taken over
        else
            field = entry->newFieldInstance();
        field->setContainer(this);
        field->setDefault(false);
        dynamic_.append(field);
    }
}

int YvScript::OnFieldChanged(YvField* field) {
    if (field == &url) {
        // A script that changes its own url keeps its program until its call
        // has returned.
        if (callDepth_ > 0) restartPending_ = true;
        else restart();
        return 1;
    }
    return OnChanged();
}

void YvScript::restart() {
    // The order of restart: program, then object, then any download; urlIndex 0 and kNotStarted
    // make the next loadUrl start from the first url, and clearing failedSources_ and overruns_
    // lets earlier failures compile, report and run again.
    shutdownProgram();
    releaseObject();
    request_.ReleaseFile();
    request_.urlIndex = 0;
    request_.state = YFileRequest::kNotStarted;
    state = kNone;
    overruns_ = 0;
    failedSources_.clear();
}

bool YvScript::needsInstanceCopy(YvPtrDict& visited) {
    // A node met again on a cycle answers its current flag instead of recursing.
    if (visited.contains(this)) return hasFlag(kInstanceCopy);
    visited.insert(this);
    // directOutput TRUE decides alone: the node and its held nodes are flagged without asking the
    // table.
    if (directOutput.getValue()) {
        setFlag(kInstanceCopy, true);
        markHeldNodes(*this);
        return true;
    }
    // Once set, the flag stays set; otherwise the table's answer is stored in it.
    if (hasFlag(kInstanceCopy)) return true;
    const bool copy = data_.needsInstanceCopy(this, visited);
    setFlag(kInstanceCopy, copy);
    return copy;
}

YvNode* YvScript::newInstance() {
    YvNode* node = YvNode::newInstance();
    if (!node) return nullptr;
    auto* copy = static_cast<YvScript*>(node);
    // The copy's table starts with only the three fixed entries, so the declared entries are
    // copied from index 3 before its fields are built.
    for (int32_t i = kFirstDeclared; i < data_.getNumFields(); ++i) {
        auto* entry = new YvFieldEntry;
        entry->copyFrom(*data_.getEntry(i));
        copy->data_.appendEntry(entry);
    }
    copy->createInterfaceFields();
    return copy;
}

// ---------------------------------------------------------------------------
// Choosing, compiling and loading a script.

int YvScript::chooseScript(YvTokenReader* reader) {
    if (url.getNum() == 0) {
        request_.ReleaseFile();
        request_.state = YFileRequest::kMissingUrl;
        state = kFailed;
        return 0;
    }
    int found = -1;
    bool tried = false;
    // The prefix loop is outermost: with urls ["javascript:a", "object:b"] the object at index 1
    // is tried first and found becomes 1; a failed url moves on to the next url of the same
    // prefix.
    for (const char* prefix : {kObjectPrefix, kVrmlScriptPrefix, kJavaScriptPrefix}) {
        for (int32_t i = 0; i < url.getNum() && found < 0; ++i) {
            const char* rest = after(url.getString(i), prefix);
            if (!rest) continue;
            tried = true;
            const int ok = prefix == kObjectPrefix ? createObject(rest) : compile(rest, getBrowser(), reader);
            if (ok == 1) found = i;
        }
        if (found >= 0) break;
    }
    // Only downloadable urls: a download under way stays as it is.
    if (!tried) return 0;
    // An inline or object url was tried, so any download in progress is dropped.
    request_.ReleaseFile();
    if (found >= 0) {
        request_.urlIndex = found;
        // kRead makes loadUrl return 1 at once, so traversals stop loading.
        request_.state = YFileRequest::kRead;
        return 1;
    }
    // Every tried url failed: the request goes back to index 0 so loadUrl walks all urls; the
    // failed sources are rejected there quickly without a second report.
    state = kNone;
    request_.urlIndex = 0;
    request_.state = YFileRequest::kNotStarted;
    return 0;
}

int YvScript::compile(const char* source, YBrowserServices* browser, YvTokenReader* reader) {
    shutdownProgram();
    // Compared by text, not pointer; a source that already failed is neither compiled nor reported
    // again.
    if (std::find(failedSources_.begin(), failedSources_.end(), source) != failedSources_.end()) {
        state = kFailed;
        return 0;
    }
    {
        // The compile lock is held from creating the program until the compile result, and
        // released before resolving and connecting.
        std::lock_guard<std::recursive_mutex> lock(ScriptProgram::compileLock());
        program_ = new ScriptProgram(this);
        if (reader && reader->getReporter()) program_->setMessageSink(reader->getReporter());
        else if (browser) program_->setMessageSink(browser->GetReporter());
        // Every entry, the three fixed ones included, becomes a global named like it; entries
        // without a field object are skipped, and eventIns are marked by the third argument.
        for (int32_t i = 0; i < data_.getNumFields(); ++i) {
            YvFieldEntry* entry = data_.getEntry(i);
            YvField* field = getField(i);
            if (!field) continue;
            ScriptFieldObject* object = ScriptFieldObject::create(entry->typeId, field, entry->kind == kYvEventIn, this);
            if (object) program_->addGlobal(entry->name.getString(), object);
        }
        YScriptBrowserOps* ops = scriptOpsOf(browser ? browser : getBrowser());
        browserObject_ =
            ScriptFieldObject::create(kYvSFNode, new YvSFNode(ops ? ops->BrowserNode() : nullptr), true, nullptr);
        // The Browser global is an SFNode field object; this reference is dropped by
        // shutdownProgram, and initialize sets its node again.
        browserObject_->addRef();
        program_->addGlobal("Browser", browserObject_);
        if (program_->compile(source, getName().getString()) != 1) {
            // The failed program stays in program_ until the next shutdownProgram deletes it.
            failedSources_.emplace_back(source);
            state = kFailed;
            return 0;
        }
    }
    program_->resolveCalls();
    for (int32_t i = 0; i < data_.getNumFields(); ++i) {
        YvFieldEntry* entry = data_.getEntry(i);
        // Only exposedFields and eventIns get a function connection; a function named like a field
        // or eventOut stays unconnected.
        if (entry->kind != kYvExposedField && entry->kind != kYvEventIn) continue;
        ScriptFunction* function = program_->findFunction(entry->name.getString());
        YvField* field = getField(i);
        if (function && field) field->addConnection(new YvScriptFunctionConnection(this, function, field));
    }
    if (ScriptFunction* function = program_->findFunction("eventsProcessed")) {
        // Kept as one prepared call with its own reference, run by eventsProcessed and released by
        // shutdownProgram.
        eventsProcessedCall_ = new ScriptCall(function, nullptr);
        eventsProcessedCall_->addRef();
    }
    state = kCompiled;
    return 1;
}

int YvScript::compileFile(const char* path, int, YBrowserServices* browser) {
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    // -1 for a null path, an unopenable, empty or unseekable file, or a failed allocation, apart
    // from compile's 0 for bad source.
    if (!file) return -1;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size <= 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return -1;
    }
    // The buffer holds the file plus spare bytes, one of which takes the terminating zero; nothrow
    // turns an allocation failure into -1.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size_t(size) + 12]);
    if (!buffer) {
        std::fclose(file);
        return -1;
    }
    const size_t read = std::fread(buffer.get(), 1, size_t(size), file);
    std::fclose(file);
    // A short read compiles only the bytes read; none read gives -1.
    if (read == 0) return -1;
    buffer[read] = 0;
    return compile(buffer.get(), browser, nullptr);
}

int YvScript::loadUrl(YTraversal& t) {
    YBrowserServices* browser = t.browser;
    Reporter* reporter = browser ? browser->GetReporter() : theReporter;
    // The outstanding file is polled first; the loop then re-dispatches after every continue until
    // a state that waits or settles.
    if (request_.file) request_.state = request_.Poll();
    for (;;) {
        switch (request_.state) {
        case YFileRequest::kNotStarted: {
            if (url.getNum() == 0) {
                request_.state = YFileRequest::kMissingUrl;
                state = kFailed;
                return 0;
            }
            request_.TakeContextUrl(&t);
            const char* current = url.getString(request_.urlIndex);
            // Inline source needs no download; a failure moves to kFailed, which advances to the
            // next url.
            if (const char* source = inlineSource(current)) {
                if (compile(source, browser, nullptr) == 1) {
                    request_.state = YFileRequest::kRead;
                    return 1;
                }
                request_.state = YFileRequest::kFailed;
                continue;
            }
            // Script objects come only from the registry (chooseScript); such a
            // url is never handed to the loader.
            if (after(current, kObjectPrefix)) {
                request_.state = YFileRequest::kFailed;
                continue;
            }
            if (endsWith(current, ".java") || endsWith(current, ".class")) {
                // Reported only when it is the only url, since otherwise another url may still
                // load.
                if (url.getNum() == 1) ReportError(reporter, "Java support for Script node not implemented.");
                request_.state = YFileRequest::kFailed;
                continue;
            }
            int64_t time = 0;
            const char* world = t.GetWorldUrl(&time);
            // A script's own file is never a load that a person started.
            const uint32_t flags = t.requestFlags & ~uint32_t(YFile::kUserStarted);
            YScriptBrowserOps* ops = scriptOpsOf(browser);
            const int started = request_.Start(request_.contextUrl, current, world ? world : "", "Script", flags,
                                               ops ? ops->RequesterWindow() : 0, request_.urlIndex, time,
                                               reporter, ops ? ops->WorldRequest() : nullptr);
            // The request stays kNotStarted, so a later traversal retries the same url.
            if (started == YFileRequest::kNotStarted) return 0;
            request_.state = started;
            continue;
        }
        case YFileRequest::kEmptyName:
        case YFileRequest::kFailed:
            request_.ReleaseFile();
            // With three urls and index 1 failing, index 2 is tried within the same call; when it
            // fails too, kAllFailed is set and one error is reported.
            if (request_.urlIndex + 1 < url.getNum()) {
                ++request_.urlIndex;
                request_.state = YFileRequest::kNotStarted;
                continue;
            }
            request_.state = YFileRequest::kAllFailed;
            ReportError(reporter, "Can't load Script node URL\n");
            state = kFailed;
            return 0;
        case YFileRequest::kPending:
        case YFileRequest::kParsing:
            // Counted so the traversal knows loads are still outstanding; the next call polls
            // again.
            ++t.pendingLoads;
            return 0;
        case YFileRequest::kLoaded: {
            YScriptBrowserOps* ops = scriptOpsOf(browser);
            if (ops) ops->CountScriptLoad();
            shutdownProgram();
            releaseObject();
            const std::string local = request_.GetLocalFile();
            // Only a file of script type is compiled; any other type or a compile failure moves on
            // to the next url.
            if (request_.GetFileType() == kFileTypeScript && compileFile(local.c_str(), kFileTypeScript, browser) == 1) {
                if (ops) ops->SetScriptLoaded(this, request_.GetUrl().c_str());
                request_.ReleaseFile();
                request_.state = YFileRequest::kRead;
                return 1;
            }
            request_.ReleaseFile();
            request_.state = YFileRequest::kFailed;
            continue;
        }
        case YFileRequest::kRead:
            return 1;
        // kAllFailed, kMissingUrl and other codes try nothing more.
        default:
            return 0;
        }
    }
}

// ---------------------------------------------------------------------------
// Script objects.

int YvScript::createObject(const char* parameters) {
    // An earlier object is shut down and released first.
    releaseObject();
    const std::string clsid = ScriptObjectParameter(parameters, "clsid");
    platform::IUnknown* unknown = CreateScriptObjectInstance(clsid);
    if (!unknown) {
        state = kFailed;
        return 0;
    }
    void* object = nullptr;
    unknown->QueryInterface(IID_IScriptObject, &object);
    // The IUnknown reference is dropped once queried; the IScriptObject reference kept in
    // scriptObject_ is released by releaseObject.
    unknown->Release();
    if (!object) {
        state = kFailed;
        return 0;
    }
    scriptObject_ = static_cast<IScriptObject*>(object);
    state = kCompiled;
    yvcom::Node* node = yvcom::getNodeInterface(this);
    scriptObject_->setNode(node);
    // Only the reference from getNodeInterface is dropped here.
    if (node) node->Release();
    // Only declared exposedFields and eventIns get an object connection, each carrying its entry's
    // name.
    for (int32_t i = kFirstDeclared; i < data_.getNumFields(); ++i) {
        YvFieldEntry* entry = data_.getEntry(i);
        if (entry->kind != kYvExposedField && entry->kind != kYvEventIn) continue;
        if (YvField* field = getField(i)) field->addConnection(new YvScriptObjectConnection(this, entry->name.getString()));
    }
    return 1;
}

void YvScript::releaseObject() {
    if (!scriptObject_) return;
    YvNodeHold hold(this);
    // The object's shutdown runs only from kRunning; the state is kNone afterwards either way.
    if (state == kRunning) {
        state = kShuttingDown;
        scriptObject_->shutdown();
    }
    scriptObject_->setNode(nullptr);
    scriptObject_->Release();
    scriptObject_ = nullptr;
    state = kNone;
    // The connections go with the object, so that a new object does not get
    // every event twice.
    for (int32_t i = kFirstDeclared; i < getNumFields(); ++i)
        if (YvField* field = getField(i))
            while (field->removeConnectionIf(isObjectConnection, nullptr)) {
            }
}

// ---------------------------------------------------------------------------
// Life cycle.

void YvScript::runCall(ScriptCall* call) {
    // After kMaxOverruns overruns every call is skipped until restart clears the count.
    if (!call || overrunStopped()) return;
    YvNodeHold hold(this);
    ++callDepth_;
    ScriptValue result;
    // Clears the flag an earlier call left, so the check after eval sees only this call.
    ScriptCall::takeBudgetExceeded();
    call->eval(result, nullptr);
    --callDepth_;
    // A script that keeps running past its budget (an endless loop driven every
    // frame) would cost every frame that time and a message for ever.
    if (ScriptCall::takeBudgetExceeded() && ++overruns_ == kMaxOverruns)
        ReportWarning(theReporter, "script error: Script %s ran too long %d times and is no longer called",
                      getName().getString(), kMaxOverruns);
}

void YvScript::afterCall() {
    // Only at the outermost level; a nested call leaves the deferred restart to its caller.
    if (callDepth_ == 0 && restartPending_) {
        restartPending_ = false;
        restart();
    }
}

// Calls the program's function name without arguments, when it has one.
static void callByName(YvScript& script, ScriptProgram* program, const char* name) {
    ScriptFunction* function = program ? program->findFunction(name) : nullptr;
    if (!function) return;
    // The temporary call is referenced for the run and released after it.
    auto* call = new ScriptCall(function, nullptr);
    call->addRef();
    script.runCall(call);
    call->release();
}

int YvScript::initialize() {
    // Only a compiled script starts; every other state answers 0.
    if (state != kCompiled) return 0;
    YvNodeHold hold(this);
    state = kInitializing;
    if (program_) {
        if (browserObject_) {
            YScriptBrowserOps* ops = scriptOpsOf(getBrowser());
            // The Browser global's node is set again here, since compile may have run before a
            // browser was reachable.
            static_cast<YvSFNode*>(browserObject_->getField())->setValue(ops ? ops->BrowserNode() : nullptr);
        }
        callByName(*this, program_, "initialize");
    } else if (scriptObject_) {
        scriptObject_->initialize();
    }
    // A state changed during the initialize call stands; afterCall then applies a url change
    // deferred during it.
    if (state == kInitializing) state = kRunning;
    afterCall();
    return 1;
}

void YvScript::notePending() {
    // Queued once until eventsProcessed clears pending; nothing is queued without an
    // eventsProcessed call or object, or without browser services.
    if (pending || (!eventsProcessedCall_ && !scriptObject_)) return;
    YScriptBrowserOps* ops = scriptOpsOf(getBrowser());
    if (!ops) return;
    ops->QueueEventsProcessed(this);
    pending = true;
}

void YvScript::eventsProcessed() {
    // Cleared before the call, so events the step sends can queue the node again.
    pending = false;
    if (state == kRunning && eventsProcessedCall_) {
        runCall(eventsProcessedCall_);
        afterCall();
    }
}

void YvScript::shutdownProgram() {
    YvNodeHold hold(this);
    if (program_) {
        // The shutdown function runs in kShuttingDown, only when the program was running.
        if (state == kRunning) {
            state = kShuttingDown;
            callByName(*this, program_, "shutdown");
        }
        for (int32_t i = 0; i < getNumFields(); ++i)
            if (YvField* field = getField(i)) field->removeConnectionIf(isScriptConnection, nullptr);
        // The Browser global no longer refers to the browser node after shutdown.
        if (browserObject_) static_cast<YvSFNode*>(browserObject_->getField())->setValue(nullptr);
    }
    // The prepared call and the Browser global are released even without a program.
    if (eventsProcessedCall_) eventsProcessedCall_->release();
    eventsProcessedCall_ = nullptr;
    if (browserObject_) browserObject_->release();
    browserObject_ = nullptr;
    if (program_) {
        delete program_;
        program_ = nullptr;
        // Only deleting a program resets the state; an object-only node keeps its state.
        state = kNone;
    }
}

int YvScript::Term() {
    shutdownProgram();
    releaseObject();
    return 0;
}

void YvScript::presave() {
    // afterCall applies a url change made during presave.
    if (state == kRunning && program_) callByName(*this, program_, "presave");
    afterCall();
}

void YvScript::postsave() {
    if (state == kRunning && program_) callByName(*this, program_, "postsave");
    afterCall();
}

bool YvScript::clearNodeFields() {
    bool any = false;
    for (int32_t i = 0; i < getNumFields(); ++i) {
        YvField* field = getField(i);
        if (!field || (field->getType() != kYvSFNode && field->getType() != kYvMFNode)) continue;
        any = true;
        // Notification is off while clearing and then restored to its earlier setting, so no
        // events are sent.
        const bool notify = field->enableNotify(false);
        if (field->getType() == kYvSFNode) static_cast<YvSFNode*>(field)->setValue(nullptr);
        else static_cast<YvMFNode*>(field)->removeAll();
        field->enableNotify(notify);
    }
    return any;
}

// ---------------------------------------------------------------------------
// Traversal entries.

void YvScript::registerWith(YTraversal& t) {
    // RegisterScript is asked on each traversal until the registered flag is set.
    if (registered) return;
    if (YScriptBrowserOps* ops = scriptOpsOf(t.browser)) ops->RegisterScript(this);
}

int YvScript::DoLoadInlines(YGeometryTraversal& base) {
    auto& t = static_cast<YLoadInlinesTraversal&>(base);
    if (t.takeBaseUrl) request_.TakeContextUrl(&t);
    // Downloads only without a script, when the request is not yet kRead and the traversal's
    // loadScripts is 2 or more.
    if (state == kNone && request_.state != YFileRequest::kRead && t.loadScripts >= 2) loadUrl(t);
    return 0;
}

int YvScript::Do(YioTraversal& t) { return t.WriteScript(this); }

int YvScript::Do(YTraversal& t) {
    // A download finished in this step is initialized in the same traversal.
    if (request_.state != YFileRequest::kRead) {
        loadUrl(t);
        if (state == kCompiled) initialize();
    }
    // Inline and object urls are tried when no script is in place; both compile and createObject
    // leave kCompiled on success.
    if (state == kNone && chooseScript(nullptr) && state == kCompiled) initialize();
    registerWith(t);
    return traverseNodeFields(&t);
}

int YvScript::Do(YPathTraversal& t) {
    if (request_.state != YFileRequest::kRead) loadUrl(t);
    if (state == kNone) chooseScript(nullptr);
    registerWith(t);
    // The nodes of the script's fields lie on paths through the script.
    int result;
    {
        // The scope puts the script on the path for its field nodes and ends before initialize,
        // which runs only when the traversal asks for it.
        YPathScope scope(t, this);
        result = traverseNodeFieldsWithPath(&t);
    }
    if (t.initializeScripts && state == kCompiled) initialize();
    return result;
}

int YvScript::DoRaySelect(YPathTraversal&) { return 0; }

int YvScript::Do(YBBoxTraversal&) { return 0; }

int YvScript::Do(YglRenderTraversal& t) {
    // No downloads from rendering; only inline and object urls are tried.
    if (state == kNone && chooseScript(nullptr) && state == kCompiled) initialize();
    registerWith(t);
    return 0;
}

// ---------------------------------------------------------------------------
// Connections.

YvScriptFunctionConnection::YvScriptFunctionConnection(YvScript* script, ScriptFunction* function, YvField* field)
    : script_(script) {
    ScriptArray arguments;
    // One parameter gets the value, two or more get the value and the time; a function without
    // parameters is called with no arguments.
    const int32_t parameters = function->getParameterCount();
    if (parameters >= 1) {
        // The value object wraps this field at first and is rebound to the firing field on each
        // trigger.
        value_ = ScriptFieldObject::create(field->getType(), field, true, script);
        if (value_) {
            value_->addRef();
            arguments.append(value_);
        }
    }
    if (parameters >= 2) {
        time_ = ScriptFieldObject::create(kYvSFTime, nullptr, true, nullptr);
        time_->addRef();
        // The time object follows the browser's TimeChanged field when browser services exist.
        if (YScriptBrowserOps* ops = scriptOpsOf(script->getBrowser())) time_->rebind(&ops->TimeChanged(), script);
        arguments.append(time_);
    }
    call_ = new ScriptCall(function, &arguments);
    // The connection keeps its own references to the call, value and time, released in the
    // destructor.
    call_->addRef();
}

YvScriptFunctionConnection::~YvScriptFunctionConnection() {
    if (call_) call_->release();
    if (value_) value_->release();
    if (time_) time_->release();
}

int YvScriptFunctionConnection::OnTrigger(YvField* source) {
    YvScript* script = script_;
    if (!script || !call_) return 0;
    // Rebinding before the run lets the function see the arriving value and the current browser
    // time.
    if (value_ && source) value_->rebind(source, script);
    if (time_)
        if (YScriptBrowserOps* ops = scriptOpsOf(script->getBrowser())) time_->rebind(&ops->TimeChanged(), script);
    script->runCall(call_);
    script->notePending();
    // notePending queues eventsProcessed; afterCall applies a url change made during the call.
    script->afterCall();
    return 1;
}

YvScriptObjectConnection::YvScriptObjectConnection(YvScript* script, const char* eventName)
    : script_(script), name_(platform::MultiByteToWide(eventName)) {}

int YvScriptObjectConnection::OnTrigger(YvField* source) {
    YvScript* script = script_;
    IScriptObject* object = script ? script->getScriptObject() : nullptr;
    if (!object) return 0;
    YvNodeHold hold(script);
    // The source's EventOut interface is released after processEvent; a null source passes a null
    // value.
    auto* value = source ? static_cast<yvcom::EventOut*>(yvcom::getFieldInterface(source, yvcom::IID_EventOut)) : nullptr;
    YScriptBrowserOps* ops = scriptOpsOf(script->getBrowser());
    // The time is 0 without browser services.
    object->processEvent(name_, int32_t(word_), value, ops ? ops->Time() : 0);
    if (value) value->Release();
    // notePending queues the object's eventsProcessed step after each event.
    script->notePending();
    return 1;
}
