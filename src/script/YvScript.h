// The Script node: a list of script URLs and an interface of eventIns,
// eventOuts and fields that each node declares for itself. Every Script has a
// field table of its own; url, directOutput and mustEvaluate are its first three
// entries (all exposedFields), the declared entries follow from index 3 and
// their field objects live in the node's dynamic field list.
//
// The node runs one script for that interface: a program compiled from inline
// source or from a downloaded file, whose function of an eventIn's name runs
// for each event there, or a script object from the compiled-in registry
// (ScriptObjectRegistry.h) that gets every event. Writes to eventOuts send at
// once. The browser drives the life of the node: it registers and starts it,
// runs its eventsProcessed step after a cascade and terminates it on unload.
#pragma once

#include <string>
#include <vector>

#include "media/YFileRequest.h"
#include "platform/WideString.h"
#include "vrml/YvConnection.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvMFString.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"
#include "vrml/YvString.h"

class IScriptObject;
class ScriptCall;
class ScriptFieldObject;
class ScriptFunction;
class ScriptProgram;
class YBrowserServices;
class YvTokenReader;

class YvScript : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    using YvNode::getField;

    enum State : int32_t {
        kNone = 0,          // no script chosen yet
        kFailed = 1,        // no url, a compile error, or every url failed
        kCompiled = 2,      // waits for initialization
        kInitializing = 3,
        kRunning = 4,
        kShuttingDown = 5,
    };
    // Index of the first declared entry.
    static constexpr int32_t kFirstDeclared = 3;

    YvScript();
    ~YvScript() override;

    // The node's own table.
    YvFieldData* getFieldData() override { return &data_; }
    // 0 url, 1 directOutput, 2 mustEvaluate, 3 and up the declared fields; null
    // out of range.
    YvField* getField(int index) override;
    // The body: declarations and field values in any order, then checkInterface.
    bool readInstance(YvTokenReader& reader) override;
    // The declared interface with its values, then url, directOutput and
    // mustEvaluate when set.
    int Do(YioTraversal& t) override;
    // A Script is written with its interface, never declared by EXTERNPROTO.
    bool isWrittenWithoutNodeBlock() const override { return true; }
    // After the body: builds the declared fields; reports a body that could not
    // be read as a bad interface and answers false.
    bool checkInterface(YvTokenReader& reader, bool bodyRead);
    // One field object per declared entry: the default the reader left in the
    // entry (taken over), else a new field of the entry's type.
    void createInterfaceFields();
    // A change of url starts the choice of a script over; other fields go to
    // OnChanged.
    int OnFieldChanged(YvField* field) override;
    // With directOutput TRUE the node and every node it holds are copied per
    // PROTO instance.
    bool needsInstanceCopy(YvPtrDict& visited) override;
    // A new Script with the same declared interface.
    YvNode* newInstance() override;
    // The url of the file that holds the node.
    const char* getBaseUrl() const { return request_.contextUrl.c_str(); }
    void setBaseUrl(const char* url) { request_.contextUrl = url ? url : ""; }

    // Chooses a script from the urls: "object:" first, then "vrmlscript:",
    // then "javascript:"; 1 when one is in place. Downloads are loadUrl's task.
    int chooseScript(YvTokenReader* reader);
    // Creates and connects the script object named by an "object:" url's
    // parameters; 1 on success, else 0 (state 1).
    int createObject(const char* parameters);
    // Compiles inline source with every interface field and the Browser as
    // globals and connects the functions named like eventIns; 1 on success.
    // Messages go to the reader's sink when there is a reader, else to the
    // browser's reporter.
    int compile(const char* source, YBrowserServices* browser, YvTokenReader* reader);
    // Reads a downloaded file whole and compiles it; -1 when it cannot be read.
    int compileFile(const char* path, int fileType, YBrowserServices* browser);
    // One step of the url state machine; 1 when a script is in place.
    int loadUrl(YTraversal& t);

    // Life-cycle steps the browser runs.
    int initialize();
    void eventsProcessed();
    void shutdownProgram();
    void releaseObject();
    int Term();
    void presave();
    void postsave();
    // Drops the nodes held in SFNode and MFNode fields without sending events;
    // true when the node has such a field.
    bool clearNodeFields();

    int Do(YTraversal& t) override;
    int Do(YPathTraversal& t) override;
    // The nodes held in the fields are not drawn, so picks, collision and
    // ground following do not meet them here.
    int DoRaySelect(YPathTraversal& t) override;
    // Nor do they add to the world's box: a node the scene holds counts where
    // the scene places it, with its own matrix, and once.
    int Do(YBBoxTraversal& t) override;
    int DoLoadInlines(YGeometryTraversal& t) override;
    int Do(YglRenderTraversal& t) override;

    // The load state of the url request (YFileRequest's codes; 10 once a script
    // was obtained).
    int32_t getLoadState() const { return request_.state; }
    void setLoadState(int32_t value) { request_.state = value; }
    int32_t getUrlIndex() const { return request_.urlIndex; }
    ScriptProgram* getProgram() const { return program_; }
    IScriptObject* getScriptObject() const { return scriptObject_; }
    // The Browser global; null without a program.
    ScriptFieldObject* getBrowserObject() const { return browserObject_; }
    // Lists the node for its eventsProcessed step once, after an event.
    void notePending();
    // Runs one call of the program; a url change made while it ran takes
    // effect when the outermost call has returned.
    void runCall(ScriptCall* call);
    void afterCall();

    YvMFString url;
    YvSFBool directOutput{false};
    YvSFBool mustEvaluate{false};
    // Set once the browser lists the node in its scene inventory.
    bool registered = false;
    int32_t state = kNone;
    // Set while the node waits for its eventsProcessed step.
    bool pending = false;

    // The class-wide table with the three fixed entries, for code that asks
    // the class.
    static YvClassFields fields;

private:
    YvFieldData data_;
    YvFieldList dynamic_;  // slots 0 to 2 are empty
    // Registers the node with the traversal's browser once.
    void registerWith(YTraversal& t);
    // Back to no script: the program and object stop, loading starts over.
    void restart();

    ScriptProgram* program_ = nullptr;
    ScriptCall* eventsProcessedCall_ = nullptr;
    ScriptFieldObject* browserObject_ = nullptr;
    YFileRequest request_;
    IScriptObject* scriptObject_ = nullptr;
    int32_t callDepth_ = 0;
    bool restartPending_ = false;
    // Calls that ran out of their steps or time; at kMaxOverruns the program
    // is no longer called, until the script is loaded again.
    int32_t overruns_ = 0;
    // Sources that failed to compile since the url was last set: the loader
    // tries the urls the reader tried already, and a source's errors are
    // reported once.
    std::vector<std::string> failedSources_;

public:
    static constexpr int32_t kMaxOverruns = 3;
    bool overrunStopped() const { return overruns_ >= kMaxOverruns; }
};

// Carries the events of one interface field into the program: calls the
// function of the field's name with the arriving value and the browser time.
class YvScriptFunctionConnection : public YvConnection {
    RT_DECLARE_TYPE()
public:
    YvScriptFunctionConnection() = default;
    YvScriptFunctionConnection(YvScript* script, ScriptFunction* function, YvField* field);
    ~YvScriptFunctionConnection() override;
    int OnTrigger(YvField* source) override;

private:
    YvScript* script_ = nullptr;
    ScriptFieldObject* value_ = nullptr;
    ScriptFieldObject* time_ = nullptr;
    ScriptCall* call_ = nullptr;
};

// Carries the events of one interface field to a script object.
class YvScriptObjectConnection : public YvConnection {
    RT_DECLARE_TYPE()
public:
    YvScriptObjectConnection() = default;
    YvScriptObjectConnection(YvScript* script, const char* eventName);
    int OnTrigger(YvField* source) override;

private:
    YvScript* script_ = nullptr;
    platform::BStr name_;
    uint32_t word_ = 0;
};
