// The Script node: a list of script URLs and an interface of eventIns,
// eventOuts and fields that each node declares for itself. Every Script has a
// field table of its own; url, directOutput and mustEvaluate are its first three
// entries (all exposedFields), the declared entries follow from index 3 and
// their field objects live in the node's dynamic field list.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvMFString.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"
#include "vrml/YvString.h"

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
    const char* getBaseUrl() const { return contextUrl_.getString(); }
    void setBaseUrl(const char* url) { contextUrl_ = url; }

    // Life-cycle steps the browser runs: the initialize call of a compiled
    // script, the eventsProcessed step after events arrived and the shutdown of
    // a running one.
    // Without an interpreter, initialize moves a compiled script to running
    // and eventsProcessed only clears the pending flag.
    void initialize() {
        if (state == kCompiled) state = kRunning;
    }
    void eventsProcessed() { pending = false; }
    void Term() {}
    // The load state: 3 once the browser was told that the downloaded file compiled.
    int32_t getLoadState() const { return loadState_; }
    void setLoadState(int32_t value) { loadState_ = value; }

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
    YvString contextUrl_;
    int32_t loadState_ = 0;
    int32_t urlIndex_ = 0;
};
