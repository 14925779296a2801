/*
 * Implements a tagged value holding empty, null, bool, numbers, a UTF-16 string, an array, an
 * interface pointer or a reference to another Variant, plus case-insensitive member-name lookup.
 * Copies AddRef a held interface, and clear and destruction Release it. Moves transfer the
 * reference and leave the source Empty. Every conversion first follows one level of Ref and then
 * coerces: true becomes -1, and strings parse as ASCII numbers whatever the locale.
 */
#include "platform/Com.h"

#include <charconv>
#include <cmath>
#include <string>
#include <utility>

namespace platform {

const Guid IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const Guid IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

Variant::Variant(const Variant& other) { copyFrom(other); }

Variant::Variant(Variant&& other) noexcept { moveFrom(other); }

// Copying first and then moving means the new interface is AddRef'd before the old one is
// Released, and the old value stays intact if the copy throws.
Variant& Variant::operator=(const Variant& other) {
    if (this != &other) {
        Variant copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
    if (this != &other) {
        clear();
        moveFrom(other);
    }
    return *this;
}

// Overwrites unknown_ without a Release, so both callers hand it an empty Variant: the move
// constructor starts fresh and move assignment clears first.
void Variant::moveFrom(Variant& other) {
    copyScalar(other);
    text_ = std::move(other.text_);
    items_ = std::move(other.items_);
    // Resetting the source's type and pointer keeps its destructor from Releasing the interface
    // that is now owned here.
    other.type_ = Type::Empty;
    other.unknown_ = nullptr;
    other.text_.clear();
    other.items_.clear();
}

Variant::~Variant() { clear(); }

void Variant::clear() {
    if (holdsInterface()) unknown_->Release();
    type_ = Type::Empty;
    unknown_ = nullptr;
    text_.clear();
    items_.clear();
}

// Copies only the tag and the scalar or pointer payload and takes no reference. copyFrom adds the
// AddRef, and moveFrom the ownership transfer.
void Variant::copyScalar(const Variant& other) {
    type_ = other.type_;
    double_ = 0;
    unknown_ = nullptr;
    switch (type_) {
        case Type::Bool: bool_ = other.bool_; break;
        case Type::Int: int_ = other.int_; break;
        case Type::Float: float_ = other.float_; break;
        case Type::Double: double_ = other.double_; break;
        case Type::Dispatch:
        case Type::Unknown: unknown_ = other.unknown_; break;
        case Type::Ref: ref_ = other.ref_; break;
        default: break;
    }
}

void Variant::copyFrom(const Variant& other) {
    copyScalar(other);
    if (holdsInterface()) unknown_->AddRef();
    if (type_ == Type::String) text_ = other.text_;
    if (type_ == Type::Array) items_ = other.items_;
}

Variant Variant::null() { return Variant(Type::Null); }

Variant Variant::fromBool(bool b) {
    Variant v(Type::Bool);
    v.bool_ = b;
    return v;
}

Variant Variant::fromInt(int32_t i) {
    Variant v(Type::Int);
    v.int_ = i;
    return v;
}

Variant Variant::fromFloat(float f) {
    Variant v(Type::Float);
    v.float_ = f;
    return v;
}

Variant Variant::fromDouble(double d) {
    Variant v(Type::Double);
    v.double_ = d;
    return v;
}

Variant Variant::fromString(BStr s) {
    Variant v(Type::String);
    v.text_ = std::move(s);
    return v;
}

// fromDispatch takes its own reference while adoptDispatch takes over the caller's. Both give Null
// for a null pointer.
Variant Variant::fromDispatch(IDispatch* d) {
    if (d) d->AddRef();
    return adoptDispatch(d);
}

Variant Variant::adoptDispatch(IDispatch* d) {
    if (!d) return null();
    Variant v(Type::Dispatch);
    v.unknown_ = d;
    return v;
}

Variant Variant::fromUnknown(IUnknown* u) {
    if (!u) return null();
    u->AddRef();
    Variant v(Type::Unknown);
    v.unknown_ = u;
    return v;
}

Variant Variant::fromArray(std::vector<Variant> items) {
    Variant v(Type::Array);
    v.items_ = std::move(items);
    return v;
}

// A Ref neither owns nor AddRefs its target, so the target must outlive it. A null target gives
// Empty, not Null.
Variant Variant::refTo(Variant* target) {
    if (!target) return Variant();
    Variant v(Type::Ref);
    v.ref_ = target;
    return v;
}

const Variant& Variant::deref() const {
    // A reference to a reference is followed once only: no chains, no loops.
    return type_ == Type::Ref && ref_->type_ != Type::Ref ? *ref_ : *this;
}

bool Variant::isEmptyOrNull() const {
    const Variant& v = deref();
    return v.type_ == Type::Empty || v.type_ == Type::Null;
}

namespace {

// A number written in ASCII, whole text, "C" rules whatever the locale.
bool parseNumber(const BStr& text, double& out) {
    // Any non-ASCII code unit rejects the whole text, so full-width digits or non-breaking spaces
    // never count as numbers.
    std::string ascii;
    for (char16_t c : text) {
        if (c > 0x7F) return false;
        ascii.push_back(char(c));
    }
    size_t start = ascii.find_first_not_of(" \t");
    size_t end = ascii.find_last_not_of(" \t");
    if (start == std::string::npos) return false;
    const char* first = ascii.data() + start;
    const char* last = ascii.data() + end + 1;
    // from_chars takes no leading plus, so one is skipped here. " +2.5 " gives 2.5, while "2.5x"
    // fails because ptr must reach the end.
    if (*first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last;
}

}  // namespace

bool Variant::toDouble(double& out) const {
    const Variant& v = deref();
    switch (v.type_) {
        // True converts to -1 and false to 0, and toString writes the same values.
        case Type::Bool: out = v.bool_ ? -1.0 : 0.0; return true;
        case Type::Int: out = v.int_; return true;
        case Type::Float: out = v.float_; return true;
        case Type::Double: out = v.double_; return true;
        case Type::String: return parseNumber(v.text_, out);
        default: return false;
    }
}

bool Variant::toFloat(float& out) const {
    double d;
    if (!toDouble(d)) return false;
    out = float(d);
    return true;
}

bool Variant::toInt(int32_t& out) const {
    double d;
    if (!toDouble(d)) return false;
    // Out-of-range and fractional values fail instead of being truncated: 3.0 gives 3, while 3.5
    // and 3e10 fail. NaN fails the range test.
    if (!(d >= double(INT32_MIN) && d <= double(INT32_MAX)) || d != std::trunc(d)) return false;
    out = int32_t(d);
    return true;
}

bool Variant::toBool(bool& out) const {
    const Variant& v = deref();
    if (v.type_ == Type::Bool) {
        out = v.bool_;
        return true;
    }
    double d;
    if (!toDouble(d)) return false;
    // Any nonzero number is true, including a parsed string such as "0.5", and so is NaN.
    out = d != 0;
    return true;
}

bool Variant::toString(BStr& out) const {
    const Variant& v = deref();
    if (v.type_ == Type::String) {
        out = v.text_;
        return true;
    }
    char buffer[32];
    std::to_chars_result r{};
    switch (v.type_) {
        case Type::Bool: r = std::to_chars(buffer, buffer + sizeof buffer, v.bool_ ? -1 : 0); break;
        case Type::Int: r = std::to_chars(buffer, buffer + sizeof buffer, v.int_); break;
        case Type::Float: r = std::to_chars(buffer, buffer + sizeof buffer, v.float_); break;
        case Type::Double: r = std::to_chars(buffer, buffer + sizeof buffer, v.double_); break;
        default: return false;
    }
    // to_chars with no format writes the shortest form that reads back to the same value, so 0.1f
    // becomes "0.1".
    out.assign(buffer, r.ptr);
    return true;
}

// Hands out the pointer without an AddRef. Empty and Null succeed with null, and every other type
// fails.
bool Variant::toUnknown(IUnknown*& out) const {
    const Variant& v = deref();
    switch (v.type_) {
        case Type::Empty:
        case Type::Null: out = nullptr; return true;
        case Type::Dispatch:
        case Type::Unknown: out = v.unknown_; return true;
        default: return false;
    }
}

const std::vector<Variant>* Variant::array() const {
    const Variant& v = deref();
    return v.type_ == Type::Array ? &v.items_ : nullptr;
}

// Compares each ASCII member name with the UTF-16 name, folding only A-Z, and the first full match
// wins, so a duplicate resolves to the earlier entry. A null name or no match gives
// kDispIdUnknown.
int32_t FindDispId(const DispMember* members, size_t count, const char16_t* name) {
    if (!name) return kDispIdUnknown;
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    for (size_t m = 0; m < count; ++m) {
        const char* a = members[m].name;
        const char16_t* b = name;
        while (*a && *b && lower(char16_t(*a)) == lower(*b)) ++a, ++b;
        if (!*a && !*b) return members[m].id;
    }
    return kDispIdUnknown;
}

}  // namespace platform
