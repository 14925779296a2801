// A small node class with one field of each kind the field tests need, an event
// log shared by its OnFieldChanged and by recording connections, and a reader
// set up over a text with a sink that keeps the reported messages.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Reporter.h"
#include "vrml/YvConnection.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "vrml/YvTokenReader.h"

// Ordered record of notifications: "node.changed" and connection names.
extern std::vector<std::string> gEventLog;

class YvFieldFixtureNode : public YvNode {
    RT_DECLARE_TYPE()
public:
    YvFieldFixtureNode();
    YvFieldData* getFieldData() override;
    int OnFieldChanged(YvField* field) override;
    int onPulse(YvField* value);

    std::string label = "node";
    int changes = 0;
    int pulses = 0;

    YvSFFloat number;
    YvSFVec3f translation;
    YvSFColor color;
    YvSFBool on;
    YvSFEnum style;
    YvSFBitMask parts;
    YvSFNode child;
    YvSFFloat point;     // field (plain)
    YvSFFloat keyValue;  // field (plain)
    YvSFTime fraction;   // eventIn
    YvSFTime done;       // eventOut
};

// A connection that appends its name to the event log when triggered.
class YvRecordingConnection : public YvConnection {
public:
    explicit YvRecordingConnection(std::string n, bool removeSelf = false) : name(std::move(n)), removeSelf_(removeSelf) {}
    int OnTrigger(YvField* source) override {
        gEventLog.push_back(name);
        if (removeSelf_) source->removeConnection(this);  // deletes this
        return 1;
    }
    std::string name;

private:
    bool removeSelf_;
};

// A sink that keeps warning texts instead of showing boxes.
class YvMessageSink : public Reporter {
public:
    int Warning(const char* text) override {
        messages.emplace_back(text);
        return 0;
    }
    int Status(const char*) override { return 0; }
    // The message part of the last report (after the location line).
    std::string last() const {
        if (messages.empty()) return "";
        const std::string& m = messages.back();
        size_t nl = m.find('\n');
        return nl == std::string::npos ? m : m.substr(nl + 1);
    }
    std::vector<std::string> messages;
};

// A reader over text in memory, with the given syntax rules.
struct YvTextReader {
    YvTextReader(const char* text, bool vrml2) {
        reader.setBuffer(text, false);
        reader.setVrml2(vrml2);
        reader.setVersion(vrml2 ? 2.0f : 1.0f);
        reader.setReporter(&sink);
    }
    YvMessageSink sink;
    YvTokenReader reader;
};
