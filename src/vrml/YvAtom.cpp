#include "vrml/YvAtom.h"

#include <cstring>
#include <mutex>

#include "vrml/YvString.h"

namespace {

// The first bucket count; the buckets double (staying odd) once the names
// outnumber them twice, so that a world of a million names interns each in
// constant time.
constexpr uint32_t kBucketCount = 2999;
constexpr int kBlockSize = 4000;

// Short texts are packed into blocks so that they cost no allocation of their own.
struct TextBlock {
    char data[kBlockSize];
    char* free;
    int freeBytes;
    TextBlock* next;
};

// Zero-initialised before any static initialiser runs.
struct NameTable {
    uint32_t bucketCount;
    uint32_t count;
    YvNameEntry** buckets;
    TextBlock* blocks;
} table;

std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

// Called with the lock held.
void CreateTable() {
    if (table.bucketCount) return;
    table.buckets = new YvNameEntry*[kBucketCount]();
    table.blocks = nullptr;
    table.bucketCount = kBucketCount;
    table.count = 0;
}

// Called with the lock held.
void GrowTable() {
    const uint32_t oldCount = table.bucketCount;
    YvNameEntry** old = table.buckets;
    table.bucketCount = 2 * oldCount + 1;
    table.buckets = new YvNameEntry*[table.bucketCount]();
    for (uint32_t i = 0; i < oldCount; ++i) {
        for (YvNameEntry* e = old[i]; e;) {
            YvNameEntry* next = e->next;
            YvNameEntry*& head = table.buckets[e->hash % table.bucketCount];
            e->next = head;
            head = e;
            e = next;
        }
    }
    delete[] old;
}

const char* StoreText(const char* text, int n) {
    char* stored;
    if (n < kBlockSize) {
        if (!table.blocks || table.blocks->freeBytes < n) {
            // The rest of the old block is abandoned.
            auto* block = new TextBlock;
            block->free = block->data;
            block->freeBytes = kBlockSize;
            block->next = table.blocks;
            table.blocks = block;
        }
        stored = table.blocks->free;
        table.blocks->free += n;
        table.blocks->freeBytes -= n;
    } else {
        stored = new char[n];
    }
    std::memcpy(stored, text, size_t(n));
    return stored;
}

}  // namespace

const YvNameEntry* YvNameEntry::intern(const char* text) {
    if (!text) text = "";
    const uint32_t h = YvString::hash(text);
    std::lock_guard<std::mutex> guard(TableLock());
    CreateTable();
    YvNameEntry*& bucket = table.buckets[h % table.bucketCount];
    for (YvNameEntry* e = bucket; e; e = e->next)
        if (e->hash == h && e->text[0] == text[0] && std::strcmp(e->text, text) == 0) return e;
    const int n = int(std::strlen(text)) + 1;
    auto* entry = new YvNameEntry{StoreText(text, n), h, bucket};
    bucket = entry;
    if (++table.count > 2 * table.bucketCount && table.bucketCount < (1u << 30)) GrowTable();
    return entry;
}

void YvNameEntry::initClass() {
    std::lock_guard<std::mutex> guard(TableLock());
    CreateTable();
}

void YvNameEntry::termClass() {
    std::lock_guard<std::mutex> guard(TableLock());
    if (!table.bucketCount) return;
    for (uint32_t i = 0; i < table.bucketCount; ++i) {
        for (YvNameEntry* e = table.buckets[i]; e;) {
            YvNameEntry* next = e->next;
            if (std::strlen(e->text) + 1 >= size_t(kBlockSize)) delete[] e->text;
            delete e;
            e = next;
        }
    }
    delete[] table.buckets;
    table.buckets = nullptr;
    table.bucketCount = 0;
    while (table.blocks) {
        TextBlock* next = table.blocks->next;
        delete table.blocks;
        table.blocks = next;
    }
}

// In the order the reader expects them to exist.
const YvAtom YvKeyNULL("NULL");
const YvAtom YvKeyFields("fields");
const YvAtom YvKeyDEF("DEF");
const YvAtom YvKeyUSE("USE");
const YvAtom YvKeyPROTO("PROTO");
const YvAtom YvKeyEXTERNPROTO("EXTERNPROTO");
const YvAtom YvKeyROUTE("ROUTE");
const YvAtom YvKeyTO("TO");
const YvAtom YvKeyIS("IS");
const YvAtom YvKeyTRUE("TRUE_KEYWORD");
const YvAtom YvKeyFALSE("FALSE_KEYWORD");

namespace {

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsWhite(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The ten characters no VRML 2.0 identifier may hold.
bool IsVrml2Excluded(int c) { return c != 0 && std::strchr("\"#',.[\\]{}", c) != nullptr; }
// The twelve characters no VRML 1.0 identifier may hold.
bool IsVrml1Excluded(int c) { return c != 0 && std::strchr("'\"\\{},[]|()=", c) != nullptr; }

// The VRML 1.0 rule once control characters and blanks are out of the way.
bool Vrml1Rule(int c) {
    if (IsAlpha(c) || IsDigit(c) || c == '_') return true;
    return !IsVrml1Excluded(c) && !IsWhite(c);
}

}  // namespace

bool IsIdentFirstChar(int c, bool vrml2) {
    c &= 0xFF;
    if (IsDigit(c) || c <= 0x20) return false;
    return vrml2 ? !IsVrml2Excluded(c) : Vrml1Rule(c);
}

bool IsIdentChar(int c, bool vrml2) {
    c &= 0xFF;
    if (c <= 0x20) return false;
    return vrml2 ? !IsVrml2Excluded(c) : Vrml1Rule(c);
}

bool IsNameFirstChar(int c, bool vrml2) {
    c &= 0xFF;
    if (vrml2) return !IsDigit(c) && c > 0x20 && !IsVrml2Excluded(c);
    return c > 0x20 && Vrml1Rule(c);
}

bool IsNameChar(int c, bool vrml2) {
    c &= 0xFF;
    if (vrml2) return c > 0x20 && !IsVrml2Excluded(c);
    // Other control characters are accepted here.
    if (IsAlpha(c) || IsDigit(c)) return true;
    return !IsVrml1Excluded(c) && !IsWhite(c);
}
