// A world read from text for the script benches: its Script node named S,
// initialised on reading and ended with the world.
#pragma once

#include "script/YvScript.h"
#include "vrml/YvScene.h"

struct ScriptWorld {
    explicit ScriptWorld(const char* text) : scene(empty->createVrmlFromString(text, nullptr)) {
        YvNode* node = scene ? scene->findNode(YvAtom("S")) : nullptr;
        if (!node || !node->IsA(&YvScript::classType)) return;
        script = static_cast<YvScript*>(node);
        script->initialize();
    }
    ~ScriptWorld() {
        if (script) script->Term();
    }
    ScriptWorld(const ScriptWorld&) = delete;
    ScriptWorld& operator=(const ScriptWorld&) = delete;

    YvRef<YvScene> empty{new YvScene()};
    YvRef<YvScene> scene;
    YvScript* script = nullptr;  // null when the world has none
};
