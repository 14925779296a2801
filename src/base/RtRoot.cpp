/*
 * Keeps a singly linked list of run-time type records. Each record pushes itself onto the front in
 * its constructor, so the list runs from the most recently constructed record back to the first.
 * Lookups walk the list by name or alias, derivation follows the null-terminated parent arrays
 * recursively, and creation calls the record's factory.
 */
#include "base/RtRoot.h"

#include <cstring>

namespace {
RtType*& ListHead() {
    // Function-local so that records constructed by other files' static
    // initialisers never see an uninitialised head.
    static RtType* head = nullptr;
    return head;
}
}  // namespace

RtType::RtType(const char* n, int32_t res, const RtType* const* par, int32_t sz, RtFactory f)
    : name(n), alias(n), reserved(res), parents(par), next(nullptr), size(sz), factory(f),
      tag(kTag) {
    next = ListHead();
    ListHead() = this;
}

bool RtType::IsDerivedFrom(const RtType* t) const {
    if (this == t) return true;
    if (!parents) return false;
    // Depth-first through every parent, so any inheritance path to t is found.
    for (const RtType* const* p = parents; *p; ++p)
        if ((*p)->IsDerivedFrom(t)) return true;
    return false;
}

RtType* RtType::Head() { return ListHead(); }

const RtType* RtType::FindByName(const char* n) {
    for (const RtType* t = ListHead(); t; t = t->next)
        if (std::strcmp(n, t->name) == 0 || std::strcmp(n, t->alias) == 0) return t;
    return nullptr;
}

RtRoot* RtType::CreateByName(const char* n) {
    const RtType* t = FindByName(n);
    return t ? t->CreateInstance() : nullptr;
}

RtRoot* RtTypeId::CreateInstance() const { return record_ ? record_->CreateInstance() : nullptr; }
bool RtTypeId::IsDerivedFrom(const RtType* t) const { return record_ && record_->IsDerivedFrom(t); }

// The root record has no parents and no factory, so creating "RtRoot" by name yields null.
RtType RtRoot::classType("RtRoot", 0, nullptr, int32_t(sizeof(void*)), nullptr);

RtTypeId RtRoot::GetType() const { return &classType; }
RtRoot::~RtRoot() = default;
