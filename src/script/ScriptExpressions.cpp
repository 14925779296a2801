#include "script/ScriptExpressions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "base/Reporter.h"
#include "script/ScriptFieldObject.h"
#include "base/Noise.h"
#include "script/ScriptProgram.h"
#include "vrml/YvSFields.h"
#include "vrml/YvString.h"

namespace {

struct MathConstant {
    const char* name;
    double value;
};
const MathConstant kMathConstants[] = {
    {"E", 2.718281828459045}, {"LN10", 2.302585092994046}, {"LN2", 0.6931471805599453},
    {"PI", 3.141592653589793}, {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951},
};

const char* fn(ScriptCall* context) { return ScriptCall::functionName(context); }

// Holds an object for the length of an operation.
class Hold {
public:
    explicit Hold(ScriptObject* object) : object_(object) {
        if (object_) object_->addRef();
    }
    ~Hold() {
        if (object_) object_->release();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    ScriptObject* object_;
};

ScriptReference* asReference(ScriptObject* object) { return static_cast<ScriptReference*>(object); }

// The text of a value; a value without one gives the empty text.
YvString textOf(const ScriptValue& value) {
    YvString text;
    value.toString(text);
    return text;
}

}  // namespace

void scriptAdoptArguments(ScriptArray& target, ScriptArray* source) {
    if (!source) return;
    for (int32_t i = 0; i < source->getCount(); ++i) {
        auto* argument = static_cast<ScriptObject*>(source->peek(i));
        if (argument) argument->addRef();
        target.append(argument);
    }
}

void scriptReleaseArguments(ScriptArray& list) {
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (auto* argument = static_cast<ScriptObject*>(list.peek(i))) argument->release();
}

ScriptConstant::~ScriptConstant() { std::free(text_); }

namespace {
// The frame slot of a running call, inline for the variable nodes.
inline ScriptValue* slotOf(ScriptCall* context, int32_t slot) {
    if (!context || !context->getFrame() || !context->getFunction()) return nullptr;
    if (slot < 0 || slot >= context->getFunction()->getFrameSize()) return nullptr;
    return context->getFrame() + slot;
}
}  // namespace

ScriptValue* ScriptLocalVar::frameSlot(ScriptCall* context, int32_t slot) { return slotOf(context, slot); }

namespace {

void flatten(const ScriptObject* expression, std::vector<ScriptPureCode::Op>& ops) {
    switch (expression->getPureKind()) {
    case ScriptObject::kPureConstant:
        ops.push_back({ScriptPureCode::kPushNumber, 0, static_cast<const ScriptConstant*>(expression)->getNumber()});
        return;
    case ScriptObject::kPureLocal:
        ops.push_back({ScriptPureCode::kPushLocal, static_cast<const ScriptLocalVar*>(expression)->getSlot(), 0});
        return;
    default: {
        auto* node = static_cast<const ScriptBinaryExpr*>(expression);
        flatten(node->getLeftOperand(), ops);
        const ScriptObject* right = node->getRightOperand();
        switch (right->getPureKind()) {
        case ScriptObject::kPureConstant:
            ops.push_back({node->getOperatorCode(), 0, static_cast<const ScriptConstant*>(right)->getNumber(),
                           ScriptPureCode::kRightNumber});
            return;
        case ScriptObject::kPureLocal:
            ops.push_back({node->getOperatorCode(), static_cast<const ScriptLocalVar*>(right)->getSlot(), 0,
                           ScriptPureCode::kRightLocal});
            return;
        default:
            flatten(right, ops);
            ops.push_back({node->getOperatorCode(), 0, 0});
            return;
        }
    }
    }
}

// One operator of a flattened expression on the two numbers on top of the
// stack (a holds the left and receives the result); false for an operator
// that would give a message, which the ordinary way then reports.
inline bool pureOperator(int32_t code, double& a, double b, ScriptCall* context) {
    switch (code) {
    case kOpAdd: a = a + b; return true;
    case kOpSub: a = a - b; return true;
    case kOpMul: a = a * b; return true;
    case kOpDiv: a = a / b; return true;
    case kOpMod: {
        const int32_t l = scriptToInt32(a);
        const int32_t r = scriptToInt32(b);
        if (r == 0 || (l == INT32_MIN && r == -1)) return false;
        a = double(l % r);
        return true;
    }
    case kOpBitOr:
    case kOpBitXor:
    case kOpBitAnd:
    case kOpShl:
    case kOpShr:
    case kOpUshr: return ScriptArithExpr::apply(code, a, b, a, context);
    case kOpEq: a = a == b ? 1 : 0; return true;
    case kOpNe: a = a != b ? 1 : 0; return true;
    case kOpLt: a = a < b ? 1 : 0; return true;
    case kOpLe: a = a <= b ? 1 : 0; return true;
    case kOpGe: a = a >= b ? 1 : 0; return true;
    case kOpGt: a = a > b ? 1 : 0; return true;
    // As the ordinary way: the left decides when it is true (||) or false
    // (&&, NaN being false), else the right counts by != 0.
    case kOpOr: a = a != 0 || b != 0 ? 1 : 0; return true;
    case kOpAnd: a = (a != 0 && a == a) && b != 0 ? 1 : 0; return true;
    default: return false;
    }
}

// A constant or a variable holding a number.
inline bool pureLeaf(const ScriptPureCode::Op& op, const ScriptValue* frame, int32_t size, double& x) {
    if (op.code == ScriptPureCode::kPushNumber) {
        x = op.number;
        return true;
    }
    if (op.slot >= size || !frame[op.slot].isNumber()) return false;
    x = frame[op.slot].getNumber();
    return true;
}

// Runs a flattened expression; false when a variable holds no number or an
// operator would give a message (the ordinary way then reports it).
bool runPure(const ScriptPureCode& code, ScriptCall* context, double& x) {
    const ScriptValue* frame = context ? context->getFrame() : nullptr;
    const int32_t size = frame && context->getFunction() ? context->getFunction()->getFrameSize() : 0;
    const ScriptPureCode::Op* op = code.ops;
    double stack[64];  // pure nodes are less than 32 deep
    int32_t top = -1;
    for (const ScriptPureCode::Op* end = op + code.count; op != end; ++op) {
        double b;
        switch (op->right) {
        case ScriptPureCode::kRightNumber: b = op->number; break;
        case ScriptPureCode::kRightLocal:
            if (op->slot >= size || !frame[op->slot].isNumber()) return false;
            b = frame[op->slot].getNumber();
            break;
        default:
            if (op->code == ScriptPureCode::kPushNumber || op->code == ScriptPureCode::kPushLocal) {
                if (!pureLeaf(*op, frame, size, stack[++top])) return false;
                continue;
            }
            b = stack[top--];
            break;
        }
        if (!pureOperator(op->code, stack[top], b, context)) return false;
    }
    x = stack[0];
    return true;
}

}  // namespace

const ScriptPureCode& ScriptBinaryExpr::pureCode() {
    if (!pureCode_) {
        std::vector<ScriptPureCode::Op> ops;
        flatten(this, ops);
        pureCode_ = new ScriptPureCode;
        pureCode_->ops = new ScriptPureCode::Op[ops.size()];
        std::copy(ops.begin(), ops.end(), pureCode_->ops);
        pureCode_->count = int32_t(ops.size());
    }
    return *pureCode_;
}

bool scriptPureNumber(const ScriptObject* expression, ScriptCall* context, double& x) {
    switch (expression->getPureKind()) {
    case ScriptObject::kPureConstant:
        x = static_cast<const ScriptConstant*>(expression)->getNumber();
        return true;
    case ScriptObject::kPureLocal: {
        const ScriptValue* value = slotOf(context, static_cast<const ScriptLocalVar*>(expression)->getSlot());
        if (!value || !value->isNumber()) return false;
        x = value->getNumber();
        return true;
    }
    case ScriptObject::kPureArith:
    case ScriptObject::kPureCompare:
        return runPure(const_cast<ScriptBinaryExpr*>(static_cast<const ScriptBinaryExpr*>(expression))->pureCode(),
                       context, x);
    default:
        return false;
    }
}

bool scriptConditionTrue(ScriptObject* expression, ScriptCall* context) {
    double x;
    if (expression->getPureKind() != ScriptObject::kNotPure && scriptPureNumber(expression, context, x))
        return x != 0 && x == x;
    ScriptValue value;
    expression->eval(value, context);
    return value.isTrue();
}

void ScriptLocalVar::eval(ScriptValue& out, ScriptCall* context) {
    if (ScriptValue* value = slotOf(context, slot_)) out.assign(*value);
    else out.setZero();
}

void ScriptLocalVar::assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) {
    if (ScriptValue* target = slotOf(context, slot_)) {
        if (target != &value) target->assign(value);
    }
    if (&out != &value) out.assign(value);
}

ScriptObject* ScriptLocalVar::evalObject(ScriptCall* context, ScriptValue& temp) {
    if (ScriptValue* value = slotOf(context, slot_)) {
        temp.assign(*value);
        if (ScriptObject* object = temp.getObject()) return object;
    }
    return this;
}

ScriptMemberExpr::ScriptMemberExpr(ScriptObject* object, const char* name) : object_(adopt(object)), name_(name) {
    if (object_) return;
    for (size_t i = 0; i < std::size(kMathConstants); ++i)
        if (std::strcmp(name, kMathConstants[i].name) == 0) mathIndex_ = int32_t(i);
    if (mathIndex_ < 0) ReportWarning(ScriptProgram::compileSink(), "script error: %s no such member", name);
}

ScriptReference* ScriptMemberExpr::locate(ScriptCall* context, ScriptValue& temp) {
    ScriptObject* object = object_->evalObject(context, temp);
    if (!object)
        ReportWarning(theReporter, "script error: Can't get object for member %s in %s", name_.getString(), fn(context));
    return asReference(object);
}

void ScriptMemberExpr::eval(ScriptValue& out, ScriptCall* context) {
    if (!object_) {
        if (mathIndex_ >= 0) out.setNumber(kMathConstants[mathIndex_].value);
        else out.clear();
        return;
    }
    ScriptValue temp;
    ScriptReference* object = locate(context, temp);
    if (!object) {
        out.setZero();
        return;
    }
    Hold hold(object);
    object->getMember(out, name_, context);
}

void ScriptMemberExpr::assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) {
    ScriptValue temp;
    ScriptReference* object = object_ ? locate(context, temp) : nullptr;
    if (!object) {
        out.setZero();
        return;
    }
    Hold hold(object);
    ScriptValue result;
    object->setMember(result, name_, value, context);
    if (&out != &value) out.assign(value);
}

ScriptObject* ScriptMemberExpr::evalObject(ScriptCall* context, ScriptValue& temp) {
    ScriptReference* object = object_ ? locate(context, temp) : nullptr;
    return object ? object->getMemberObject(name_, context) : nullptr;
}

ScriptReference* ScriptElementExpr::locate(ScriptCall* context, ScriptValue& temp, int32_t& index) {
    ScriptValue indexValue;
    index_->eval(indexValue, context);
    index = scriptIndexOf(indexValue);
    ScriptObject* object = array_->evalObject(context, temp);
    if (!object) {
        array_->eval(temp, context);
        object = temp.getObject();
    }
    if (!object) ReportWarning(theReporter, "Bad array variable");
    return asReference(object);
}

void ScriptElementExpr::eval(ScriptValue& out, ScriptCall* context) {
    ScriptValue temp;
    int32_t index = 0;
    ScriptReference* object = array_ && index_ ? locate(context, temp, index) : nullptr;
    if (!object) {
        out.setZero();
        return;
    }
    Hold hold(object);
    object->getElement(out, index, context);
}

void ScriptElementExpr::assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) {
    ScriptValue temp;
    int32_t index = 0;
    ScriptReference* object = array_ && index_ ? locate(context, temp, index) : nullptr;
    if (!object) {
        out.setZero();
        return;
    }
    Hold hold(object);
    ScriptValue result;
    object->setElement(result, value, index, context);
    out.assign(result);
}

ScriptObject* ScriptElementExpr::evalObject(ScriptCall* context, ScriptValue& temp) {
    if (!array_ || !index_) return nullptr;
    ScriptValue indexValue;
    index_->eval(indexValue, context);
    const int32_t index = scriptIndexOf(indexValue);
    ScriptObject* object = array_->evalObject(context, temp);
    ScriptObject* element = object ? asReference(object)->getElementObject(index, context) : nullptr;
    // The temporary keeps a new element object alive for the caller; the
    // element object holds its list.
    if (element && element != object && element->getRefCount() == 0) temp.setObject(element);
    return element;
}

ScriptAssignExpr::ScriptAssignExpr(ScriptReference* target, ScriptObject* value)
    : target_(adopt(target)), value_(adopt(value)) {
    auto* local = dynamic_cast<ScriptLocalVar*>(target_);
    if (local) localSlot_ = local->getSlot();
    auto* sum = dynamic_cast<ScriptArithExpr*>(value_);
    if (!local || !sum || sum->getOperator() != kOpAdd) return;
    auto* left = dynamic_cast<ScriptLocalVar*>(sum->getLeft());
    if (left && left->getSlot() == local->getSlot()) sum->setAssignedSlot(local->getSlot());
}

int ScriptAssignExpr::exec(ScriptCall* context) {
    if (localSlot_ >= 0 && value_ && value_->getPureKind() != kNotPure) {
        double x;
        ScriptValue* slot = slotOf(context, localSlot_);
        if (slot && scriptPureNumber(value_, context, x)) {
            slot->setNumber(x);
            return kScriptNormal;
        }
    }
    ScriptValue temp;
    ScriptAssignExpr::eval(temp, context);
    return kScriptNormal;
}

void ScriptAssignExpr::eval(ScriptValue& out, ScriptCall* context) {
    if (!target_ || !value_) {
        out.setZero();
        return;
    }
    // Into a local variable: a number without building values, anything else
    // stored as the variable's assign stores it.
    if (localSlot_ >= 0) {
        double x;
        ScriptValue* slot = slotOf(context, localSlot_);
        if (slot && value_->getPureKind() != kNotPure && scriptPureNumber(value_, context, x)) {
            slot->setNumber(x);
            out.setNumber(x);
            return;
        }
        value_->eval(out, context);
        // The value's evaluation may have ended the frame's call: look again.
        if ((slot = slotOf(context, localSlot_)) != nullptr) slot->assign(out);
        return;
    }
    value_->eval(out, context);
    ScriptValue result;
    target_->assign(result, out, context);
    out.assign(result);
}

bool ScriptArithExpr::apply(int32_t op, double left, double right, double& result, ScriptCall* context) {
    switch (op) {
    case kOpAdd:
        result = left + right;
        return true;
    case kOpSub:
        result = left - right;
        return true;
    case kOpMul:
        result = left * right;
        return true;
    case kOpDiv:
        result = left / right;
        return true;
    default:
        break;
    }
    // The integer operators work on the operands' low 32 bits.
    const auto l = scriptToInt32(left);
    const auto r = scriptToInt32(right);
    const auto ul = uint32_t(l);
    const auto ur = uint32_t(r);
    switch (op) {
    case kOpMod:
        // Division by 0 and INT_MIN % -1 trap in the processor: both give 0.
        if (r == 0 || (l == INT32_MIN && r == -1)) {
            ReportWarning(theReporter, "Bad numeric operation in %s", fn(context));
            result = 0;
            return true;
        }
        result = double(l % r);
        return true;
    case kOpBitOr:
        result = double(ul | ur);
        return true;
    case kOpBitXor:
        result = double(ul ^ ur);
        return true;
    case kOpBitAnd:
        result = double(ul & ur);
        return true;
    case kOpShl:
        result = double(uint32_t(ul << (ur & 31u)));
        return true;
    case kOpShr:
        result = double(ul >> (ur & 31u));
        return true;
    case kOpUshr: {
        int32_t value = r >= 1 ? int32_t(ul & 0x7fffffffu) : l;
        result = double(value >> (ur & 31u));
        return true;
    }
    default:
        return false;
    }
}

void ScriptArithExpr::eval(ScriptValue& out, ScriptCall* context) {
    if (!left_ || !right_) {
        out.setZero();
        return;
    }
    if (pureKind_ != kNotPure) {
        double x;
        if (scriptPureNumber(this, context, x)) {
            out.setNumber(x);
            return;
        }
    }
    ScriptValue left;
    ScriptValue right;
    left_->eval(left, context);
    right_->eval(right, context);
    if (left.isNumber() && right.isNumber()) {
        // The common operators inline; the rest and the failures through apply.
        const double a = left.getNumber();
        const double b = right.getNumber();
        switch (op_) {
        case kOpAdd: out.setNumber(a + b); return;
        case kOpSub: out.setNumber(a - b); return;
        case kOpMul: out.setNumber(a * b); return;
        case kOpMod: {
            const int32_t l = scriptToInt32(a);
            const int32_t r = scriptToInt32(b);
            if (r != 0 && !(l == INT32_MIN && r == -1)) {
                out.setNumber(double(l % r));
                return;
            }
            break;
        }
        default: break;
        }
        double result = 0;
        if (apply(op_, left.getNumber(), right.getNumber(), result, context)) {
            out.setNumber(result);
        } else {
            ReportWarning(theReporter, "Bad numeric operation in %s", fn(context));
            out.setZero();
        }
        return;
    }
    if (op_ == kOpAdd) {
        if (appendInPlace(left, right, out, context)) return;
        YvString text = textOf(left);
        YvString tail = textOf(right);
        // A string doubled in a loop would reach the memory's end in a few dozen
        // steps: the sum is refused as a script error well before that.
        const int64_t length = int64_t(text.getLength()) + tail.getLength();
        if (length > ScriptCall::kMaxStringLength) {
            ReportWarning(theReporter, "script error: string too long in %s", fn(context));
            ScriptCall::stop();
            out.clear();
            return;
        }
        // Copying the two texts costs steps by their length.
        if (!ScriptCall::charge(length / 64, context)) {
            out.clear();
            return;
        }
        text += tail.getString();
        out.setObject(ScriptFieldObject::newString(std::move(text)));
        return;
    }
    ReportWarning(theReporter, "Bad numeric operation for this type in %s", fn(context));
}

bool ScriptArithExpr::appendInPlace(ScriptValue& left, const ScriptValue& right, ScriptValue& out,
                                    ScriptCall* context) {
    ScriptObject* object = left.getObject();
    ScriptFieldObject* string = object ? object->asFieldObject() : nullptr;
    if (!string || string->getOwner() || string->isReadonly() || string->getFieldType() != kYvSFString) return false;
    YvField* field = string->getField();
    if (!field || field->getType() != kYvSFString) return false;
    // Held by the left value alone (a sum's result on its way through), or by it
    // and the variable this sum is assigned to.
    const int32_t holders = object->getRefCount();
    if (holders != 1) {
        ScriptValue* slot = assignedSlot_ >= 0 ? ScriptLocalVar::frameSlot(context, assignedSlot_) : nullptr;
        if (holders != 2 || !slot || slot->getObject() != object) return false;
    }
    YvString& text = static_cast<YvSFString*>(field)->value;
    YvString converted;
    const char* more = "";
    if (right.getTag() == kScriptText) {
        if (right.getText()) more = right.getText();
    } else {
        right.toString(converted);
        more = converted.getString();
    }
    // The same bound as a sum into a new string.
    const int64_t added = int64_t(std::strlen(more));
    if (int64_t(text.getLength()) + added > ScriptCall::kMaxStringLength) {
        ReportWarning(theReporter, "script error: string too long in %s", fn(context));
        ScriptCall::stop();
        out.clear();
        return true;
    }
    if (!ScriptCall::chargeMemory(added, context)) {
        out.clear();
        return true;
    }
    text += more;
    out.setObject(object);
    return true;
}

void ScriptCompareExpr::eval(ScriptValue& out, ScriptCall* context) {
    if (!left_) {
        out.setZero();
        return;
    }
    if (pureKind_ != kNotPure) {
        double x;
        if (scriptPureNumber(this, context, x)) {
            out.setNumber(x);
            return;
        }
    }
    ScriptValue left;
    left_->eval(left, context);
    out.setZero();
    if (op_ == kOpAnd && !left.isTrue()) return;
    if (op_ == kOpOr && left.isTrue()) {
        out.setNumber(1);
        return;
    }
    if (!right_) return;
    ScriptValue right;
    right_->eval(right, context);
    if (op_ == kOpEq && left.isObject() && right.isObject()) {
        YvNode* a = left.getNode();
        YvNode* b = right.getNode();
        if (a && b) {
            out.setNumber(a == b ? 1 : 0);
            return;
        }
    }
    int order = 0;
    if (left.isNumber() && right.isNumber()) {
        const double l = left.getNumber();
        const double r = right.getNumber();
        bool result = false;
        switch (op_) {
        case kOpEq: result = l == r; break;
        case kOpNe: result = l != r; break;
        case kOpLt: result = l < r; break;
        case kOpLe: result = l <= r; break;
        case kOpGe: result = l >= r; break;
        case kOpGt: result = l > r; break;
        case kOpOr: result = l != 0 || r != 0; break;
        case kOpAnd: result = l != 0 && r != 0; break;
        default: break;
        }
        out.setNumber(result ? 1 : 0);
        return;
    }
    if (op_ == kOpAnd || op_ == kOpOr) {
        ReportWarning(theReporter, "Bad operation in %s", fn(context));
        return;
    }
    order = std::strcmp(textOf(left).getString(), textOf(right).getString());
    out.setNumber(scriptCompareResult(op_, order) ? 1 : 0);
}

bool scriptCompareResult(int32_t op, int order) {
    switch (op) {
    case kOpEq: return order == 0;
    case kOpNe: return order != 0;
    case kOpLt: return order < 0;
    case kOpLe: return order <= 0;
    case kOpGe: return order >= 0;
    case kOpGt: return order > 0;
    default: return false;
    }
}

void ScriptNotExpr::eval(ScriptValue& out, ScriptCall* context) {
    if (!operand_) {
        out.setZero();
        return;
    }
    ScriptValue value;
    operand_->eval(value, context);
    if (value.isNumber()) {
        const double x = value.getNumber();
        out.setNumber(x == 0 || std::isnan(x) ? 1 : 0);
    } else if (value.getTag() == kScriptText) {
        out.setNumber(!value.getText() || value.getText()[0] == '\0' ? 1 : 0);
    } else {
        ReportWarning(theReporter, "Bad operation in %s", fn(context));
        out.setZero();
    }
}

void ScriptUnaryExpr::eval(ScriptValue& out, ScriptCall* context) {
    if (!operand_) {
        out.setZero();
        return;
    }
    ScriptValue value;
    operand_->eval(value, context);
    if (!value.isNumber()) {
        ReportWarning(theReporter, "Need numeric expression for unary operator in %s", fn(context));
        out.setZero();
        return;
    }
    if (op_ == kOpBitNot) out.setNumber(double(~scriptToInt32(value.getNumber())));
    else out.setNumber(-value.getNumber());
}

ScriptIncDecExpr::ScriptIncDecExpr(ScriptObject* operand, bool increment, bool prefix)
    : operand_(adopt(operand)), local_(dynamic_cast<ScriptLocalVar*>(operand_)), increment_(increment),
      prefix_(prefix) {}

void ScriptIncDecExpr::eval(ScriptValue& out, ScriptCall* context) {
    if (!operand_) {
        out.setZero();
        return;
    }
    // A local holding a number changes in place.
    if (ScriptValue* slot = local_ ? slotOf(context, local_->getSlot()) : nullptr; slot && slot->isNumber()) {
        const double before = slot->getNumber();
        const double after = before + (increment_ ? 1.0 : -1.0);
        slot->setNumber(after);
        out.setNumber(prefix_ ? after : before);
        return;
    }
    ScriptValue before;
    operand_->eval(before, context);
    ScriptValue after(before);
    if (after.isNumber()) after.setNumber(after.getNumber() + (increment_ ? 1.0 : -1.0));
    else ReportWarning(theReporter, "Need numeric expression for increment operator in %s", fn(context));
    ScriptValue temp;
    ScriptObject* target = operand_->evalObject(context, temp);
    if (target) {
        Hold hold(target);
        ScriptValue result;
        asReference(target)->assign(result, after, context);
    } else {
        ReportWarning(theReporter, "++:Cant get variable");
    }
    out.assign(prefix_ ? after : before);
}

void ScriptConditionalExpr::eval(ScriptValue& out, ScriptCall* context) {
    if (!condition_) {
        out.setZero();
        return;
    }
    condition_->eval(out, context);
    ScriptObject* branch = out.isTrue() ? then_ : else_;
    if (branch) branch->eval(out, context);
    else out.setZero();
}

void ScriptCommaExpr::eval(ScriptValue& out, ScriptCall* context) {
    if (left_) left_->eval(out, context);
    if (right_) right_->eval(out, context);
    else out.setZero();
}

namespace {
// Math functions by index; the two-argument ones match only with two arguments.
struct MathFunction {
    const char* name;
    int32_t arguments;  // 2, or 0 for any count
};
const MathFunction kMathFunctions[] = {
    {"abs", 0},  {"acos", 0}, {"asin", 0},  {"atan", 0},  {"ceil", 0},   {"cos", 0},
    {"exp", 0},  {"floor", 0}, {"log", 0},  {"max", 2},   {"min", 2},    {"pow", 2},
    {"random", 0}, {"round", 0}, {"sin", 0}, {"sqrt", 0}, {"tan", 0},    {"atan2", 2},
    {"randomGaussian", 0}, {"cosh", 0}, {"sinh", 0}, {"tanh", 0}, {"noise", 0},
};
constexpr int32_t kMathUnknown = 25;

bool gGaussianCached = false;
double gGaussianCache = 0;

double uniformDraw() { return 2.0 * scriptRandom() / double(kScriptRandomMax) - 1.0; }

// A Math argument as a double; a value that is not a number reads as 0.
double mathArgument(ScriptObject* argument, ScriptCall* context) {
    if (!argument) return 0;
    ScriptValue value;
    argument->eval(value, context);
    return value.isNumber() ? value.getNumber() : 0;
}
}  // namespace

double scriptRandomGaussian() {
    if (gGaussianCached) {
        gGaussianCached = false;
        return gGaussianCache;
    }
    double u, v, s;
    do {
        u = uniformDraw();
        v = uniformDraw();
        s = v * v + u * u;
    } while (s >= 1.0 || s == 0.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    gGaussianCache = f * v;
    gGaussianCached = true;
    return f * u;
}

void scriptForgetGaussian() { gGaussianCached = false; }

ScriptMethodCall::ScriptMethodCall(ScriptObject* object, const char* name, ScriptArray* arguments)
    : object_(adopt(object)), name_(name) {
    scriptAdoptArguments(arguments_, arguments);
    noteDepth(arguments_);
    if (object_) return;
    const int32_t n = arguments_.getCount();
    mathIndex_ = kMathUnknown;
    for (size_t i = 0; i < std::size(kMathFunctions); ++i) {
        const MathFunction& f = kMathFunctions[i];
        if (std::strcmp(f.name, name) == 0 && (f.arguments == 0 || f.arguments == n)) mathIndex_ = int32_t(i);
    }
    if (mathIndex_ == kMathUnknown)
        ReportWarning(ScriptProgram::compileSink(), "script error: Unknown function Math.%s with %d arguments", name, n);
}

void ScriptMethodCall::evalMath(ScriptValue& out, ScriptCall* context) {
    out.clear();
    // The first argument runs for every Math call, an unknown one included.
    const int32_t n = arguments_.getCount();
    const double x = n > 0 ? mathArgument(static_cast<ScriptObject*>(arguments_.peek(0)), context) : 0;
    if (mathIndex_ == kMathUnknown) return;
    const bool pair = kMathFunctions[mathIndex_].arguments == 2;
    const double y = pair && n > 1 ? mathArgument(static_cast<ScriptObject*>(arguments_.peek(1)), context) : 0;
    double r = 0;
    switch (mathIndex_) {
    case 0: r = std::fabs(x); break;
    case 1: r = std::acos(x); break;
    case 2: r = std::asin(x); break;
    case 3: r = std::atan(x); break;
    case 4: r = std::ceil(x); break;
    case 5: r = std::cos(x); break;
    case 6: r = std::exp(x); break;
    case 7: r = std::floor(x); break;
    case 8: r = std::log(x); break;
    case 9: r = x > y ? x : y; break;
    case 10: r = x < y ? x : y; break;
    case 11: r = std::pow(x, y); break;
    case 12: r = scriptRandom() / double(kScriptRandomMax); break;
    case 13: r = x - std::trunc(x) >= 0.5 ? std::ceil(x) : std::floor(x); break;
    case 14: r = std::sin(x); break;
    case 15: r = std::sqrt(x); break;
    case 16: r = std::tan(x); break;
    case 17: r = std::atan2(x, y); break;
    case 18: r = scriptRandomGaussian(); break;
    case 19: r = std::cosh(x); break;
    case 20: r = std::sinh(x); break;
    case 21: r = std::tanh(x); break;
    case 22: r = noise1(float(x)); break;
    default: return;
    }
    out.setNumber(r);
}

ScriptMethodCall::~ScriptMethodCall() {
    drop(object_);
    scriptReleaseArguments(arguments_);
}

void ScriptMethodCall::eval(ScriptValue& out, ScriptCall* context) {
    if (!object_) {
        evalMath(out, context);
        return;
    }
    ScriptValue temp;
    ScriptObject* object = object_->evalObject(context, temp);
    // A variable that holds no object answers with itself: it has no methods.
    if (object == object_ && !object->asFieldObject()) object = nullptr;
    if (temp.isString()) {
        YvString text;
        temp.toString(text);
        temp.setObject(ScriptFieldObject::newString(text.getString()));
        object = temp.getObject();
    }
    if (object) {
        Hold hold(object);
        asReference(object)->callMethod(out, name_, arguments_, context);
        return;
    }
    if (name_ == scriptAtoms().toString && arguments_.getCount() == 0) {
        ScriptValue value;
        object_->eval(value, context);
        out.setObject(ScriptFieldObject::newString(textOf(value).getString()));
        return;
    }
    ReportWarning(theReporter, "script error: Can't get object for method %s in %s", name_.getString(), fn(context));
    out.setZero();
}

namespace {
struct ClassName {
    const char* name;
    int32_t typeId;
};
const ClassName kClassNames[] = {
    {"SFBool", 1},     {"SFImage", 2},    {"SFTime", 3},     {"Double", 3},     {"SFColor", 4},
    {"MFColor", 5},    {"SFFloat", 6},    {"Float", 6},      {"MFFloat", 7},    {"SFInt32", 8},
    {"Int", 8},        {"MFInt32", 9},    {"SFNode", 10},    {"MFNode", 11},    {"SFRotation", 12},
    {"MFRotation", 13}, {"SFString", 14}, {"String", 14},    {"MFString", 15},  {"SFVec2f", 16},
    {"MFVec2f", 17},   {"SFVec3f", 18},   {"MFVec3f", 19},   {"SFMatrix", 22},  {"VrmlMatrix", 22},
    {"MFTime", 25},    {"Array", 26},     {"Date", 27},
};
}  // namespace

ScriptNewExpr::ScriptNewExpr(const char* className, ScriptArray* arguments) : typeId_(0) {
    scriptAdoptArguments(arguments_, arguments);
    noteDepth(arguments_);
    for (const ClassName& entry : kClassNames)
        if (std::strcmp(entry.name, className) == 0) typeId_ = entry.typeId;
    if (typeId_ == 0) ReportWarning(ScriptProgram::compileSink(), "script error: unkown class for 'new %s' \n", className);
}

ScriptNewExpr::~ScriptNewExpr() { scriptReleaseArguments(arguments_); }

void ScriptNewExpr::eval(ScriptValue& out, ScriptCall* context) {
    ScriptFieldObject* object = ScriptFieldObject::create(typeId_, nullptr, false, nullptr);
    if (!object) {
        out.setZero();
        return;
    }
    ScriptValue hold;
    hold.setObject(object);
    object->construct(out, context, arguments_);
}
