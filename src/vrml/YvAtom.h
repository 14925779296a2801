// Interned names: every distinct text is stored once in a process-wide table and
// named by a YvAtom, so names compare by pointer. The reader also runs on the
// threads that parse inline worlds, so the table is guarded by one lock.
// Also: the characters that may start and continue VRML identifiers and node
// names, and the keyword atoms the reader compares tokens with.
#pragma once

#include <cstdint>

struct YvNameEntry {
    const char* text;
    uint32_t hash;  // YvString::hash of text
    YvNameEntry* next;

    // The one entry of `text` (null counts as the empty text); creates the table
    // on first use. Entries and texts live until the program ends.
    static const YvNameEntry* intern(const char* text);
    // Creates the empty table when there is none yet; intern does that itself.
    static void initClass();
    // Frees every entry, text and block. Every atom is invalid afterwards; the
    // program never calls it.
    static void termClass();
};

class YvAtom {
public:
    YvAtom() : entry_(emptyEntry()) {}
    explicit YvAtom(const char* text) : entry_(YvNameEntry::intern(text)) {}

    const char* getString() const { return entry_->text; }
    const YvNameEntry* getEntry() const { return entry_; }
    bool isEmpty() const { return entry_->text[0] == '\0'; }

    bool operator==(const YvAtom& other) const { return entry_ == other.entry_; }
    bool operator!=(const YvAtom& other) const { return entry_ != other.entry_; }

private:
    // The entry of the empty text, interned once.
    static const YvNameEntry* emptyEntry() {
        static const YvNameEntry* const empty = YvNameEntry::intern("");
        return empty;
    }

    const YvNameEntry* entry_;
};

// Keyword atoms of the reader. They are built by this library's static
// initialisers: other static initialisers must not rely on them.
extern const YvAtom YvKeyNULL;
extern const YvAtom YvKeyFields;
extern const YvAtom YvKeyDEF;
extern const YvAtom YvKeyUSE;
extern const YvAtom YvKeyPROTO;
extern const YvAtom YvKeyEXTERNPROTO;
extern const YvAtom YvKeyROUTE;
extern const YvAtom YvKeyTO;
extern const YvAtom YvKeyIS;
extern const YvAtom YvKeyTRUE;
extern const YvAtom YvKeyFALSE;

// Identifier characters. `c` is a byte value (a negative char is taken modulo
// 256); vrml2 selects the VRML 2.0 rules, else those of VRML 1.0.
bool IsIdentFirstChar(int c, bool vrml2);  // first character of a reader token
bool IsIdentChar(int c, bool vrml2);       // later characters of a reader token
bool IsNameFirstChar(int c, bool vrml2);   // first character of a node name being set
bool IsNameChar(int c, bool vrml2);        // later characters of a node name being set
