// The numeric multi-value fields: lists of one element type held in an array
// of exactly num elements. The list grammar lives in YvMField; each class adds
// its element storage and the per-element text forms of its single-value type.
#pragma once

#include <cstdint>

#include "base/Point3.h"
#include "base/Quaternion.h"
#include "vrml/YvField.h"

class Box3;
class PointArray;
class YvSFVec2f;
class YvSFVec3f;
class YvSFVec4f;

struct YvVec2 {
    float x, y;
};

// The storage and element operations shared by the numeric lists. Elem is a
// run of N scalars of type S.
template <class Elem, class S, int N>
class YvMFNumeric : public YvMField {
public:
    static_assert(sizeof(Elem) == sizeof(S) * N, "element must be N packed scalars");
    static constexpr int kScalars = N;

    YvMFNumeric() { allocValues(1); }
    explicit YvMFNumeric(int32_t n) { allocValues(n); }
    ~YvMFNumeric() override;

    // Exactly n elements (n <= 0: none); the values up to n are kept, new ones
    // are zero.
    void allocValues(int32_t n) override;
    // The list grammar of YvMField, with the values read in place into the
    // array, which ends at exactly num elements.
    bool readValue(YvTokenReader& reader) override;
    bool read1Value(YvTokenReader& reader, int32_t index) override;
    int io1Value(AStream& stream, int32_t index) override;
    int get1(YvString& text, int32_t index) const override;
    int set1(const char* text, int32_t index) override;

    const Elem* getValues() const { return values; }
    Elem* getValuesForWrite() { return values; }
    // n elements from src; true when n > 0.
    bool setValues(int32_t n, const Elem* src);
    // Element index = v; false (nothing changes) for an index outside the list.
    bool set1Value(int32_t index, const Elem& v);
    bool equals(const YvMFNumeric& other) const;

    // External-interface setters (scripts, automation). count counts scalars;
    // the list takes count / N elements. The element setter grows the list to
    // index + 1 and refuses a negative index. 0 on success, -1 when refused.
    int setEventValue(int32_t count, const S* scalars);
    int set1EventValue(int32_t index, const Elem& v);
    // Copies min(count / N, num) elements; returns how many.
    int32_t getEventValue(int32_t count, S* out) const;

    Elem* values = nullptr;

protected:
    // Same-class copy for the concrete classes.
    int copyValuesFrom(const YvField& other);

private:
    // Cuts the array to n (> 0) elements after a list read; num becomes n.
    void reallocExactly(int32_t n);
};

#define YV_MFIELD_COMMON(C)                    \
    RT_DECLARE_TYPE()                          \
public:                                        \
    C& operator=(const C& other) {             \
        copyFrom(other);                       \
        return *this;                          \
    }                                          \
    int copyFrom(const YvField& other) override { return copyValuesFrom(other); }

class YvMFColor : public YvMFNumeric<Point3, float, 3> {
    YV_MFIELD_COMMON(YvMFColor)
    using YvMFNumeric::YvMFNumeric;
    int32_t getType() const override { return kYvMFColor; }
    const RtType* getElementType() const override;
    YvField* get1Field(int32_t index) const override;
    int setValue(float r, float g, float b);
    // An index at or beyond num reads the last element; an empty list 0 0 0.
    Point3 get1Value(int32_t index) const;
    int32_t getValues(PointArray& out) const;
    int32_t setValues(const PointArray& points);
    using YvMFNumeric::getValues;
    using YvMFNumeric::setValues;
};

class YvMFFloat : public YvMFNumeric<float, float, 1> {
    YV_MFIELD_COMMON(YvMFFloat)
    using YvMFNumeric::YvMFNumeric;
    int32_t getType() const override { return kYvMFFloat; }
    const RtType* getElementType() const override;
    YvField* get1Field(int32_t index) const override;
    int setValue(float v);
};

class YvMFTime : public YvMFNumeric<double, double, 1> {
    YV_MFIELD_COMMON(YvMFTime)
    using YvMFNumeric::YvMFNumeric;
    int32_t getType() const override { return kYvMFTime; }
    const RtType* getElementType() const override;
    YvField* get1Field(int32_t index) const override;
    int setValue(double v);
};

class YvMFLong : public YvMFNumeric<int32_t, int32_t, 1> {
    YV_MFIELD_COMMON(YvMFLong)
    using YvMFNumeric::YvMFNumeric;
    int32_t getType() const override { return kYvMFLong; }
    const RtType* getElementType() const override;
    YvField* get1Field(int32_t index) const override;
    int setValue(int32_t v);
};

// The VRML97 name of the same list.
class YvMFInt32 : public YvMFLong {
    YV_MFIELD_COMMON(YvMFInt32)
    using YvMFLong::YvMFLong;
    int32_t getType() const override { return kYvMFInt32; }
    const RtType* getElementType() const override;
    YvField* get1Field(int32_t index) const override;
};

class YvMFRotation : public YvMFNumeric<Float4, float, 4> {
    YV_MFIELD_COMMON(YvMFRotation)
    using YvMFNumeric::YvMFNumeric;
    int32_t getType() const override { return kYvMFRotation; }
    const RtType* getElementType() const override;
    YvField* get1Field(int32_t index) const override;
};

class YvMFVec2f : public YvMFNumeric<YvVec2, float, 2> {
    YV_MFIELD_COMMON(YvMFVec2f)
    using YvMFNumeric::YvMFNumeric;
    int32_t getType() const override { return kYvMFVec2f; }
    const RtType* getElementType() const override;
    YvField* get1Field(int32_t index) const override;
    // z is 0; an index at or beyond num reads the last element.
    Point3 get1Value(int32_t index) const;
    int32_t getValues(PointArray& out) const;
    int32_t setValues(const PointArray& points);
    using YvMFNumeric::getValues;
    using YvMFNumeric::setValues;
    // Element index from a single-value field; false for an index out of range.
    using YvMFNumeric::set1Value;
    bool set1Value(int32_t index, const YvSFVec2f& value);
};

class YvMFVec3f : public YvMFNumeric<Point3, float, 3> {
    YV_MFIELD_COMMON(YvMFVec3f)
    using YvMFNumeric::YvMFNumeric;
    int32_t getType() const override { return kYvMFVec3f; }
    const RtType* getElementType() const override;
    YvField* get1Field(int32_t index) const override;
    Point3 get1Value(int32_t index) const;
    int32_t getValues(PointArray& out) const;
    int32_t setValues(const PointArray& points);
    using YvMFNumeric::getValues;
    using YvMFNumeric::setValues;
    // Element index from a single-value field; false for an index out of range.
    using YvMFNumeric::set1Value;
    bool set1Value(int32_t index, const YvSFVec3f& value);
    // The smallest box around the points; false for an empty list.
    bool getBBox(Box3& box) const;
};

// Four floats per element; it reports the MFVec3f ids.
class YvMFVec4f : public YvMFNumeric<Float4, float, 4> {
    YV_MFIELD_COMMON(YvMFVec4f)
    using YvMFNumeric::YvMFNumeric;
    int32_t getType() const override { return kYvMFVec3f; }
    const RtType* getElementType() const override;
    YvField* get1Field(int32_t index) const override;
    // Element index from a single-value field; false for an index out of range.
    using YvMFNumeric::set1Value;
    bool set1Value(int32_t index, const YvSFVec4f& value);
};

// Interpolation of interpolators: colours blended in HSV (hue without
// wrap-around), rotations by spherical interpolation at weightB.
void BlendColorsHSV(Point3& result, const Point3& a, float weightA, const Point3& b, float weightB);
void BlendRotations(Float4& result, const Float4& a, float weightA, const Float4& b, float weightB);
