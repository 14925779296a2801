/*
 * Implements the read, write and text conversions of the single-value field types. Text goes
 * through two local helpers: format prints into a fixed buffer and scan parses, each while a
 * CNumericScope is alive. readValue reads tokens from a YvTokenReader and assigns the members
 * directly, without an event. ioValue moves the value through an AStream; several types only write
 * there and return 0 when the stream reads. The vector, colour, rotation and matrix set functions
 * scan straight into the members, so a partial parse keeps what it read, sends the event and still
 * returns 0.
 */
#include "vrml/YvSFields.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "base/AStream.h"
#include "base/CLocale.h"
#include "vrml/YvFieldMessages.h"
#include "vrml/YvTokenReader.h"

RT_DEFINE_TYPE(YvSFBool, YvSField);
RT_DEFINE_TYPE(YvSFTime, YvSField);
RT_DEFINE_TYPE(YvSFFloat, YvSField);
RT_DEFINE_TYPE(YvSFLong, YvSField);
RT_DEFINE_TYPE(YvSFInt32, YvSFLong);
RT_DEFINE_TYPE(YvSFColor, YvSField);
RT_DEFINE_TYPE(YvSFVec2f, YvSField);
RT_DEFINE_TYPE(YvSFVec3f, YvSField);
RT_DEFINE_TYPE(YvSFVec4f, YvSField);
RT_DEFINE_TYPE(YvSFRotation, YvSField);
RT_DEFINE_TYPE(YvSFMatrix, YvSField);
RT_DEFINE_TYPE(YvSFString, YvSField);
RT_DEFINE_TYPE(YvSFEnum, YvSField);
// A bit mask shares the enumeration's layout but is not registered as one.
RT_DEFINE_TYPE(YvSFBitMask, YvSField);

namespace {

// Output longer than the 512-byte buffer is cut short by vsnprintf; the result is always 1, so
// callers cannot detect the cut.
int format(YvString& text, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int format(YvString& text, const char* fmt, ...) {
    char buffer[512];
    CNumericScope c;
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    text = buffer;
    return 1;
}

// Null text gives 0. The EOF result (-1) of vsscanf for empty input also becomes 0, so the return
// is the number of conversions assigned, and "n == count" checks work for every input.
int scan(const char* text, const char* fmt, ...) __attribute__((format(scanf, 2, 3)));
int scan(const char* text, const char* fmt, ...) {
    if (!text) return 0;
    CNumericScope c;
    va_list args;
    va_start(args, fmt);
    int n = std::vsscanf(text, fmt, args);
    va_end(args);
    return n < 0 ? 0 : n;
}

// An unchecked downcast; each copyFrom relies on its caller passing a field of the same class.
template <class T>
const T& as(const YvField& field) {
    return static_cast<const T&>(field);
}

// Stops at the first float that fails; the values before it have already been overwritten.
bool readFloats(YvTokenReader& reader, float* values, int count) {
    for (int i = 0; i < count; ++i)
        if (!reader.readFloat(values[i])) return false;
    return true;
}

// While reading, the first result of 0 or less is returned at once. While writing, every value is
// written and the last negative result wins, so results 1, -1, 1 give -1; a 0 from a write leaves
// the result at 1.
int ioFloats(AStream& stream, float* values, int count) {
    int result = 1;
    for (int i = 0; i < count; ++i) {
        int r = stream.IoFloat(values[i]);
        if (r <= 0 && stream.IsReading()) return r;
        if (r < 0) result = r;
    }
    return result;
}

// Writes a word in the stream's usual separation.
int writeWord(AStream& stream, const char* word) {
    // On a reading stream nothing is consumed and 0 comes back, which makes ioValue write-only for
    // the types that use this.
    if (!stream.IsWriting()) return 0;
    return stream.WriteToken(word) >= 0 ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// SFBool

bool YvSFBool::readValue(YvTokenReader& reader) {
    // An integer is tried first and only 0 or 1 pass; any other number is an error rather than a
    // fallback to the names.
    int32_t number = 0;
    if (reader.readInt32(number)) {
        if (number != 0 && number != 1) {
            reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kBoolIllegal, number);
            return false;
        }
        value = number == 1;
        return true;
    }
    YvAtom name;
    if (!reader.readName(name, true)) return false;
    if (std::strcmp(name.getString(), "TRUE") == 0) {
        value = true;
    } else if (std::strcmp(name.getString(), "FALSE") == 0) {
        value = false;
    } else {
        reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kBoolUnknown, name.getString());
        return false;
    }
    return true;
}

// Only writes; a reading stream gets 0 from writeWord.
int YvSFBool::ioValue(AStream& stream) { return writeWord(stream, value ? "TRUE" : "FALSE"); }

int YvSFBool::get(YvString& text) const {
    text = value ? "TRUE" : "FALSE";
    return 1;
}

int YvSFBool::set(const char* text) {
    if (!text) return 0;
    // The comparison is case sensitive; "true" returns 0 with the value unchanged and no event.
    if (std::strcmp(text, "TRUE") == 0)
        setValue(true);
    else if (std::strcmp(text, "FALSE") == 0)
        setValue(false);
    else
        return 0;
    return 1;
}

int YvSFBool::copyFrom(const YvField& other) {
    setValue(as<YvSFBool>(other).value);
    return 1;
}

void YvSFBool::setValue(bool v) {
    value = v;
    valueChanged();
}

// ---------------------------------------------------------------------------
// SFTime

bool YvSFTime::readValue(YvTokenReader& reader) { return reader.readDouble(value); }
int YvSFTime::ioValue(AStream& stream) { return ioTime(stream, value); }

// Reading delegates to IoDouble; only writing uses the shortest round-trip form.
int YvSFTime::ioTime(AStream& stream, double& v) {
    if (!stream.IsWriting()) return stream.IoDouble(v);
    char text[32];
    // The end pointer keeps the last byte free. On failure to_chars returns that end as ptr, so
    // the terminator still lands inside the buffer.
    auto result = std::to_chars(text, text + sizeof text - 1, v);
    *result.ptr = '\0';
    return stream.WriteToken(text);
}

// Sixteen significant digits, unlike ioTime's shortest form, so get may print more or fewer digits
// than the stream does for the same value.
int YvSFTime::get(YvString& text) const { return format(text, "%.16g", value); }

int YvSFTime::set(const char* text) {
    double v = 0;
    // Unparsable text returns 0 before setValue, so there is no event.
    if (scan(text, "%lf", &v) != 1) return 0;
    setValue(v);
    return 1;
}

int YvSFTime::copyFrom(const YvField& other) {
    setValue(as<YvSFTime>(other).value);
    return 1;
}

void YvSFTime::setValue(double v) {
    value = v;
    valueChanged();
}

// ---------------------------------------------------------------------------
// SFFloat

bool YvSFFloat::readValue(YvTokenReader& reader) { return reader.readFloat(value); }
int YvSFFloat::ioValue(AStream& stream) { return stream.IoFloat(value); }
// %g keeps six significant digits: 0.1234567 becomes "0.123457".
int YvSFFloat::get(YvString& text) const { return format(text, "%g", double(value)); }

int YvSFFloat::set(const char* text) {
    float v = 0;
    if (scan(text, "%f", &v) != 1) return 0;
    setValue(v);
    return 1;
}

int YvSFFloat::copyFrom(const YvField& other) {
    setValue(as<YvSFFloat>(other).value);
    return 1;
}

void YvSFFloat::setValue(float v) {
    value = v;
    valueChanged();
}

// ---------------------------------------------------------------------------
// SFLong and SFInt32

bool YvSFLong::readValue(YvTokenReader& reader) { return reader.readInt32(value); }
int YvSFLong::ioValue(AStream& stream) { return stream.IoLong(value); }
int YvSFLong::get(YvString& text) const { return format(text, "%d", value); }

int YvSFLong::set(const char* text) {
    long long v = 0;
    // Values outside 32 bits count as not parsed.
    bool parsed = scan(text, "%lld", &v) == 1 && v >= INT32_MIN && v <= INT32_MAX;
    // Text such as "5000000000" fits in long long but fails the range test, so the value stays as
    // it was.
    if (parsed) value = int32_t(v);
    // The event is sent whether or not the text parsed.
    valueChanged();
    return parsed ? 1 : 0;
}

int YvSFLong::copyFrom(const YvField& other) {
    setValue(as<YvSFLong>(other).value);
    return 1;
}

void YvSFLong::setValue(int32_t v) {
    value = v;
    valueChanged();
}

// ---------------------------------------------------------------------------
// SFColor

void RgbToHsv(float r, float g, float b, float& h, float& s, float& v) {
    // Value is the largest component and saturation is the range over that largest component. The
    // hue comes from which component is largest, scaled by 1/6. For r=1, g=0.5, b=0: s=1, delta=1,
    // h=0.5/6≈0.083. For r=1, g=0, b=0.5, h=-0.5/6 wraps to ≈0.917. Grey and black get hue 0.
    float max = std::fmax(r, std::fmax(g, b));
    float min = std::fmin(r, std::fmin(g, b));
    v = max;
    s = max != 0.0f ? (max - min) / max : 0.0f;
    if (s == 0.0f) {
        h = 0.0f;
        return;
    }
    float delta = max - min;
    // On ties red is checked first, then green.
    if (r == max)
        h = (g - b) / delta;
    else if (g == max)
        h = 2.0f + (b - r) / delta;
    else
        h = 4.0f + (r - g) / delta;
    h /= 6.0f;
    if (h < 0.0f) h += 1.0f;
}

void HsvToRgb(float h, float s, float v, float& r, float& g, float& b) {
    // A hue of exactly 1 wraps to 0, so floor(6h) stays within 0..5. For h=0.5, s=1, v=1: sector
    // 3, f=0, p=0, q=1, so the result is r=0, g=1, b=1.
    if (h == 1.0f) h = 0.0f;
    float sector = std::floor(6.0f * h);
    float f = 6.0f * h - sector;
    float p = v * (1.0f - s);
    float q = v * (1.0f - s * f);
    float u = v * (1.0f - s * (1.0f - f));
    // A hue outside 0..1 (or not a number) names no sector: the output keeps
    // what it held.
    if (!(sector >= 0.0f && sector <= 5.0f)) return;
    switch (int(sector)) {
        case 0: r = v, g = u, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = u; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = u, g = p, b = v; break;
        // Sector 5 only, given the range test above.
        default: r = v, g = p, b = q; break;
    }
}

int YvSFColor::interpolateFrom(const YvField& a, const YvField& b, float t) {
    float ha, sa, va, hb, sb, vb;
    as<YvSFColor>(a).getHSV(ha, sa, va);
    as<YvSFColor>(b).getHSV(hb, sb, vb);
    // Hue runs straight from a to b, never around the circle.
    setHSV((1 - t) * ha + t * hb, (1 - t) * sa + t * sb, (1 - t) * va + t * vb);
    return 1;
}

void YvSFColor::setHSV(float h, float s, float v) {
    HsvToRgb(h, s, v, red, green, blue);
    valueChanged();
}

void YvSFColor::getHSV(float& h, float& s, float& v) const { RgbToHsv(red, green, blue, h, s, v); }

// Stops at the first failing component, leaving the ones already read.
bool YvSFColor::readValue(YvTokenReader& reader) {
    return reader.readFloat(red) && reader.readFloat(green) && reader.readFloat(blue);
}

// The members are copied into an array because ioFloats needs contiguous floats; the array is
// copied back, so reading updates the colour.
int YvSFColor::ioValue(AStream& stream) {
    float v[3] = {red, green, blue};
    int result = ioFloats(stream, v, 3);
    red = v[0], green = v[1], blue = v[2];
    return result;
}

int YvSFColor::get(YvString& text) const { return format(text, "%g %g %g", double(red), double(green), double(blue)); }

int YvSFColor::set(const char* text) {
    // Scans straight into the members: "0.5 0.2" changes red and green, keeps blue, sends the
    // event and returns 0.
    int n = scan(text, "%f %f %f", &red, &green, &blue);
    valueChanged();
    return n == 3 ? 1 : 0;
}

int YvSFColor::copyFrom(const YvField& other) {
    const auto& o = as<YvSFColor>(other);
    setValue(o.red, o.green, o.blue);
    return 1;
}

void YvSFColor::setValue(float r, float g, float b) {
    red = r, green = g, blue = b;
    valueChanged();
}

void YvSFColor::getValue(float& r, float& g, float& b) const { r = red, g = green, b = blue; }

// ---------------------------------------------------------------------------
// SFVec2f, SFVec3f, SFVec4f, SFRotation

bool YvSFVec2f::readValue(YvTokenReader& reader) { return reader.readFloat(x) && reader.readFloat(y); }

int YvSFVec2f::ioValue(AStream& stream) {
    float v[2] = {x, y};
    int result = ioFloats(stream, v, 2);
    x = v[0], y = v[1];
    return result;
}

int YvSFVec2f::get(YvString& text) const { return format(text, "%g %g", double(x), double(y)); }

int YvSFVec2f::set(const char* text) {
    int n = scan(text, "%f %f", &x, &y);
    valueChanged();
    return n == 2 ? 1 : 0;
}

int YvSFVec2f::copyFrom(const YvField& other) {
    setValue(as<YvSFVec2f>(other).x, as<YvSFVec2f>(other).y);
    return 1;
}

void YvSFVec2f::setValue(float x0, float y0) {
    x = x0, y = y0;
    valueChanged();
}

bool YvSFVec3f::readValue(YvTokenReader& reader) {
    return reader.readFloat(x) && reader.readFloat(y) && reader.readFloat(z);
}

int YvSFVec3f::ioValue(AStream& stream) {
    float v[3] = {x, y, z};
    int result = ioFloats(stream, v, 3);
    x = v[0], y = v[1], z = v[2];
    return result;
}

int YvSFVec3f::get(YvString& text) const { return format(text, "%g %g %g", double(x), double(y), double(z)); }

int YvSFVec3f::set(const char* text) {
    int n = scan(text, "%f %f %f", &x, &y, &z);
    valueChanged();
    return n == 3 ? 1 : 0;
}

int YvSFVec3f::copyFrom(const YvField& other) {
    const auto& o = as<YvSFVec3f>(other);
    setValue(o.x, o.y, o.z);
    return 1;
}

void YvSFVec3f::setValue(float x0, float y0, float z0) {
    x = x0, y = y0, z = z0;
    valueChanged();
}

// Reads three components; w keeps whatever it held.
bool YvSFVec4f::readValue(YvTokenReader& reader) {
    return reader.readFloat(x) && reader.readFloat(y) && reader.readFloat(z);
}

int YvSFVec4f::ioValue(AStream& stream) {
    float v[3] = {x, y, z};
    int result = ioFloats(stream, v, 3);
    x = v[0], y = v[1], z = v[2];
    return result;
}

int YvSFVec4f::get(YvString& text) const { return format(text, "%g %g %g", double(x), double(y), double(z)); }

int YvSFVec4f::set(const char* text) {
    int n = scan(text, "%f %f %f", &x, &y, &z);
    valueChanged();
    return n == 3 ? 1 : 0;
}

int YvSFVec4f::copyFrom(const YvField& other) {
    const auto& o = as<YvSFVec4f>(other);
    setValue(o.x, o.y, o.z, o.w);
    return 1;
}

void YvSFVec4f::setValue(float x0, float y0, float z0, float w0) {
    x = x0, y = y0, z = z0, w = w0;
    valueChanged();
}

bool YvSFRotation::readValue(YvTokenReader& reader) {
    return reader.readFloat(x) && reader.readFloat(y) && reader.readFloat(z) && reader.readFloat(angle);
}

int YvSFRotation::ioValue(AStream& stream) {
    float v[4] = {x, y, z, angle};
    int result = ioFloats(stream, v, 4);
    x = v[0], y = v[1], z = v[2], angle = v[3];
    return result;
}

int YvSFRotation::get(YvString& text) const {
    return format(text, "%g %g %g %g", double(x), double(y), double(z), double(angle));
}

int YvSFRotation::set(const char* text) {
    int n = scan(text, "%f %f %f %f", &x, &y, &z, &angle);
    valueChanged();
    return n == 4 ? 1 : 0;
}

int YvSFRotation::copyFrom(const YvField& other) {
    const auto& o = as<YvSFRotation>(other);
    setValue(o.x, o.y, o.z, o.angle);
    return 1;
}

void YvSFRotation::setValue(float x0, float y0, float z0, float a) {
    x = x0, y = y0, z = z0, angle = a;
    valueChanged();
}

// ---------------------------------------------------------------------------
// SFMatrix

YvSFMatrix::YvSFMatrix() { value.SetIdentity(); }

bool YvSFMatrix::readValue(YvTokenReader& reader) {
    // The entries are about to change, so the matrix's flags are marked unknown before any float
    // is read, even if reading fails part way.
    value.flags = Matrix4::kUnknown;
    return readFloats(reader, value.m, 16);
}

int YvSFMatrix::ioValue(AStream& stream) { return ioFloats(stream, value.m, 16); }

int YvSFMatrix::get(YvString& text) const {
    const float* m = value.m;
    // Sixteen values in four tab-ended groups of four, with a trailing tab after the last group.
    return format(text, "%g %g %g %g\t%g %g %g %g\t%g %g %g %g\t%g %g %g %g\t", double(m[0]), double(m[1]),
                  double(m[2]), double(m[3]), double(m[4]), double(m[5]), double(m[6]), double(m[7]), double(m[8]),
                  double(m[9]), double(m[10]), double(m[11]), double(m[12]), double(m[13]), double(m[14]),
                  double(m[15]));
}

// Flags are reset first; a partial parse overwrites only the leading entries and returns 0 after
// the event.
int YvSFMatrix::set(const char* text) {
    float* m = value.m;
    value.flags = Matrix4::kUnknown;
    int n = scan(text, "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5],
                 &m[6], &m[7], &m[8], &m[9], &m[10], &m[11], &m[12], &m[13], &m[14], &m[15]);
    valueChanged();
    return n == 16 ? 1 : 0;
}

int YvSFMatrix::copyFrom(const YvField& other) {
    setValue(as<YvSFMatrix>(other).value);
    return 1;
}

void YvSFMatrix::setValue(const Matrix4& m) {
    value = m;
    valueChanged();
}

// ---------------------------------------------------------------------------
// SFString

bool YvSFString::readValue(YvTokenReader& reader) { return reader.readString(value); }

int YvSFString::ioValue(AStream& stream) {
    // Write-only: a reading stream gets 0 and the string is untouched.
    if (!stream.IsWriting()) return 0;
    return stream.WriteQuoted(value.getString());
}

int YvSFString::get(YvString& text) const {
    text = value.getString();
    return 1;
}

int YvSFString::set(const char* text) {
    setValue(text);
    return 1;
}

int YvSFString::copyFrom(const YvField& other) {
    setValue(as<YvSFString>(other).value.getString());
    return 1;
}

void YvSFString::setValue(const char* text) {
    value = text;
    valueChanged();
}

// ---------------------------------------------------------------------------
// SFEnum

int32_t YvSFEnum::findName(const char* text) const {
    // Linear search over the table; the first equal name wins and null text gives -1.
    if (!text) return -1;
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(names[i].getString(), text) == 0) return i;
    return -1;
}

// Values shared by several entries report the first entry's name; a value absent from the table
// gives null.
const char* YvSFEnum::getName() const {
    for (int32_t i = 0; i < count; ++i)
        if (values[i] == value) return names[i].getString();
    return nullptr;
}

bool YvSFEnum::readValue(YvTokenReader& reader) {
    YvAtom name;
    if (!reader.readName(name, true)) return false;
    // An unknown name leaves the value unchanged and still returns true. It is reported only when
    // a table is set, so with count 0 any name passes silently.
    int32_t i = findName(name.getString());
    if (i >= 0)
        value = values[i];
    else if (count > 0)
        reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kEnumUnknown, name.getString());
    return true;
}

int YvSFEnum::ioValue(AStream& stream) {
    if (!stream.IsWriting()) return 0;
    const char* name = getName();
    return name ? writeWord(stream, name) : 1;  // a value without a name writes nothing
}

int YvSFEnum::get(YvString& text) const {
    const char* name = getName();
    text = name ? name : "";
    return 1;
}

// Unlike setByName, the event is sent even for an unknown name, with the value unchanged.
int YvSFEnum::set(const char* text) {
    int32_t i = findName(text);
    if (i >= 0) value = values[i];
    valueChanged();
    return i >= 0 ? 1 : 0;
}

bool YvSFEnum::setByName(const char* text) {
    int32_t i = findName(text);
    if (i < 0) return false;
    setValue(values[i]);
    return true;
}

int YvSFEnum::copyFrom(const YvField& other) {
    setValue(as<YvSFEnum>(other).value);
    return 1;
}

void YvSFEnum::setValue(int32_t v) {
    value = v;
    valueChanged();
}

// ---------------------------------------------------------------------------
// SFBitMask

bool YvSFBitMask::readValue(YvTokenReader& reader) {
    // Cleared first, so unknown names simply contribute no bits.
    value = 0;
    char c = 0;
    auto addName = [&](const YvAtom& name) {
        int32_t i = findName(name.getString());
        if (i >= 0)
            value |= values[i];
        else if (count > 0)
            reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kBitMaskUnknown, name.getString());
    };
    // Without an opening parenthesis the character is put back and a single name is read.
    if (!reader.readChar(c) || c != '(') {
        reader.putBack(c);
        YvAtom name;
        if (!reader.readName(name, true)) return false;
        addName(name);
        return true;
    }
    for (;;) {
        // The names end before "|" and ")" in VRML 2.0 too, where both are
        // identifier characters, so that "(A|B)" reads as the writer writes it.
        YvAtom name;
        // When no name precedes a separator, as in "(|A)", nothing is added and the separator is
        // still checked. "(A|B)" gives values[A] | values[B].
        if (reader.readName(name, "|)")) addName(name);
        if (!reader.readChar(c)) {
            reader.reportError(YvFieldMsg::kPrematureEnd, YvFieldMsg::kBitMaskEof, ')');
            return false;
        }
        if (c == ')') return true;
        if (c != '|') {
            reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kBitMaskSeparator, '|', ')', c);
            return false;
        }
    }
}

// A table entry equal to the whole value is written on its own. Otherwise every nonzero entry
// whose bits all lie inside the value is joined. With A=1, B=2, C=4, the value 3 gives "(A|B)" and
// true, while 8 gives "" and false. The value 0 with no zero entry gives "" and true.
bool YvSFBitMask::formatValue(YvString& text) const {
    for (int32_t i = 0; i < count; ++i) {
        if (values[i] == value) {
            text = names[i].getString();
            return true;
        }
    }
    YvString joined;
    int32_t covered = 0;
    int parts = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Entries of 0 are skipped, since they would match any value.
        if (values[i] == 0 || (values[i] & ~value) != 0) continue;
        if (parts++) joined += "|";
        joined += names[i].getString();
        covered |= values[i];
    }
    if (parts > 1) {
        text = "(";
        text += joined.getString();
        text += ")";
    } else {
        text = joined.getString();
    }
    return covered == value;
}

int YvSFBitMask::ioValue(AStream& stream) {
    if (!stream.IsWriting()) return 0;
    YvString text;
    bool complete = formatValue(text);
    // An empty text writes nothing. When some bits are not covered, the partial text is still
    // written and the result is 0.
    if (text.getString()[0]) writeWord(stream, text.getString());
    return complete ? 1 : 0;
}

// Only the bits are copied; the enumeration table pointers stay those of this field.
int YvSFBitMask::copyFrom(const YvField& other) {
    setValue(as<YvSFBitMask>(other).value);
    return 1;
}
