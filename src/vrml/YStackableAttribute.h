// State elements: small pooled objects that each hold one kind of traversal
// state (model matrix, texture matrix, face colour, animation clock, VRML
// property state). A traversal keeps one current element per kind (YTraversal).
//
// Elements are made and given back at a high rate, so every concrete element class
// keeps its own free list; all free lists share one lock. A free list grows only
// by recycling and never shrinks: pooled elements live until the process ends.
//
// Kind numbers: each element family has one static kind number, 0 until the first
// registration of the family assigns one (YTraversal::RegisterElement). A
// device-applying variant (Ygl...) shares the kind of its base class, so a
// traversal holds either the plain or the device-applying element of a kind.
#pragma once

#include <cstdint>
#include <mutex>

#include "base/Matrix4.h"
#include "base/Point3.h"
#include "base/PointArray.h"
#include "base/RtRoot.h"

class YTraversal;

// The one lock of all element free lists.
std::mutex& ElementPoolLock();

class YStackableAttribute : public RtRoot {
    RT_DECLARE_TYPE()
public:
    virtual int getIndex() const = 0;
    virtual void setIndex(int kind) = 0;
    // Makes the element's value current (device-applying variants); empty here.
    virtual void Apply(YTraversal& t);
    // A fresh element of the same class, from the class free list when possible.
    virtual YStackableAttribute* NewInstance() = 0;
    // Puts the element on its class free list.
    virtual void Recycle() = 0;

    int32_t level = 0;
    YStackableAttribute* next = nullptr;      // undo list, or free list while pooled
    YStackableAttribute* previous = nullptr;  // the element this one replaced

    // Resets the members that an element taken from its free list must not carry
    // over; each class that adds such members hides this with its own.
    void ResetPooled() { next = nullptr; }
};

// The kind number of one element family.
template <class Family, class Base>
class YElementKind : public Base {
public:
    int getIndex() const override { return kind; }
    void setIndex(int k) override { kind = k; }
    static int Kind() { return kind; }

private:
    static inline int kind = 0;
};

// The free list of one concrete element class.
template <class Self, class Base>
class YElementPool : public Base {
public:
    static Self* New() {
        Self* e = nullptr;
        {
            std::lock_guard<std::mutex> lock(ElementPoolLock());
            if (head) {
                e = head;
                head = static_cast<Self*>(e->next);
            }
        }
        if (!e) return new Self();
        e->ResetPooled();
        return e;
    }
    YStackableAttribute* NewInstance() override { return New(); }
    void Recycle() override {
        std::lock_guard<std::mutex> lock(ElementPoolLock());
        this->next = head;
        head = static_cast<Self*>(this);
    }
    // Deletes every pooled element of the class.
    static void FreePool() {
        Self* list;
        {
            std::lock_guard<std::mutex> lock(ElementPoolLock());
            list = head;
            head = nullptr;
        }
        while (list) {
            Self* n = static_cast<Self*>(list->next);
            delete list;
            list = n;
        }
    }
    // Number of pooled elements (for diagnostics and tests).
    static int PoolSize() {
        std::lock_guard<std::mutex> lock(ElementPoolLock());
        int n = 0;
        for (YStackableAttribute* e = head; e; e = e->next) ++n;
        return n;
    }

private:
    static inline Self* head = nullptr;
};

// Model matrix with the caches that culling and shell drawing use.
class YMatrixStack
    : public YElementPool<YMatrixStack, YElementKind<YMatrixStack, YStackableAttribute>> {
    RT_DECLARE_TYPE()
public:
    enum : int32_t {
        kInverseValid = 0x01,
        kLocalEyeValid = 0x02,
        kLocalCornersValid = 0x04,
        kDerivedValid = 0x08,
        kAuxValid = 0x10,
        kCacheBits = 0x1f,
    };

    // The inverse of matrix, computed once while the element holds its value.
    const Matrix4& GetInverse();
    // localEye = p in the element's local coordinates.
    void ToLocalPoint(const Point3& p);
    // localCorners = points in the element's local coordinates.
    void ToLocalPoints(const PointArray& points);
    // Marks every cache stale (after the matrix changed in place).
    void Invalidate() { valid &= ~kCacheBits; }

    Matrix4 matrix;
    Matrix4 inverse;
    Matrix4 derived;
    int32_t valid = 0;
    Point3 localEye{0, 0, 0};
    PointArray localCorners;
    PointArray auxPoints;

    void ResetPooled() {
        YStackableAttribute::ResetPooled();
        Invalidate();
    }
};

// The texture matrix with the id that names its value: 0 for the identity,
// else the id taken by the node that set it last (see
// RenderState::NewTextureMatrixId).
class YTextureMatrixStack : public YElementPool<YTextureMatrixStack,
                                                YElementKind<YTextureMatrixStack, YStackableAttribute>> {
    RT_DECLARE_TYPE()
public:
    Matrix4 matrix;
    int32_t id = 0;

    void ResetPooled() {
        YStackableAttribute::ResetPooled();
        id = 0;
    }
};

class YFaceColorStack
    : public YElementPool<YFaceColorStack, YElementKind<YFaceColorStack, YStackableAttribute>> {
    RT_DECLARE_TYPE()
public:
    Point3 color{0, 0, 0};
};

// The browser's animation clock, copied into a walk. Time-driven nodes use time
// only while running is non-zero and start <= time <= end.
class YTimeStack
    : public YElementPool<YTimeStack, YElementKind<YTimeStack, YStackableAttribute>> {
    RT_DECLARE_TYPE()
public:
    static YTimeStack* Alloc() { return New(); }
    bool IsActive() const { return running != 0 && start <= time && time <= end; }
    // A clock taken from the free list starts as a new one: a walk that sets
    // only its time must not run by a stopped clock of an earlier walk.
    void ResetPooled() {
        YStackableAttribute::ResetPooled();
        time = 0.0f, step = 0.1f, start = 0.0f, end = 10.0f;
        running = 1, paused = 0, loop = 1, cycles = 0;
    }

    float time = 0.0f;
    float step = 0.1f;
    float start = 0.0f;
    float end = 10.0f;
    int32_t running = 1;
    uint8_t paused = 0;
    uint8_t loop = 1;
    int32_t cycles = 0;
};

// Deletes every pooled element of the Y element classes.
void FreeYElementPools();
