#include "script/ScriptHeap.h"

#include <atomic>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "script/ScriptFieldObject.h"
#include "script/ScriptProgram.h"
#include "script/YvMFValue.h"
#include "vrml/YvMFString.h"
#include "vrml/YvSFImage.h"
#include "vrml/YvSFields.h"

namespace {

// One list for the process: Script nodes compile (and so make their field
// objects) on worker threads and are run and freed on the user-interface
// thread. A spin lock guards it; it is held for a few instructions, except
// while the list is walked.
struct Heap {
    ScriptFieldObject* first = nullptr;
    int64_t count = 0;
    // Array work since the last collection, and the live arrays' work then.
    int64_t arrayWork = 0;
    int64_t liveWork = 0;
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
};
Heap gHeap;

class HeapLock {
public:
    HeapLock() {
        while (gHeap.busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~HeapLock() { gHeap.busy.clear(std::memory_order_release); }
    HeapLock(const HeapLock&) = delete;
    HeapLock& operator=(const HeapLock&) = delete;
};

// The bytes of the strings made for scripts' texts, which are off the list:
// strings are made and freed on whichever thread runs a script.
std::atomic<int64_t> gStringBytes{0};

// Each thread gathers the changes of its strings' bytes and adds them to the
// process's count once they pass kStringSlack either way, and when it ends: a
// script that makes and drops a string at every step then pays no locked
// addition for each. A count read on a thread includes its own changes. The
// gathered bytes sit in the static TLS block, reached without a call (see the
// interpreter's run state); the object that adds them when the thread ends is
// made on the thread's first string.
constexpr int64_t kStringSlack = 64 * 1024;
struct PendingStringBytes {
    int64_t bytes = 0;
    bool addedAtExit = false;
};
thread_local PendingStringBytes gPendingStringBytes __attribute__((tls_model("initial-exec")));
struct AddPendingAtExit {
    ~AddPendingAtExit() {
        gStringBytes.fetch_add(std::exchange(gPendingStringBytes.bytes, 0), std::memory_order_relaxed);
    }
};
thread_local AddPendingAtExit gAddPendingAtExit;

// What an array weighs besides its elements, in elements.
constexpr int64_t kArrayWeight = 16;

}  // namespace

namespace scriptheap {

// The store of an Array object. Read from the members, not through virtual
// calls: an object on the list may still be under construction on another
// thread.
YvMFValue* arrayStore(ScriptFieldObject* object) {
    if (object->typeId_ != 26) return nullptr;
    YvField* field = object->field_;
    return field && field->IsA(&YvMFValue::classType) ? static_cast<YvMFValue*>(field) : nullptr;
}

void enlist(ScriptFieldObject* object) {
    const HeapLock lock;
    object->heapPrev_ = nullptr;
    object->heapNext_ = gHeap.first;
    if (gHeap.first) gHeap.first->heapPrev_ = object;
    gHeap.first = object;
    ++gHeap.count;
}

void delist(ScriptFieldObject* object) {
    const HeapLock lock;
    if (object->heapPrev_) object->heapPrev_->heapNext_ = object->heapNext_;
    else gHeap.first = object->heapNext_;
    if (object->heapNext_) object->heapNext_->heapPrev_ = object->heapPrev_;
    object->heapPrev_ = object->heapNext_ = nullptr;
    --gHeap.count;
}

void noteStringBytes(int64_t bytes) {
    PendingStringBytes& thread = gPendingStringBytes;
    if (!thread.addedAtExit) {
        thread.addedAtExit = true;
        [[maybe_unused]] AddPendingAtExit* made = &gAddPendingAtExit;
    }
    int64_t& pending = thread.bytes;
    pending += bytes;
    if (pending > kStringSlack || pending < -kStringSlack)
        gStringBytes.fetch_add(std::exchange(pending, 0), std::memory_order_relaxed);
}

int64_t objectCount() {
    const HeapLock lock;
    return gHeap.count;
}

namespace {
// Bytes one element of a list of this type takes, its text aside; 0 for a
// type that is no such list.
int64_t listElementBytes(int32_t type) {
    switch (type) {
    case kYvMFString: return int64_t(sizeof(YvString));
    case kYvMFInt32:
    case kYvMFFloat: return 4;
    case kYvMFTime:
    case kYvMFVec2f:
    case kYvMFNode: return 8;
    case kYvMFVec3f:
    case kYvMFColor: return 12;
    case kYvMFRotation: return 16;
    default: return 0;
    }
}
}  // namespace

int64_t fieldBytes(const YvField* field) {
    if (!field) return 0;
    const int32_t type = field->getType();
    switch (type) {
    case kYvSFString: return stringFieldBytes(static_cast<const YvSFString*>(field)->value.getLength());
    case kYvSFImage: return kFieldBytes + int64_t(static_cast<const YvSFImage*>(field)->byteCount());
    default: break;
    }
    if (const int64_t element = listElementBytes(type)) {
        const int32_t count = static_cast<const YvMField*>(field)->getNum();
        int64_t n = kFieldBytes + int64_t(count) * element;
        if (type == kYvMFString)
            for (int32_t i = 0; i < count; ++i) n += static_cast<const YvMFString*>(field)->get1Value(i).getLength();
        return n;
    }
    if (field->IsA(&YvMFValue::classType)) {
        auto* list = static_cast<const YvMFValue*>(field);
        int64_t n = kFieldBytes + int64_t(list->getNum()) * int64_t(sizeof(ScriptValue));
        for (int32_t i = 0; i < list->getNum(); ++i) {
            const ScriptValue& value = list->get1Value(i);
            if (value.getTag() == kScriptOwnedText && value.getOwnedText()) n += value.getOwnedText()->getLength();
        }
        return n;
    }
    return kFieldBytes;
}

int64_t elementBytes(const YvField* list) {
    const int64_t element = listElementBytes(list ? list->getType() : 0);
    return element ? element : int64_t(sizeof(ScriptValue));
}

int64_t textCost(const YvField* field) {
    if (!field) return 0;
    // A step is about what one loop iteration costs; formatting a number
    // costs some sixteen, copying sixteen bytes of text about one.
    constexpr int64_t kNumber = 16;
    const auto count = [field] { return int64_t(static_cast<const YvMField*>(field)->getNum()); };
    switch (field->getType()) {
    case kYvSFString:
    case kYvMFString: return 1 + fieldBytes(field) / 16;
    case kYvSFImage: return 1 + 8 * int64_t(static_cast<const YvSFImage*>(field)->byteCount());
    case kYvMFInt32:
    case kYvMFFloat:
    case kYvMFTime:
    case kYvMFNode: return 1 + kNumber * count();
    case kYvMFVec2f: return 1 + 2 * kNumber * count();
    case kYvMFVec3f:
    case kYvMFColor: return 1 + 3 * kNumber * count();
    case kYvMFRotation: return 1 + 4 * kNumber * count();
    default: break;
    }
    if (field->IsA(&YvMFValue::classType)) return 1 + kNumber * count();
    return kNumber;
}

bool chargeText(const YvField* field) { return ScriptCall::charge(textCost(field)); }

bool chargeGrowth(int64_t bytes) {
    if (bytes <= 0) return true;
    // Allocating and clearing: about one step for eight bytes.
    return ScriptCall::charge(bytes / 8) && ScriptCall::chargeMemory(bytes);
}

int64_t bytes() {
    int64_t total = 0;
    std::unordered_set<const YvField*> shared;
    const HeapLock lock;
    for (ScriptFieldObject* object = gHeap.first; object; object = object->heapNext_) {
        const YvField* field = object->field_;
        if (!field) continue;
        // A field of a node may stand behind several objects: it counts once.
        if (object->owner_ && !shared.insert(field).second) continue;
        total += fieldBytes(field);
    }
    return total + gStringBytes.load(std::memory_order_relaxed) + gPendingStringBytes.bytes;
}

void noteArrayWork(int64_t elements) {
    const HeapLock lock;
    gHeap.arrayWork += elements;
}

int32_t collectIfDue() {
    {
        const HeapLock lock;
        if (gHeap.arrayWork == 0 || 2 * gHeap.arrayWork < gHeap.liveWork) return 0;
    }
    return collect();
}

int32_t collect() {
    // Arrays are made and used by running scripts, on the user-interface
    // thread, which also runs this: the list is walked under the lock, and the
    // garbage is released after it.
    std::vector<ScriptFieldObject*> garbage;
    {
        const HeapLock lock;
        garbage = findGarbage();
    }
    for (ScriptFieldObject* array : garbage) arrayStore(array)->allocValues(0);
    for (ScriptFieldObject* array : garbage) array->release();
    return int32_t(garbage.size());
}

std::vector<ScriptFieldObject*> findGarbage() {
    // The references each array gets from other arrays' elements; an array
    // that has more holders than that is held from outside the arrays.
    std::unordered_map<ScriptObject*, int64_t> outside;
    std::vector<ScriptFieldObject*> arrays;
    for (ScriptFieldObject* object = gHeap.first; object; object = object->heapNext_)
        if (arrayStore(object)) {
            arrays.push_back(object);
            outside[object] = object->getRefCount();
        }
    for (ScriptFieldObject* array : arrays) {
        YvMFValue* store = arrayStore(array);
        for (int32_t i = 0; i < store->getNum(); ++i) {
            auto it = outside.find(store->get1Value(i).getObject());
            if (it != outside.end()) --it->second;
        }
    }
    // Everything an array held from outside reaches through elements lives.
    std::unordered_set<ScriptObject*> live;
    std::vector<ScriptFieldObject*> work;
    for (ScriptFieldObject* array : arrays)
        if (outside[array] > 0 && live.insert(array).second) work.push_back(array);
    while (!work.empty()) {
        YvMFValue* store = arrayStore(work.back());
        work.pop_back();
        for (int32_t i = 0; i < store->getNum(); ++i) {
            ScriptObject* element = store->get1Value(i).getObject();
            if (element && outside.count(element) && live.insert(element).second)
                work.push_back(static_cast<ScriptFieldObject*>(element));
        }
    }
    // The rest only hold each other: emptying them breaks the cycles, and the
    // last release frees each.
    std::vector<ScriptFieldObject*> garbage;
    int64_t liveWork = 0;
    for (ScriptFieldObject* array : arrays) {
        if (live.count(array)) liveWork += kArrayWeight + arrayStore(array)->getNum();
        else garbage.push_back(array);
    }
    // Held until they are emptied, so that none goes while others still
    // refer to it.
    for (ScriptFieldObject* array : garbage) array->addRef();
    gHeap.arrayWork = 0;
    gHeap.liveWork = liveWork;
    return garbage;
}

}  // namespace scriptheap
