// The one owning handle of an intrusively counted object (a VRML node, or any
// class with ref() and unref()). Holding a node through YvRef is the only way
// code takes a reference, so ref and unref are never paired by hand.
#pragma once

#include <utility>

template <class T>
class YvRef {
public:
    YvRef() = default;
    YvRef(T* object) : object_(object) {  // NOLINT: implicit on purpose
        if (object_) object_->ref();
    }
    YvRef(const YvRef& other) : YvRef(other.object_) {}
    YvRef(YvRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ~YvRef() { release(); }

    YvRef& operator=(const YvRef& other) {
        assign(other.object_);
        return *this;
    }
    YvRef& operator=(YvRef&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(object_, std::exchange(other.object_, nullptr));
            if (old) old->unref();
        }
        return *this;
    }
    YvRef& operator=(T* object) {
        assign(object);
        return *this;
    }

    // Holding the same object again changes nothing; otherwise the new object is
    // referenced before the old one is released, so that a self-reassignment
    // through a field of the old object cannot delete the new one.
    void assign(T* object) {
        if (object == object_) return;
        if (object) object->ref();
        T* old = std::exchange(object_, object);
        if (old) old->unref();
    }

    // Drops the reference (deleting the object when it was the last one).
    void release() {
        if (T* old = std::exchange(object_, nullptr)) old->unref();
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    bool operator==(const T* object) const { return object_ == object; }

private:
    T* object_ = nullptr;
};

// Raises an object's count for the life of a scope and lowers it again without
// ever deleting: a node being read or sending events counts as held, yet a node
// that nobody else holds is not destroyed when the scope ends.
template <class T>
class YvHold {
public:
    explicit YvHold(T* object) : object_(object) {
        if (object_) object_->ref();
    }
    YvHold(const YvHold&) = delete;
    YvHold& operator=(const YvHold&) = delete;
    ~YvHold() {
        if (object_) object_->unrefNoDelete();
    }

private:
    T* object_;
};

class YvNode;
using YvNodeRef = YvRef<YvNode>;
using YvNodeHold = YvHold<YvNode>;

// A counted array of node holders; every element keeps one reference.
#include "base/YArray.h"
using NodeRefArray = YArray<YvNodeRef>;
