// The single-value field types. Each class owns its value's text forms: VRML
// reading, the AStream form and plain-text get/set. Every setter and the
// same-class copy store the value, clear the default bit and send one event.
#pragma once

#include <cstdint>

#include "base/Matrix4.h"
#include "vrml/YvAtom.h"
#include "vrml/YvField.h"
#include "vrml/YvString.h"

// Shared boilerplate of a value type: type id, same-class assignment operator.
#define YV_SFIELD_COMMON(C)                                       \
    RT_DECLARE_TYPE()                                             \
public:                                                           \
    C& operator=(const C& other) {                                \
        copyFrom(other);                                          \
        return *this;                                             \
    }

class YvSFBool : public YvSField {
    YV_SFIELD_COMMON(YvSFBool)
    YvSFBool() = default;
    explicit YvSFBool(bool v) : value(v) {}
    int32_t getType() const override { return kYvSFBool; }
    bool readValue(YvTokenReader& reader) override;
    int ioValue(AStream& stream) override;
    int get(YvString& text) const override;
    int set(const char* text) override;
    int copyFrom(const YvField& other) override;
    void setValue(bool v);
    bool getValue() const { return value; }

    bool value = false;
};

class YvSFTime : public YvSField {
    YV_SFIELD_COMMON(YvSFTime)
    YvSFTime() = default;
    explicit YvSFTime(double v) : value(v) {}
    int32_t getType() const override { return kYvSFTime; }
    bool readValue(YvTokenReader& reader) override;
    int ioValue(AStream& stream) override;
    int get(YvString& text) const override;
    int set(const char* text) override;
    int copyFrom(const YvField& other) override;
    void setValue(double v);
    double getValue() const { return value; }

    // A time in an AStream: read as IoDouble does; written with the fewest digits
    // that read back to the same double, so that absolute times (seconds since
    // 1970) and fine intervals keep their value. Shared with MFTime.
    static int ioTime(AStream& stream, double& v);

    double value = -1.0;
};

class YvSFFloat : public YvSField {
    YV_SFIELD_COMMON(YvSFFloat)
    YvSFFloat() = default;
    explicit YvSFFloat(float v) : value(v) {}
    int32_t getType() const override { return kYvSFFloat; }
    bool readValue(YvTokenReader& reader) override;
    int ioValue(AStream& stream) override;
    int get(YvString& text) const override;
    int set(const char* text) override;
    int copyFrom(const YvField& other) override;
    void setValue(float v);
    float getValue() const { return value; }

    float value = 0.0f;
};

class YvSFLong : public YvSField {
    YV_SFIELD_COMMON(YvSFLong)
    YvSFLong() = default;
    explicit YvSFLong(int32_t v) : value(v) {}
    int32_t getType() const override { return kYvSFLong; }
    bool readValue(YvTokenReader& reader) override;
    int ioValue(AStream& stream) override;
    int get(YvString& text) const override;
    int set(const char* text) override;
    int copyFrom(const YvField& other) override;
    void setValue(int32_t v);
    int32_t getValue() const { return value; }

    int32_t value = 0;
};

// Same value as SFLong under the VRML97 id.
class YvSFInt32 : public YvSFLong {
    YV_SFIELD_COMMON(YvSFInt32)
    YvSFInt32() = default;
    explicit YvSFInt32(int32_t v) : YvSFLong(v) {}
    int32_t getType() const override { return kYvSFInt32; }
};

class YvSFColor : public YvSField {
    YV_SFIELD_COMMON(YvSFColor)
    YvSFColor() = default;
    YvSFColor(float r, float g, float b) : red(r), green(g), blue(b) {}
    int32_t getType() const override { return kYvSFColor; }
    int interpolateFrom(const YvField& a, const YvField& b, float t) override;
    bool readValue(YvTokenReader& reader) override;
    int ioValue(AStream& stream) override;
    int get(YvString& text) const override;
    int set(const char* text) override;
    int copyFrom(const YvField& other) override;
    void setValue(float r, float g, float b);
    void getValue(float& r, float& g, float& b) const;
    // HSV with hue in [0, 1).
    void setHSV(float h, float s, float v);
    void getHSV(float& h, float& s, float& v) const;

    float red = 0.0f, green = 0.0f, blue = 0.0f;
};

// The colour conversions shared with the multi-value colours and the scripts.
void RgbToHsv(float r, float g, float b, float& h, float& s, float& v);
void HsvToRgb(float h, float s, float v, float& r, float& g, float& b);

class YvSFVec2f : public YvSField {
    YV_SFIELD_COMMON(YvSFVec2f)
    YvSFVec2f() = default;
    YvSFVec2f(float x0, float y0) : x(x0), y(y0) {}
    int32_t getType() const override { return kYvSFVec2f; }
    bool readValue(YvTokenReader& reader) override;
    int ioValue(AStream& stream) override;
    int get(YvString& text) const override;
    int set(const char* text) override;
    int copyFrom(const YvField& other) override;
    void setValue(float x0, float y0);

    float x = 0.0f, y = 0.0f;
};

class YvSFVec3f : public YvSField {
    YV_SFIELD_COMMON(YvSFVec3f)
    YvSFVec3f() = default;
    YvSFVec3f(float x0, float y0, float z0) : x(x0), y(y0), z(z0) {}
    int32_t getType() const override { return kYvSFVec3f; }
    bool readValue(YvTokenReader& reader) override;
    int ioValue(AStream& stream) override;
    int get(YvString& text) const override;
    int set(const char* text) override;
    int copyFrom(const YvField& other) override;
    void setValue(float x0, float y0, float z0);

    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Four components; its text forms carry x, y and z only and it reports the
// SFVec3f id. The same-class copy copies all four.
class YvSFVec4f : public YvSField {
    YV_SFIELD_COMMON(YvSFVec4f)
    YvSFVec4f() = default;
    YvSFVec4f(float x0, float y0, float z0, float w0) : x(x0), y(y0), z(z0), w(w0) {}
    int32_t getType() const override { return kYvSFVec3f; }
    bool readValue(YvTokenReader& reader) override;
    int ioValue(AStream& stream) override;
    int get(YvString& text) const override;
    int set(const char* text) override;
    int copyFrom(const YvField& other) override;
    void setValue(float x0, float y0, float z0, float w0);

    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// Axis and angle in radians.
class YvSFRotation : public YvSField {
    YV_SFIELD_COMMON(YvSFRotation)
    YvSFRotation() = default;
    YvSFRotation(float x0, float y0, float z0, float a) : x(x0), y(y0), z(z0), angle(a) {}
    int32_t getType() const override { return kYvSFRotation; }
    bool readValue(YvTokenReader& reader) override;
    int ioValue(AStream& stream) override;
    int get(YvString& text) const override;
    int set(const char* text) override;
    int copyFrom(const YvField& other) override;
    void setValue(float x0, float y0, float z0, float a);

    float x = 0.0f, y = 0.0f, z = 1.0f, angle = 0.0f;
};

class YvSFMatrix : public YvSField {
    YV_SFIELD_COMMON(YvSFMatrix)
    YvSFMatrix();
    int32_t getType() const override { return kYvSFMatrix; }
    bool readValue(YvTokenReader& reader) override;
    int ioValue(AStream& stream) override;
    int get(YvString& text) const override;
    int set(const char* text) override;
    int copyFrom(const YvField& other) override;
    void setValue(const Matrix4& m);

    Matrix4 value;
};

class YvSFString : public YvSField {
    YV_SFIELD_COMMON(YvSFString)
    YvSFString() = default;
    explicit YvSFString(const char* text) : value(text) {}
    int32_t getType() const override { return kYvSFString; }
    bool readValue(YvTokenReader& reader) override;
    int ioValue(AStream& stream) override;
    int get(YvString& text) const override;
    int set(const char* text) override;
    int copyFrom(const YvField& other) override;
    void setValue(const char* text);
    const char* getValue() const { return value.getString(); }

    YvString value;
};

// An enumerated value whose names come from the node class's enumeration table;
// the field only points into that table.
class YvSFEnum : public YvSField {
    YV_SFIELD_COMMON(YvSFEnum)
    YvSFEnum() = default;
    explicit YvSFEnum(int32_t v) : value(v) {}
    int32_t getType() const override { return kYvSFEnum; }
    bool readValue(YvTokenReader& reader) override;
    int ioValue(AStream& stream) override;
    int get(YvString& text) const override;
    int set(const char* text) override;
    int copyFrom(const YvField& other) override;
    void setValue(int32_t v);
    int32_t getValue() const { return value; }
    void setEnums(int32_t n, const int32_t* vals, const YvAtom* nameList) {
        count = n;
        values = vals;
        names = nameList;
    }
    // Sets the value named text and sends; false (no event) for an unknown name.
    bool setByName(const char* text);
    // Name of the current value, null when it has none.
    const char* getName() const;

    int32_t value = 0;
    int32_t count = 0;
    const int32_t* values = nullptr;
    const YvAtom* names = nullptr;

protected:
    int32_t findName(const char* text) const;
};

// A set of bits named by the enumeration table. Registered under YvSField, so
// IsA(YvSFEnum) is false for it.
class YvSFBitMask : public YvSFEnum {
    YV_SFIELD_COMMON(YvSFBitMask)
    YvSFBitMask() = default;
    int32_t getType() const override { return kYvSFBitMask; }
    bool readValue(YvTokenReader& reader) override;
    int ioValue(AStream& stream) override;
    int copyFrom(const YvField& other) override;
    // The names that make up the value ("A", or "(A|B)"); true when they cover
    // every set bit.
    bool formatValue(YvString& text) const;
};
