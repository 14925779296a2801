// Scripts, from outside the language: the first byte chooses how the rest is
// run. Even: compiled as a program whose every function is called with a few
// arguments. Odd: the url of a Script node in a small world (the node holds
// its group, may write to it and sends nodes to it), driven by a TimeSensor
// and by events of each kind it declares.
#include "FuzzBrowser.h"
#include "FuzzFile.h"

#include "core/Ymodel.h"
#include "script/ScriptHarness.h"
#include "support/FakeHost.h"
#include "support/TestClock.h"
#include "vrml/YvScene.h"
#include "vrml/YvTokenReader.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvSFields.h"

namespace {

void RunProgram(const std::string& source) {
    scripttest::ScriptHarness h;
    h.addGlobal("level", kYvSFFloat, "1");
    h.addGlobal("name", kYvSFString, "abc");
    h.addGlobal("list", kYvMFVec3f, "[1 2 3, 4 5 6]");
    if (h.compile(source.c_str()) != 1) return;
    for (int32_t i = 0; i < h.program().getFunctionCount(); ++i) {
        ScriptValue number, text;
        number.setNumber(3);
        text.setText("ab");
        h.call(h.program().getFunction(i)->getName(), {number, text});
    }
}

// The text as the contents of a VRML string.
std::string Quoted(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

void RunNode(const std::string& source) {
    const std::string text =
        "#VRML V2.0 utf8\n"
        "DEF G Group { children Shape { geometry Box { } } }\n"
        "DEF T TimeSensor { loop TRUE cycleInterval 1 }\n"
        "DEF S Script { directOutput TRUE mustEvaluate TRUE\n"
        "  eventIn SFTime tick eventIn SFFloat level eventIn SFString name eventIn MFNode nodes\n"
        "  eventOut MFNode out eventOut SFFloat changed field SFNode group USE G\n"
        "  url \"vrmlscript: " + Quoted(source) + "\" }\n"
        "ROUTE T.time TO S.tick\n"
        "ROUTE S.out TO G.addChildren\n"
        "ROUTE S.changed TO S.level\n";
    FakeHost host;
    scripttest::OrderedReporter log;
    host.reporter = &log;
    SetClockTo clock(1);
    YvRef<YView> browser(new YView());
    browser->host = &host;
    {
        YvTokenReader reader;
        reader.setBuffer(text.c_str(), false);
        reader.setVrml2(true);
        reader.setVersion(2.0f);
        reader.setReporter(&log);
        YvRef<YvScene> world(new YvScene());
        world->setBrowser(browser.get());
        reader.setScene(world.get());
        world->read(reader);
        reader.setScene(nullptr);
        browser->SetScene(world.get());
        YvNode* script = world->findNode(YvAtom("S"));
        YvNode* group = world->findNode(YvAtom("G"));
        for (int step = 0; step < 3 && script; ++step) {
            clock.seconds += 0.4;
            browser->UpdateTime();
            YvSFFloat level;
            level.setValue(float(step) - 0.5f);
            YvNode::sendEventInByName(&level, script, "level");
            YvSFString name("x");
            YvNode::sendEventInByName(&name, script, "name");
            YvMFNode nodes;
            nodes.setValue(group);
            YvNode::sendEventInByName(&nodes, script, "nodes");
        }
    }
    browser->Term();
    browser->host = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SetUpBrowserProcess();
    ScriptCall::setStepBudget(20000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static fuzz::QuietReporter quiet;
    theReporter = &quiet;
    const std::string source(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) RunProgram(source);
    else RunNode(source);
    return 0;
}
