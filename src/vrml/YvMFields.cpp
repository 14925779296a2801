/*
 * Implements the numeric list fields through one template, YvMFNumeric<Elem, S, N>, whose elements
 * are N scalars of type S laid out as one Elem. They live in a block from realloc or, when large,
 * from platform::AllocateBlock, and are read, written, printed and parsed scalar by scalar through
 * the helpers of the anonymous namespace. After allocValues and after a list read, the capacity
 * equals the count. readValue fills the array straight from the token reader, first in place in
 * the stream buffer and then through the character path, and trims it at the end. The per-class
 * pieces add typed single fields, setters, point-array conversions, a box and two blend helpers.
 */
#include "vrml/YvMFields.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>
#include <type_traits>

#include "base/AStream.h"
#include "base/CLocale.h"
#include "base/Box3.h"
#include "base/PointArray.h"
#include "base/TextForms.h"
#include "platform/LargePages.h"
#include "vrml/YvFieldMessages.h"
#include "vrml/YvSFields.h"
#include "vrml/YvString.h"
#include "vrml/YvTokenReader.h"

RT_DEFINE_TYPE(YvMFColor, YvMField);
RT_DEFINE_TYPE(YvMFFloat, YvMField);
RT_DEFINE_TYPE(YvMFTime, YvMField);
RT_DEFINE_TYPE(YvMFLong, YvMField);
RT_DEFINE_TYPE(YvMFInt32, YvMFLong);
RT_DEFINE_TYPE(YvMFRotation, YvMField);
RT_DEFINE_TYPE(YvMFVec2f, YvMField);
RT_DEFINE_TYPE(YvMFVec3f, YvMField);
RT_DEFINE_TYPE(YvMFVec4f, YvMField);

namespace {

// Scalar kinds: reading, stream form, print and parse.
template <class S>
bool readScalar(YvTokenReader& reader, S& v) {
    return reader.readNumberInline(v);
}

int ioScalar(AStream& stream, float& v) { return stream.IoFloat(v); }
// Times go through YvSFTime::ioTime rather than the stream's plain number form.
int ioScalar(AStream& stream, double& v) { return YvSFTime::ioTime(stream, v); }
int ioScalar(AStream& stream, int32_t& v) { return stream.IoLong(v); }

// %g keeps six significant digits, so 0.1234567f prints as 0.123457; doubles print with sixteen.
int printScalar(char* out, size_t size, float v) { return std::snprintf(out, size, "%g", double(v)); }
int printScalar(char* out, size_t size, double v) { return std::snprintf(out, size, "%.16g", v); }
int printScalar(char* out, size_t size, int32_t v) { return std::snprintf(out, size, "%d", v); }

// As a scanf conversion: leading blanks skipped; false when nothing converts.
bool parseScalar(const char*& text, float& v) {
    char* end;
    // strtof_l with CLocale() reads '.' as the decimal point whatever the process locale; text
    // moves on only when something converted.
    float r = strtof_l(text, &end, CLocale());
    if (end == text) return false;
    v = r, text = end;
    return true;
}
bool parseScalar(const char*& text, double& v) {
    char* end;
    double r = strtod_l(text, &end, CLocale());
    if (end == text) return false;
    v = r, text = end;
    return true;
}
bool parseScalar(const char*& text, int32_t& v) {
    char* end;
    // Base ten through strtoll, then cast to int32_t.
    long long r = std::strtoll(text, &end, 10);
    if (end == text) return false;
    v = static_cast<int32_t>(r);
    text = end;
    return true;
}

template <class T>
T* fieldWith(T* field) {
    // Single fields made from list elements are marked as not holding their default.
    field->setDefault(false);
    return field;
}

}  // namespace

// ---------------------------------------------------------------------------

template <class Elem, class S, int N>
YvMFNumeric<Elem, S, N>::~YvMFNumeric() {
    std::free(values);
}

template <class Elem, class S, int N>
void YvMFNumeric<Elem, S, N>::allocValues(int32_t n) {
    // A count of zero or less frees the block and stores n as both count and capacity.
    if (n <= 0) {
        std::free(values);
        values = nullptr;
        num_ = capacity_ = n;
        return;
    }
    // keep is how many existing elements survive: the smaller of num_ and n, or none when the list
    // was empty.
    int32_t keep = num_ > 0 ? (num_ < n ? num_ : n) : 0;
    // Only growth past the capacity to at least kLargePageMinimum bytes takes a separate block;
    // anything else, shrinking included, goes through realloc.
    if (n > capacity_ && sizeof(Elem) * size_t(n) >= platform::kLargePageMinimum) {
        // A large new block, filled on large pages; the kept elements move.
        void* grown = platform::AllocateBlock(sizeof(Elem) * size_t(n));
        if (!grown) throw std::bad_alloc();
        if (keep > 0) std::memcpy(grown, static_cast<const void*>(values), sizeof(Elem) * size_t(keep));
        std::free(values);
        values = static_cast<Elem*>(grown);
    } else if (n != capacity_ || !values) {
        void* grown = std::realloc(values, sizeof(Elem) * size_t(n));
        if (!grown) throw std::bad_alloc();
        values = static_cast<Elem*>(grown);
    }
    // New elements are zeroed: growing a list of 2 to 5 clears elements 2, 3 and 4.
    if (n > keep) std::memset(static_cast<void*>(values + keep), 0, sizeof(Elem) * size_t(n - keep));
    // Unlike the string list, the capacity here ends equal to the count.
    num_ = capacity_ = n;
}

template <class Elem, class S, int N>
void YvMFNumeric<Elem, S, N>::reallocExactly(int32_t n) {
    // n > 0 here; shrinking keeps the block in place.
    void* exact = std::realloc(values, sizeof(Elem) * size_t(n));
    if (!exact) throw std::bad_alloc();
    values = static_cast<Elem*>(exact);
    num_ = capacity_ = n;
}

template <class Elem, class S, int N>
bool YvMFNumeric<Elem, S, N>::readValue(YvTokenReader& reader) {
    char c = 0;
    bool have = false;
    // A nonzero result from readListOpening ends the read at once, as success when positive.
    if (int done = readListOpening(reader, have, c)) return done > 0;
    // The values go straight into the array, which grows while the list is read
    // and is cut to the exact count at the end. Elements of the old list are
    // overwritten in place; a failed read keeps those it did not reach, and the
    // scalars of a new element that were not read are zero.
    const int32_t oldNum = num_;
    // room is how many elements the block holds; num_ stays the old count until reallocExactly
    // sets the final one.
    int32_t room = capacity_ > 0 ? capacity_ : 0;
    // Makes element i exist; false when the list cannot grow any further.
    auto makeElement = [&](int32_t i) -> bool {
        if (i >= room) {
            // Capping room at INT32_MAX / 4 keeps 4 * room from overflowing int32_t.
            constexpr int32_t kMaxRoom = INT32_MAX / 4;
            if (room >= kMaxRoom) return false;
            // Growing by four copies a third of the list at most; the part of the
            // block not yet written is never touched.
            int32_t grown = room < 64 ? 256 : 4 * room;
            if (sizeof(Elem) * size_t(grown) < platform::kLargePageMinimum) {
                void* more = std::realloc(values, sizeof(Elem) * size_t(grown));
                if (!more) throw std::bad_alloc();
                values = static_cast<Elem*>(more);
            } else {
                // A large block is filled on large pages; only the elements
                // written so far and those of the old list move into it.
                size_t granted = 0;
                void* more = platform::AllocateBlock(sizeof(Elem) * size_t(grown), &granted);
                if (!more) throw std::bad_alloc();
                // Elements at i and beyond are either unread or old ones still needed if the read
                // fails, so max(i, oldNum) elements are copied: at i 300 with an old list of 500,
                // 500 are copied.
                const int32_t used = i > oldNum ? i : oldNum;
                if (used > 0) std::memcpy(more, static_cast<const void*>(values), sizeof(Elem) * size_t(used));
                std::free(values);
                values = static_cast<Elem*>(more);
                // The block may be larger than asked, so room takes every element that fits in the
                // granted size, capped as above.
                const size_t fits = granted / sizeof(Elem);
                grown = fits < size_t(kMaxRoom) ? int32_t(fits) : kMaxRoom;
            }
            room = capacity_ = grown;  // num_ stays until the read ends
        }
        // Only elements past the old list are zeroed; old ones keep their values until
        // overwritten, so a failed read leaves them.
        if (i >= oldNum) std::memset(static_cast<void*>(values + i), 0, sizeof(Elem));
        return true;
    };
    for (int32_t i = 0;; ++i) {
        // A character read ahead as the start of the next value is handed back before that value
        // is read.
        if (have) reader.putBack(c);
        if (!makeElement(i)) {
            // Elements are reported one-based; the list is cut to the larger of what was reached
            // and the old count.
            reportValueError(reader, i + 1);
            reallocExactly(i > oldNum ? i : oldNum);
            return false;
        }
        int k = 0;  // scalars of element i read
        // In place in the stream's buffer: whole elements and the blanks
        // between them, until something needs the character path.
        YvTokenReader::InPlace cursor;
        // openInPlace can decline, and then the whole element goes through the character path.
        if (reader.openInPlace(cursor)) {
            for (;;) {
                S* s = reinterpret_cast<S*>(values + i);
                for (; k < N; ++k)
                    if (!cursor.number(s[k])) break;
                // An element cut short keeps k, so the character path below reads only its
                // remaining scalars.
                if (k < N || !cursor.skipBlanks()) break;
                unsigned char b = *cursor.p;
                if (b == ']') {
                    ++cursor.p;
                    reader.closeInPlace(cursor);
                    // A closing bracket right after an element ends the list with exactly i + 1
                    // elements.
                    reallocExactly(i + 1);
                    return true;
                }
                // In VRML 2.0 any other character starts the next value; only
                // what can begin a number is taken here.
                if (!cursor.vrml2 || !(unsigned(b - '0') < 10 || b == '-' || b == '+' || b == '.')) break;
                // Room for the next element is made before i moves on, because the in-place reader
                // writes straight into values + i.
                if (i + 1 >= room) {
                    // The cursor is closed while the array moves.
                    reader.closeInPlace(cursor);
                    bool made = makeElement(i + 1);
                    reader.openInPlace(cursor);
                    if (!made) break;
                } else {
                    // With room already there, makeElement only zeroes the next element when it
                    // lies past the old list, and cannot fail.
                    makeElement(i + 1);
                }
                ++i;
                k = 0;
            }
            reader.closeInPlace(cursor);
        }
        S* s = reinterpret_cast<S*>(values + i);
        bool ok = true;
        for (; k < N && ok; ++k) ok = reader.readNumberInline(s[k]);
        // After the scalars, one separator character is read; a failure in either reports the
        // element and keeps the larger of i + 1 and the old count.
        if (!ok || !reader.readCharInline(c)) {
            reportValueError(reader, i + 1);
            reallocExactly(i + 1 > oldNum ? i + 1 : oldNum);
            return false;
        }
        if (c == ',') {
            have = reader.readCharInline(c);
            // A comma before the closing bracket is accepted, so [1, 2,] reads as two elements.
            if (have && c == ']') {
                reallocExactly(i + 1);
                return true;
            }
            continue;  // at the end of the input the next value is attempted
        }
        if (c == ']') {
            reallocExactly(i + 1);
            return true;
        }
        // In VRML 2.0 a character other than ',', ']' or '}' is kept in c and put back as the
        // start of the next value.
        if (reader.isVrml2() && c != '}') {
            have = true;
            continue;
        }
        reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kListSeparator, ',', ']', c, i + 1);
        // The offending character goes back to the reader for whatever reads next.
        reader.putBack(c);
        reallocExactly(i + 1 > oldNum ? i + 1 : oldNum);
        return false;
    }
}

template <class Elem, class S, int N>
bool YvMFNumeric<Elem, S, N>::read1Value(YvTokenReader& reader, int32_t index) {
    // Reads N scalars into element index without a bounds check; the first failed scalar returns
    // false and leaves the scalars after it as they were.
    S* s = reinterpret_cast<S*>(values + index);
    for (int k = 0; k < N; ++k)
        if (!readScalar(reader, s[k])) return false;
    return true;
}

template <class Elem, class S, int N>
int YvMFNumeric<Elem, S, N>::io1Value(AStream& stream, int32_t index) {
    if (index < 0 || index >= num_) return 0;
    S* s = reinterpret_cast<S*>(values + index);
    for (int k = 0; k < N; ++k)
        if (IoFailed(stream, ioScalar(stream, s[k]))) return 0;
    return 1;
}

template <class Elem, class S, int N>
int YvMFNumeric<Elem, S, N>::get1(YvString& text, int32_t index) const {
    if (index < 0 || index >= num_) return 0;
    const S* s = reinterpret_cast<const S*>(values + index);
    // 32 characters per scalar cover the longest %g, %.16g or %d text plus the separating blank.
    char buffer[32 * N];
    int used = 0;
    CNumericScope c;
    for (int k = 0; k < N; ++k) {
        if (k > 0) buffer[used++] = ' ';
        used += printScalar(buffer + used, sizeof buffer - size_t(used), s[k]);
    }
    buffer[used] = '\0';
    text = buffer;
    // A Vec3f element (0.5, 1, 0) gives the text "0.5 1 0".
    return used > 0 ? 1 : 0;
}

template <class Elem, class S, int N>
int YvMFNumeric<Elem, S, N>::set1(const char* text, int32_t index) {
    if (index < 0 || index >= num_ || !text) return 0;
    S* s = reinterpret_cast<S*>(values + index);
    int converted = 0;
    while (converted < N && parseScalar(text, s[converted])) ++converted;
    // The event is sent even when the text did not convert fully.
    valueChanged();
    return converted == N ? 1 : 0;
}

template <class Elem, class S, int N>
bool YvMFNumeric<Elem, S, N>::setValues(int32_t n, const Elem* src) {
    allocValues(n);
    // With a null src, the surviving old elements stay and the new ones are zero.
    if (n > 0 && src) std::memcpy(static_cast<void*>(values), src, sizeof(Elem) * size_t(n));
    valueChanged();
    return n > 0;
}

template <class Elem, class S, int N>
bool YvMFNumeric<Elem, S, N>::set1Value(int32_t index, const Elem& v) {
    if (index < 0 || index >= num_) return false;
    values[index] = v;
    valueChanged();
    return true;
}

template <class Elem, class S, int N>
bool YvMFNumeric<Elem, S, N>::equals(const YvMFNumeric& other) const {
    if (num_ != other.num_) return false;
    const S* a = reinterpret_cast<const S*>(values);
    const S* b = reinterpret_cast<const S*>(other.values);
    // Comparing scalars with != makes a NaN differ from itself and 0 equal to -0; the count is
    // widened to 64 bits before multiplying by N.
    for (int64_t i = 0; i < int64_t(num_) * N; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

template <class Elem, class S, int N>
int YvMFNumeric<Elem, S, N>::setEventValue(int32_t count, const S* scalars) {
    if (count < 0 || (count > 0 && !scalars)) return -1;
    // count is in scalars, and a trailing partial element is dropped: 7 floats into a Vec3f list
    // set 2 elements.
    int32_t n = count / N;
    setNum(n);
    if (n > 0) std::memcpy(static_cast<void*>(values), scalars, sizeof(Elem) * size_t(n));
    valueChanged();
    return 0;
}

template <class Elem, class S, int N>
int YvMFNumeric<Elem, S, N>::set1EventValue(int32_t index, const Elem& v) {
    if (index < 0) return -1;
    // An index past the end first grows the list to index + 1.
    if (index >= num_) setNum(index + 1);
    values[index] = v;
    valueChanged();
    return 0;
}

template <class Elem, class S, int N>
int32_t YvMFNumeric<Elem, S, N>::getEventValue(int32_t count, S* out) const {
    if (count <= 0 || !out) return 0;
    // Returns elements, not scalars: count 10 with N 3 and 5 elements copies 3 elements, 9
    // scalars.
    int32_t n = count / N < num_ ? count / N : num_;
    if (n > 0) std::memcpy(out, values, sizeof(Elem) * size_t(n));
    return n;
}

template <class Elem, class S, int N>
int YvMFNumeric<Elem, S, N>::copyValuesFrom(const YvField& other) {
    const auto& o = static_cast<const YvMFNumeric&>(other);
    // Copying a list onto itself changes nothing but still sends the event.
    if (&o == this) {
        valueChanged();
        return 1;
    }
    allocValues(o.num_);
    if (o.num_ > 0) std::memcpy(static_cast<void*>(values), o.values, sizeof(Elem) * size_t(o.num_));
    valueChanged();
    return 1;
}

// The element layouts the classes below build on: three floats, one float, one double, one
// int32_t, four floats and two floats.
template class YvMFNumeric<Point3, float, 3>;
template class YvMFNumeric<float, float, 1>;
template class YvMFNumeric<double, double, 1>;
template class YvMFNumeric<int32_t, int32_t, 1>;
template class YvMFNumeric<Float4, float, 4>;
template class YvMFNumeric<YvVec2, float, 2>;

// ---------------------------------------------------------------------------
// Per-class pieces.

namespace {

template <class Elem>
Point3 lastOrZero(const Elem* values, int32_t num, int32_t index) {
    // An empty list gives the origin; an index at or past the end gives the last element.
    if (num <= 0) return Point3(0, 0, 0);
    const Elem& e = values[index < num ? index : num - 1];
    return Point3(e.x, e.y, e.z);
}

template <class List>
int32_t copyToPoints(const List& list, PointArray& out) {
    out.SetLength(list.getNum(), false);
    for (int32_t i = 0; i < list.getNum(); ++i) out[i] = list.get1Value(i);
    return list.getNum();
}

}  // namespace

const RtType* YvMFColor::getElementType() const { return &YvSFColor::classType; }
YvField* YvMFColor::get1Field(int32_t i) const {
    if (i < 0 || i >= num_) return nullptr;
    return fieldWith(new YvSFColor(values[i].x, values[i].y, values[i].z));
}
int YvMFColor::setValue(float r, float g, float b) {
    // setValue makes a one-element list and returns its count, 1.
    setNum(1);
    values[0] = Point3(r, g, b);
    valueChanged();
    return num_;
}
Point3 YvMFColor::get1Value(int32_t i) const { return lastOrZero(values, num_, i); }
int32_t YvMFColor::getValues(PointArray& out) const { return copyToPoints(*this, out); }
int32_t YvMFColor::setValues(const PointArray& points) {
    setNum(points.count);
    for (int32_t i = 0; i < num_; ++i) values[i] = points[i];
    valueChanged();
    return num_;
}

const RtType* YvMFFloat::getElementType() const { return &YvSFFloat::classType; }
YvField* YvMFFloat::get1Field(int32_t i) const {
    if (i < 0 || i >= num_) return nullptr;
    return fieldWith(new YvSFFloat(values[i]));
}
int YvMFFloat::setValue(float v) {
    setNum(1);
    values[0] = v;
    valueChanged();
    return num_;
}

const RtType* YvMFTime::getElementType() const { return &YvSFTime::classType; }
YvField* YvMFTime::get1Field(int32_t i) const {
    if (i < 0 || i >= num_) return nullptr;
    return fieldWith(new YvSFTime(values[i]));
}
int YvMFTime::setValue(double v) {
    setNum(1);
    values[0] = v;
    valueChanged();
    return num_;
}

const RtType* YvMFLong::getElementType() const { return &YvSFLong::classType; }
YvField* YvMFLong::get1Field(int32_t i) const {
    if (i < 0 || i >= num_) return nullptr;
    return fieldWith(new YvSFLong(values[i]));
}
int YvMFLong::setValue(int32_t v) {
    setNum(1);
    values[0] = v;
    valueChanged();
    return num_;
}

const RtType* YvMFInt32::getElementType() const { return &YvSFInt32::classType; }
YvField* YvMFInt32::get1Field(int32_t i) const {
    if (i < 0 || i >= num_) return nullptr;
    return fieldWith(new YvSFInt32(values[i]));
}

const RtType* YvMFRotation::getElementType() const { return &YvSFRotation::classType; }
YvField* YvMFRotation::get1Field(int32_t i) const {
    if (i < 0 || i >= num_) return nullptr;
    const Float4& r = values[i];
    return fieldWith(new YvSFRotation(r[0], r[1], r[2], r[3]));
}

const RtType* YvMFVec2f::getElementType() const { return &YvSFVec2f::classType; }
YvField* YvMFVec2f::get1Field(int32_t i) const {
    if (i < 0 || i >= num_) return nullptr;
    return fieldWith(new YvSFVec2f(values[i].x, values[i].y));
}
Point3 YvMFVec2f::get1Value(int32_t i) const {
    // Two-scalar elements come back with z 0, clamped to the last element as lastOrZero does.
    if (num_ <= 0) return Point3(0, 0, 0);
    const YvVec2& v = values[i < num_ ? i : num_ - 1];
    return Point3(v.x, v.y, 0);
}
bool YvMFVec2f::set1Value(int32_t index, const YvSFVec2f& value) { return set1Value(index, YvVec2{value.x, value.y}); }
int32_t YvMFVec2f::getValues(PointArray& out) const { return copyToPoints(*this, out); }
int32_t YvMFVec2f::setValues(const PointArray& points) {
    setNum(points.count);
    for (int32_t i = 0; i < num_; ++i) values[i] = YvVec2{points[i].x, points[i].y};
    valueChanged();
    return num_;
}

const RtType* YvMFVec3f::getElementType() const { return &YvSFVec3f::classType; }
YvField* YvMFVec3f::get1Field(int32_t i) const {
    if (i < 0 || i >= num_) return nullptr;
    return fieldWith(new YvSFVec3f(values[i].x, values[i].y, values[i].z));
}
Point3 YvMFVec3f::get1Value(int32_t i) const { return lastOrZero(values, num_, i); }
bool YvMFVec3f::set1Value(int32_t index, const YvSFVec3f& value) {
    return set1Value(index, Point3(value.x, value.y, value.z));
}
int32_t YvMFVec3f::getValues(PointArray& out) const { return copyToPoints(*this, out); }
int32_t YvMFVec3f::setValues(const PointArray& points) {
    setNum(points.count);
    for (int32_t i = 0; i < num_; ++i) values[i] = points[i];
    valueChanged();
    return num_;
}
bool YvMFVec3f::getBBox(Box3& box) const {
    if (num_ <= 0) return false;
    // The box spans the per-axis minimum and maximum of all points, starting from the first.
    Point3 lo = values[0], hi = values[0];
    for (int32_t i = 1; i < num_; ++i) {
        for (int k = 0; k < 3; ++k) {
            if (values[i][k] < lo[k]) lo[k] = values[i][k];
            if (values[i][k] > hi[k]) hi[k] = values[i][k];
        }
    }
    box = Box3(lo, hi);
    return true;
}

const RtType* YvMFVec4f::getElementType() const { return &YvSFVec3f::classType; }
YvField* YvMFVec4f::get1Field(int32_t i) const {
    if (i < 0 || i >= num_) return nullptr;
    const Float4& v = values[i];
    return fieldWith(new YvSFVec4f(v[0], v[1], v[2], v[3]));
}
bool YvMFVec4f::set1Value(int32_t index, const YvSFVec4f& value) {
    Float4 v;
    v.Set(value.x, value.y, value.z, value.w);
    return set1Value(index, v);
}

// Mixes two colors in HSV: both go to hue, saturation and value, each channel becomes the weighted
// sum of the two, and the sums go back to RGB; hue is mixed as a plain number.
void BlendColorsHSV(Point3& result, const Point3& a, float weightA, const Point3& b, float weightB) {
    float ha, sa, va, hb, sb, vb;
    RgbToHsv(a.x, a.y, a.z, ha, sa, va);
    RgbToHsv(b.x, b.y, b.z, hb, sb, vb);
    HsvToRgb(ha * weightA + hb * weightB, sa * weightA + sb * weightB, va * weightA + vb * weightB, result.x,
               result.y, result.z);
}

// weightA is not used; weightB is the slerp fraction from a toward b, so 0 gives a and 1 gives b.
void BlendRotations(Float4& result, const Float4& a, float, const Float4& b, float weightB) {
    Quaternion q;
    QuaternionSlerp(AxisAngleToQuaternion(a), AxisAngleToQuaternion(b), weightB, q);
    result = QuaternionToAxisAngle(q);
}
