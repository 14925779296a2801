/*
 * Implements the script Date object over an SFTime field that holds seconds since the epoch, with
 * a fraction. construct fills the field from the current time, from one argument, or from
 * broken-down local components. callMethod splits the stored time into whole seconds and a
 * fraction and breaks the whole part into local time once. It answers getters from that, rebuilds
 * the time through mktime for setters, formats strings in the C locale, and handles UTC and parse.
 * Without a field the time reads as 0 and writes are dropped.
 */
#include "script/ScriptDateObject.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#include "base/CLocale.h"
#include "base/Reporter.h"
#include "script/ScriptProgram.h"
#include "vrml/YvSFields.h"
#include "vrml/YvString.h"

namespace {

const char* fn(ScriptCall* context) { return ScriptCall::functionName(context); }

void badDateArgument(YvAtom name, int32_t count, ScriptCall* context) {
    ReportWarning(theReporter, "Date:Bad Argument for function %s . (Num Args = %d) in %s", name.getString(), count,
                  fn(context));
}

// Fills up to seven broken-down components (year since 1900, month, day,
// hours, minutes, seconds, milliseconds) from the arguments; non-numbers are
// reported and left 0.
void readComponents(ScriptArray& args, int32_t count, ScriptCall* context, std::tm& tm, double& ms) {
    // Only the first seven arguments are read; index 6 is milliseconds. For example, (99, 0, 1)
    // gives tm_year 99 (1999), January, day 1, and midnight.
    for (int32_t i = 0; i < count && i < 7; ++i) {
        ScriptValue value;
        if (auto* argument = static_cast<ScriptObject*>(args.peek(i))) argument->eval(value, context);
        if (!value.isNumber()) {
            reportBadArgument(i, "integer Number expected", context);
            continue;
        }
        // Values are clamped to int32 before being stored in the int fields.
        const int v = scriptClampInt32(value.getNumber());
        switch (i) {
        case 0: tm.tm_year = v; break;
        case 1: tm.tm_mon = v; break;
        case 2: tm.tm_mday = v; break;
        case 3: tm.tm_hour = v; break;
        case 4: tm.tm_min = v; break;
        case 5: tm.tm_sec = v; break;
        default: ms = v; break;
        }
    }
}

// The asctime form in the C locale.
YvString asciiTime(const std::tm& tm) {
    char buffer[64];
    // strftime_l returns 0 when the text does not fit, so the buffer is emptied then. As with
    // asctime, the text ends in a newline.
    if (strftime_l(buffer, sizeof buffer, "%a %b %e %H:%M:%S %Y\n", &tm, CLocale()) == 0) buffer[0] = 0;
    return YvString(buffer);
}

}  // namespace

double ScriptDateObject::time() const { return field_ ? static_cast<YvSFTime*>(field_)->getValue() : 0; }

void ScriptDateObject::setTime(double t) {
    if (field_) static_cast<YvSFTime*>(field_)->setValue(t);
}

void ScriptDateObject::eval(ScriptValue& out, ScriptCall*) { out.setNumber(time()); }

void ScriptDateObject::assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) {
    // A read-only date answers 0 and keeps its time.
    if (readonly_) {
        out.setZero();
        return;
    }
    if (value.isNumber()) {
        setTime(value.getNumber());
        // The value is copied only when out is a different object.
        if (&out != &value) out.assign(value);
        return;
    }
    // Non-numbers take the generic assignment path.
    assignGeneric(out, value, context);
}

void ScriptDateObject::construct(ScriptValue& out, ScriptCall* context, ScriptArray& args) {
    out.setObject(this);
    const int32_t count = args.getCount();
    if (count == 0) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        // Milliseconds since the epoch divided by 1000 keep sub-second precision, for example 1500
        // ms becomes 1.5.
        setTime(double(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) / 1000.0);
    } else if (count == 1) {
        assignFirstArgument(args, context);
    } else if (count <= 7) {
        std::tm tm{};
        double ms = 0;
        readComponents(args, count, context, tm, ms);
        tm.tm_isdst = 0;
        // tm_isdst 0 makes mktime read the components as standard time, even for a summer date.
        setTime(double(std::mktime(&tm)) + ms / 1000.0);
    } else {
        // More than seven arguments leave the previous time in place; the result is still this
        // object.
        ReportWarning(theReporter, "date constructor not implemented in %s", fn(context));
    }
}

void ScriptDateObject::callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) {
    const ScriptAtoms& a = scriptAtoms();
    const double t = time();
    const double whole = std::trunc(t);
    const double fraction = t - whole;
    // A non-finite time, or one of 1e15 seconds or more in size, is broken down as 0.
    const std::time_t seconds = std::isfinite(whole) && std::fabs(whole) < 1e15 ? std::time_t(whole) : 0;
    std::tm local{};
    // When the breakdown fails, every getter answers 0 and the component setters do nothing.
    const bool broken = localtime_r(&seconds, &local) != nullptr;
    const int32_t count = args.getCount();
    out.setZero();
    // The values keep std::tm's ranges: the month counts from 0, and the year counts from 1900.
    if (name == a.getDate) return out.setNumber(broken ? local.tm_mday : 0);
    if (name == a.getDay) return out.setNumber(broken ? local.tm_wday : 0);
    if (name == a.getHours) return out.setNumber(broken ? local.tm_hour : 0);
    if (name == a.getMinutes) return out.setNumber(broken ? local.tm_min : 0);
    if (name == a.getMonth) return out.setNumber(broken ? local.tm_mon : 0);
    if (name == a.getSeconds) return out.setNumber(broken ? local.tm_sec : 0);
    if (name == a.getYear) return out.setNumber(broken ? local.tm_year : 0);
    if (name == a.getTime) return out.setNumber(t);
    if (name == a.getTimezoneOffset) {
        tzset();
        // POSIX timezone is seconds west of UTC, so 3600 gives 60 minutes.
        return out.setNumber(double(timezone) / 60.0);
    }
    int* component = name == a.setSeconds ? &local.tm_sec
                     : name == a.setMinutes ? &local.tm_min
                     : name == a.setHours   ? &local.tm_hour
                     : name == a.setMonth   ? &local.tm_mon
                     : name == a.setYear    ? &local.tm_year
                                            : nullptr;
    if (component || name == a.setTime) {
        // A setter called with no argument only warns.
        if (count == 0) return badDateArgument(name, count, context);
        ScriptValue value;
        if (auto* argument = static_cast<ScriptObject*>(args.peek(0))) argument->eval(value, context);
        if (!value.isNumber()) {
            reportBadArgument(0, component ? "integer Number expected" : "Number expected", context);
            return badDateArgument(name, count, context);
        }
        if (!component) return setTime(value.getNumber());
        // A setter whose time could not be broken down returns without changing anything.
        if (!broken) return;
        // The other components stay as the local time gave them, summer time
        // included, so that only the one set changes.
        *component = scriptClampInt32(value.getNumber());
        // The fraction survives the rebuild: with t at 100.25, setting the seconds gives the new
        // mktime result plus 0.25.
        setTime(double(std::mktime(&local)) + fraction);
        return;
    }
    if (name == a.toLocaleString || name == a.toGMTString) {
        if (count != 0) return badDateArgument(name, count, context);
        std::tm tm{};
        if (name == a.toLocaleString) {
            // A failed breakdown formats an all-zero tm.
            if (broken) tm = local;
            out.setObject(ScriptFieldObject::newString(asciiTime(tm).getString()));
        } else {
            // Uses the same whole seconds, broken down as UTC instead of local time.
            gmtime_r(&seconds, &tm);
            YvString text = asciiTime(tm);
            text += " GMT";
            out.setObject(ScriptFieldObject::newString(text.getString()));
        }
        return;
    }
    if (name == a.UTC) {
        std::tm tm{};
        double ms = 0;
        // The first seven arguments run before an eighth refuses the call.
        readComponents(args, count, context, tm, ms);
        if (count > 7) return badDateArgument(name, count, context);
        tm.tm_isdst = 0;
        // Computed the same way as the constructor's component form.
        return out.setNumber(double(std::mktime(&tm)) + ms / 1000.0);
    }
    if (name == a.parse) {
        if (count == 1) {
            ScriptValue value;
            if (auto* argument = static_cast<ScriptObject*>(args.peek(0))) argument->eval(value, context);
            // A number argument answers the local weekday; any other value is reported. Both other
            // outcomes, including a count other than 1, answer the whole seconds.
            if (value.isNumber()) return out.setNumber(broken ? local.tm_wday : 0);
            reportBadArgument(0, "Number expected", context);
        }
        return out.setNumber(whole);
    }
    // Unknown names are only reported, and the result stays 0.
    ReportWarning(theReporter, "member function not supported %s", name.getString());
}
