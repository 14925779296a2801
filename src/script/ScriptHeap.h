// What scripts keep: every live field object is listed here, so that the bytes
// the scripts hold can be counted against the scripts' memory limit, and so
// that script arrays that hold each other (or themselves) are freed once
// nothing outside them does. Reference counts alone never free such a cycle.
// Field objects may be made on worker threads (compiles) and are used and
// freed on the user-interface thread: the list is the process's. The strings
// the engine makes for scripts' texts hold nothing and stay off the list:
// their bytes are kept in a tally beside it.
#pragma once

#include <cstdint>
#include <vector>

class ScriptFieldObject;
class YvField;
class YvMFValue;

namespace scriptheap {

// Field objects enter the list when made and leave it when deleted.
void enlist(ScriptFieldObject* object);
void delist(ScriptFieldObject* object);

// Adds to the bytes of the strings the engine makes for scripts' texts, which
// are counted apart from the list.
void noteStringBytes(int64_t bytes);

// Live field objects on the list (of every thread).
int64_t objectCount();
// Bytes the listed field objects hold: their own fields, and once each the
// fields of nodes they write (the Script nodes' own fields), with the
// strings' tally.
int64_t bytes();
// Bytes one field's values take.
int64_t fieldBytes(const YvField* field);
// What a field weighs besides its values, and what fieldBytes gives for an
// SFString with a text of length bytes.
constexpr int64_t kFieldBytes = 32;
inline int64_t stringFieldBytes(int64_t length) { return kFieldBytes + length; }
// Bytes one element of a list takes (its text, for strings, not included).
int64_t elementBytes(const YvField* list);
// Budget steps that making a field's text costs: each number formatted, each
// text copied, each pixel written.
int64_t textCost(const YvField* field);
// Charges the text of a field to the running call (ScriptCall::charge);
// false when the call cannot afford it and stops.
bool chargeText(const YvField* field);
// Charges n bytes a list grows by: their steps and their memory; false when
// the call cannot afford them and stops.
bool chargeGrowth(int64_t bytes);

// Notes an array made or grown by count elements, the work that decides when
// the next collection is due.
void noteArrayWork(int64_t elements);
// Frees the arrays that only arrays hold (cycles included) when enough array
// work was done since the last collection; the end of every call from outside
// asks. Returns the number of arrays freed.
int32_t collectIfDue();
// Collects now, whatever the work since the last collection.
int32_t collect();
// The arrays that only arrays hold, each with one more reference (collect
// empties and releases them). Under the list's lock.
std::vector<ScriptFieldObject*> findGarbage();
// The store of an Array object, or null for any other object.
YvMFValue* arrayStore(ScriptFieldObject* object);

}  // namespace scriptheap
