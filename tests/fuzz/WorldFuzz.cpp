// Whole worlds: each input is read as a world by a browser on an offscreen
// device of the Mesa machine, which then draws a few frames while its clock
// runs, so that sensors, interpolators, routes and scripts run as in a window.
#include "FuzzBrowser.h"
#include "FuzzFile.h"

#include "core/Ymodel.h"
#include "platform/FakeRenderWindow.h"
#include "platform/d3d/DxObjects.h"
#include "script/ScriptProgram.h"
#include "support/TestClock.h"
#include "vrml/YTraversal.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SetUpBrowserProcess();
    // A script that loops for ever stops soon, with its message.
    ScriptCall::setStepBudget(20000);
    // Files whose shared nodes multiply are refused, and walks stop, at a
    // bound far below the program's: a mutated doubling world just under the
    // program's bound is a large world, slow to draw under the sanitizers,
    // not a fault.
    YTraversal::defaultMaxVisits = 1 << 16;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (fuzz::NamesAnExtensionNode(data, size)) return 0;
    const std::string path = fuzz::WriteInput(data, size, "wrl");
    SetClockTo clock(1000);
    DxSystem system(MachineProfile::Mesa());
    FakeRenderWindow window(32, 32);
    YvRef<YView> view(new YView());
    view->dxSystem = &system;
    view->programDir = fuzz::Folder();
    std::string error;
    if (view->Initialize(&window, "RGB Emulation", &error) == 0) {
        view->ReadFile(path.c_str());
        for (int frame = 0; frame < 4; ++frame) {
            clock.seconds += 0.3;
            view->UpdateTime();
            view->Redraw();
        }
    }
    view->Term();
    return 0;
}
