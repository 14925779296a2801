// Compiles a script, registers globals and calls its functions from outside,
// as the Script node does, and records every message with its channel in the
// order it arrived.
#pragma once

#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/Reporter.h"
#include "script/ScriptExpressions.h"
#include "script/ScriptFieldObject.h"
#include "script/ScriptProgram.h"
#include "vrml/YvConnection.h"
#include "vrml/YvField.h"
#include "vrml/YvString.h"

namespace scripttest {

struct Message {
    std::string channel;  // "error", "warning" or "trace"
    std::string text;
    bool operator==(const Message&) const = default;
};
inline void PrintTo(const Message& m, std::ostream* os) { *os << m.channel << ": " << m.text; }

// Installed as theReporter for its lifetime.
class OrderedReporter : public Reporter {
public:
    OrderedReporter() : previous_(theReporter) { theReporter = this; }
    ~OrderedReporter() override { theReporter = previous_; }
    OrderedReporter(const OrderedReporter&) = delete;
    OrderedReporter& operator=(const OrderedReporter&) = delete;
    int Error(const char* text) override { return add("error", text); }
    int Warning(const char* text) override { return add("warning", text); }
    int Trace(const char* text) override { return add("trace", text); }
    int Status(const char*) override { return 0; }

    std::vector<Message> messages;

private:
    int add(const char* channel, const char* text) {
        messages.push_back({channel, text});
        return 0;
    }
    Reporter* previous_;
};

// Counts the events a field sends.
class CountingConnection : public YvConnection {
public:
    explicit CountingConnection(int* count) : count_(count) {}
    int OnTrigger(YvField*) override {
        ++*count_;
        return 0;
    }

private:
    int* count_;
};

class ScriptHarness {
public:
    ScriptHarness() : program_(std::make_unique<ScriptProgram>()) {}

    // A free field object of the type registered under name; initial is the
    // field's VRML text (nothing when null).
    ScriptFieldObject* addGlobal(const char* name, int32_t typeId, const char* initial = nullptr) {
        ScriptFieldObject* object = ScriptFieldObject::create(typeId, nullptr, false, nullptr);
        if (!object) return nullptr;
        if (initial && object->getField()) object->getField()->set(initial);
        names_.emplace_back(name);
        program_->addGlobal(names_.back().c_str(), object);
        return object;
    }

    // Compiles and binds the calls by name; the compile's result.
    int compile(const char* source, const char* name = "S") {
        const int result = program_->compile(source, name);
        if (result == 1) program_->resolveCalls();
        return result;
    }

    // Calls the function with constant arguments, without a context.
    ScriptValue call(const char* function, const std::vector<ScriptValue>& arguments = {}) {
        ScriptValue result;
        ScriptFunction* target = program_->findFunction(function);
        if (!target) return result;
        ScriptArray list;
        for (const ScriptValue& value : arguments) list.append(new ScriptConstant(value));
        auto* call = new ScriptCall(target, &list);  // takes the constants
        call->addRef();
        call->eval(result, nullptr);
        call->release();
        return result;
    }

    ScriptProgram& program() { return *program_; }
    std::vector<Message>& messages() { return reporter_.messages; }

private:
    OrderedReporter reporter_;
    std::deque<std::string> names_;
    std::unique_ptr<ScriptProgram> program_;
};

// The text of a value as the tests spell it: "undefined", a number in %.16g,
// an SFString object as string:"text", a literal text as text:"text", any
// other object as object<type id>:"its VRML text".
std::string describe(const ScriptValue& value);

}  // namespace scripttest
