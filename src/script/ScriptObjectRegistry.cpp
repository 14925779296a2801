/*
 * Keeps one process-wide list that maps class names to factories, guarded by a mutex. Registration
 * stores a factory under its ProgID and its CLSID text. Names that start with '{' are upper-cased
 * both when stored and when looked up, so those match in any case. Creation finds the factory
 * under the lock and calls it after releasing it. A separate helper reads key=value tokens from a
 * parameter string.
 */
#include "script/ScriptObjectRegistry.h"

#include <cctype>
#include <mutex>
#include <vector>

namespace {

struct ScriptObjectClass {
    std::string name;  // ProgID as given, CLSID text in upper case
    ScriptObjectFactory factory;
};

struct Registry {
    std::mutex lock;
    std::vector<ScriptObjectClass> classes;
};

// A function-local static, built on first use.
Registry& registry() {
    static Registry r;
    return r;
}

std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The key a name is registered and looked up under.
std::string keyOf(const std::string& name) { return !name.empty() && name[0] == '{' ? upper(name) : name; }

// A null or empty name is skipped. A name already present gets its factory replaced, so each key
// appears at most once.
void add(Registry& r, const char* name, ScriptObjectFactory factory) {
    if (!name || !*name) return;
    const std::string key = keyOf(name);
    for (ScriptObjectClass& c : r.classes)
        if (c.name == key) {
            c.factory = factory;
            return;
        }
    r.classes.push_back({key, factory});
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

void RegisterScriptObjectClass(const char* progId, const char* clsid, ScriptObjectFactory factory) {
    if (!factory) return;
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    add(r, progId, factory);
    add(r, clsid, factory);
}

// Drops every entry with this factory, so both its names go.
void UnregisterScriptObjectClass(ScriptObjectFactory factory) {
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    std::erase_if(r.classes, [factory](const ScriptObjectClass& c) { return c.factory == factory; });
}

platform::IUnknown* CreateScriptObjectInstance(const std::string& name) {
    ScriptObjectFactory factory = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> hold(r.lock);
        const std::string key = keyOf(name);
        for (const ScriptObjectClass& c : r.classes)
            if (c.name == key) factory = c.factory;
    }
    // The factory runs outside the lock, so it may itself register or look up classes.
    return factory ? factory() : nullptr;
}

// Gives the value of the first token starting with key=, with its quotes kept. For text a=1 b="x
// y" and key b, the token is b="x y" and the result is "x y".
std::string ScriptObjectParameter(const char* text, const char* key) {
    if (!text || !key) return {};
    const std::string prefix = std::string(key) + "=";
    const char* p = text;
    while (*p) {
        while (*p && isSpace(*p)) ++p;
        if (!*p) break;
        // One token: quotes toggle quoting and stay; inside quotes white space
        // does not end it and a backslash takes the next character.
        std::string token;
        bool quoted = false;
        while (*p && (quoted || !isSpace(*p))) {
            if (*p == '"') {
                quoted = !quoted;
                token += *p++;
            } else if (quoted && *p == '\\' && p[1]) {
                token += p[1];
                p += 2;
            } else {
                token += *p++;
            }
        }
        if (token.compare(0, prefix.size(), prefix) == 0) {
            std::string value = token.substr(prefix.size());
            while (!value.empty() && isSpace(value.back())) value.pop_back();
            return value;
        }
    }
    return {};
}
