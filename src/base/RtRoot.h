// Run-time type records: every registered class owns one static RtType, linked
// into a global list during static initialisation. RtRoot is the root class.
#pragma once

#include <cstdint>

class RtRoot;
struct RtType;

using RtFactory = RtRoot* (*)();

// The one-word handle of a type record, as returned by RtRoot::GetType.
class RtTypeId {
public:
    constexpr RtTypeId(const RtType* record = nullptr) : record_(record) {}
    const RtType* operator->() const { return record_; }
    const RtType* Get() const { return record_; }
    operator const RtType*() const { return record_; }
    RtRoot* CreateInstance() const;
    bool IsDerivedFrom(const RtType* t) const;

private:
    const RtType* record_;
};

struct RtType {
    const char* name;
    const char* alias;
    int32_t reserved;
    const RtType* const* parents;  // null-terminated, null for a class without parents
    RtType* next;
    int32_t size;
    RtFactory factory;
    int32_t tag;

    static constexpr int32_t kTag = 1234567;

    // Stores the record and links it at the head of the global list.
    RtType(const char* name, int32_t reserved, const RtType* const* parents, int32_t size,
           RtFactory factory);
    RtType(const RtType&) = delete;
    RtType& operator=(const RtType&) = delete;

    bool IsDerivedFrom(const RtType* t) const;
    RtRoot* CreateInstance() const { return factory ? factory() : nullptr; }

    static RtType* Head();
    static const RtType* FindByName(const char* name);
    static RtRoot* CreateByName(const char* name);
};

class RtRoot {
public:
    static RtType classType;

    virtual RtTypeId GetType() const;
    virtual ~RtRoot();

    bool IsA(const RtType* t) const { return GetType()->IsDerivedFrom(t); }
    bool IsA(RtTypeId t) const { return IsA(t.Get()); }
    const char* GetTypeName() const { return GetType()->name; }
};

template <class T>
RtRoot* RtCreate() { return new T(); }

// Declares the type record of a registered class and its GetType override.
#define RT_DECLARE_TYPE()                                           \
public:                                                             \
    static RtType classType;                                        \
    RtTypeId GetType() const override { return &classType; }

// Defines the record of class C with the single parent P. The first form registers
// a factory that default-constructs C; the second is for abstract classes.
#define RT_DEFINE_TYPE(C, P)                                                            \
    static const RtType* const C##_rtParents[] = {&P::classType, nullptr};              \
    RtType C::classType(#C, 0, C##_rtParents, int32_t(sizeof(C)), &RtCreate<C>)

#define RT_DEFINE_ABSTRACT_TYPE(C, P)                                                   \
    static const RtType* const C##_rtParents[] = {&P::classType, nullptr};              \
    RtType C::classType(#C, 0, C##_rtParents, int32_t(sizeof(C)), nullptr)
