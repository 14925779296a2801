/*
 * Evaluates the script language's expression nodes through eval: variables, members, elements,
 * assignments, arithmetic, comparisons, unary and increment operators, conditionals, commas, Math
 * calls, method calls and new; nodes that can be targets also answer assign, evalObject and
 * evalTarget. Pure numeric expressions and loops are flattened once into ScriptPureCode operation
 * arrays and run by a small stack machine (runOps, runShort). When an operand there is not a
 * number, the run reports failure and the ordinary tree evaluation takes over at the same
 * statement. Text sums are built in a ScriptTextSum across a chain of + nodes, or appended in
 * place to a string that only the sum and its target variable hold. Objects fetched for a member
 * or element are held by Hold while a call on them runs; look-ups, increments, loop rounds and
 * text copies charge the call's budget through ScriptCall.
 */
#include "script/ScriptExpressions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "base/Reporter.h"
#include "script/ScriptFieldObject.h"
#include "script/ScriptNumberLoop.h"
#include "script/ScriptNumberOps.h"
#include "base/Noise.h"
#include "script/ScriptProgram.h"
#include "vrml/YvSFields.h"
#include "vrml/YvString.h"

namespace {

// A Math member read without an object, such as Math.PI: ScriptMemberExpr's constructor finds the
// name here by strcmp and keeps its index in mathIndex_, and eval then returns the value.
struct MathConstant {
    const char* name;
    double value;
};
const MathConstant kMathConstants[] = {
    {"E", 2.718281828459045}, {"LN10", 2.302585092994046}, {"LN2", 0.6931471805599453},
    {"PI", 3.141592653589793}, {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951},
};

// Short form for the running function's name, which every warning in this file ends with.
const char* fn(ScriptCall* context) { return ScriptCall::functionName(context); }

// Holds an object for the length of an operation.
class Hold {
public:
    // Takes one reference on a non-null object, so the object stays alive while a member, element
    // or method call runs on it, even if that call drops other references to it.
    explicit Hold(ScriptObject* object) : object_(object) {
        if (object_) object_->addRef();
    }
    ~Hold() {
        if (object_) object_->release();
    }
    // Copying is refused, so each addRef is matched by exactly one release.
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    ScriptObject* object_;
};

// An unchecked cast: callers pass an object that is a ScriptReference, or null, which stays null.
ScriptReference* asReference(ScriptObject* object) { return static_cast<ScriptReference*>(object); }

// The text of a value; a value without one gives the empty text.
YvString textOf(const ScriptValue& value) {
    YvString text;
    value.toString(text);
    return text;
}

// A text of a sum of texts, read where the value keeps it: a literal, a
// number written into buffer, a string object's text; the text of any other
// value is made in scratch, made then (empty when the value has none).
struct TextPiece {
    const char* text;
    int32_t length;
};
// Returns a pointer and length without copying when it can. A number's text is written into
// buffer, and other text lands in scratch, so the piece points into buffer or scratch and both
// must outlive it. An SFString field object's piece points into the field's own string.
TextPiece pieceOf(const ScriptValue& value, char* buffer, std::optional<YvString>& scratch) {
    switch (value.getTag()) {
    case kScriptText: {
        // A text value with no text reads as empty, length 0.
        const char* text = value.getText() ? value.getText() : "";
        return {text, int32_t(std::strlen(text))};
    }
    case kScriptNumber: {
        int32_t length = 0;
        const char* text = scriptNumberText(value.getNumber(), buffer, length);
        return {text, length};
    }
    case kScriptObject:
        // Only a field object whose field is an SFString gives its text directly; any other
        // object, and a field object holding another type, falls through to toString.
        if (ScriptFieldObject* object = value.getObject()->asFieldObject()) {
            YvField* field = object->getField();
            if (field && field->getType() == kYvSFString) {
                const YvString& text = static_cast<YvSFString*>(field)->value;
                return {text.getString(), text.getLength()};
            }
        }
        break;
    default:
        break;
    }
    // emplace builds a fresh YvString, so each piece needs its own scratch; pieceOf is called with
    // a separate scratch for each operand.
    value.toString(scratch.emplace());
    return {scratch->getString(), scratch->getLength()};
}

}  // namespace

// Appends every element of source to target and adds one reference to each non-null one; null
// entries are appended as null. A null source adds nothing. The constructors of the method call
// and new nodes use this, and their destructors balance it with scriptReleaseArguments.
void scriptAdoptArguments(ScriptArray& target, ScriptArray* source) {
    if (!source) return;
    for (int32_t i = 0; i < source->getCount(); ++i) {
        auto* argument = static_cast<ScriptObject*>(source->peek(i));
        if (argument) argument->addRef();
        target.append(argument);
    }
}

// Releases each non-null element once but leaves the pointers in the list, so the list must not be
// read afterwards.
void scriptReleaseArguments(ScriptArray& list) {
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (auto* argument = static_cast<ScriptObject*>(list.peek(i))) argument->release();
}

// Takes the text over: the destructor frees it with std::free, so it must come from malloc. Its
// length is counted once here, so text sums append it without strlen.
ScriptConstant::ScriptConstant(char* text) : text_(text) {
    value_.setText(text_);
    if (text_) textLength_ = int32_t(std::strlen(text_));
}

// Only a number constant is marked pure and can enter flattened code; a text constant still caches
// its length for sums.
ScriptConstant::ScriptConstant(const ScriptValue& value) : value_(value) {
    if (value_.isNumber()) pureKind_ = kPureConstant;
    if (value_.getTag() == kScriptText && value_.getText()) textLength_ = int32_t(std::strlen(value_.getText()));
}

// Frees only the text the char* constructor adopted.
ScriptConstant::~ScriptConstant() { std::free(text_); }

namespace {
// The frame slot of a running call, inline for the variable nodes.
inline ScriptValue* slotOf(ScriptCall* context, int32_t slot) {
    // Null without a context, without a frame, or when the slot lies outside it. The unsigned
    // comparison also rejects a negative slot: -1 becomes 4294967295, which is never below the
    // frame size.
    ScriptValue* frame = context ? context->getFrame() : nullptr;
    if (!frame || uint32_t(slot) >= uint32_t(context->getFrameSize())) return nullptr;
    return frame + slot;
}
}  // namespace

// Gives other code the same bounds-checked slot lookup as the variable nodes.
ScriptValue* ScriptLocalVar::frameSlot(ScriptCall* context, int32_t slot) { return slotOf(context, slot); }

namespace {
// The length of a string the engine made, which value holds: what the
// string's length member gives. False for any other value.
inline bool engineStringLength(const ScriptValue* value, double& length) {
    // A null value, a value holding no object, a non-field object, or a field object that is not
    // an engine string all give false and leave length unchanged.
    ScriptObject* held = value ? value->getObject() : nullptr;
    ScriptFieldObject* string = held ? held->asFieldObject() : nullptr;
    if (!string || !string->isEngineString()) return false;
    // After isEngineString, the field is read as an SFString; the length is its byte count.
    length = double(static_cast<const YvSFString*>(string->getField())->value.getLength());
    return true;
}

// Emits a node in postfix order. A binary node flattens its left side, then folds a constant or
// local right operand into the operator's own op, saving a push. Example (i + 1) * j: PushLocal i;
// Add with number 1; Mul with local j. That is three ops, and the stack holds one value. Callers
// pass only pure nodes; any kind besides the three leaves is read as a binary expression.
void flatten(const ScriptObject* expression, std::vector<ScriptPureCode::Op>& ops) {
    switch (expression->getPureKind()) {
    case ScriptObject::kPureConstant:
        ops.push_back({ScriptPureCode::kPushNumber, 0, static_cast<const ScriptConstant*>(expression)->getNumber()});
        return;
    case ScriptObject::kPureLocal:
        ops.push_back({ScriptPureCode::kPushLocal, static_cast<const ScriptLocalVar*>(expression)->getSlot(), 0});
        return;
    case ScriptObject::kPureLength:
        ops.push_back({ScriptPureCode::kPushLength, static_cast<const ScriptMemberExpr*>(expression)->getLengthSlot(), 0});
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

// The kinds of operation of the flattened form: the two leaves, then each
// common operator with its right operand on the stack, in the operation or in
// a variable, then any other operator the same three ways, then a remainder by
// a constant divisor.
enum PureOperator : int32_t { Add, Sub, Mul, Div, Lt, Le, Gt, Ge, Eq, Ne, Other };
// classify casts an op's right field straight to PureRight, so ScriptPureCode's on-stack, number
// and local markers must have the values 0, 1 and 2 in that order.
enum PureRight : int32_t { kOnStack, kNumber, kLocal };
constexpr int32_t kLeafNumber = 0;
constexpr int32_t kLeafLocal = 1;
// Each operator takes three consecutive kinds after the two leaves. Sub with a number gives 2 +
// 3*1 + 1 = 6; Other with a local gives 2 + 30 + 2 = 34. kModConstant is then 35, and the
// statement kinds run from 36 (kStore) up to 45 (kCompareExit).
constexpr int32_t kind(PureOperator op, PureRight right) { return 2 + 3 * int32_t(op) + int32_t(right); }
constexpr int32_t kModConstant = kind(Other, kLocal) + 1;
// The statements of a flattened loop: a number into a local variable, a local
// variable counted up or down, the loop's exit, its step count and its jump
// back to the start.
constexpr int32_t kStore = kModConstant + 1;
constexpr int32_t kIncrement = kStore + 1;
constexpr int32_t kExitIfFalse = kIncrement + 1;
constexpr int32_t kStepCount = kExitIfFalse + 1;
constexpr int32_t kRestart = kStepCount + 1;
// kTest is a loop condition that is not pure, kStatement a body statement run the ordinary way,
// kEvaluate a step expression evaluated only for its effect, kLeafLength a pushed string length,
// and kCompareExit a comparison fused with the loop's exit.
constexpr int32_t kTest = kRestart + 1;
constexpr int32_t kStatement = kTest + 1;
constexpr int32_t kEvaluate = kStatement + 1;
constexpr int32_t kLeafLength = kEvaluate + 1;
constexpr int32_t kCompareExit = kLeafLength + 1;

// Only these ten operators are done inline by runOps; the remainder, bit and shift operators
// become Other and go through scriptNumberOperator.
PureOperator pureOperatorOf(int32_t code) {
    switch (code) {
    case kOpAdd: return Add;
    case kOpSub: return Sub;
    case kOpMul: return Mul;
    case kOpDiv: return Div;
    case kOpLt: return Lt;
    case kOpLe: return Le;
    case kOpGt: return Gt;
    case kOpGe: return Ge;
    case kOpEq: return Eq;
    case kOpNe: return Ne;
    default: return Other;
    }
}

// Sets the dense kind of an operation; a remainder by a whole constant of
// magnitude 2 to 2^31 - 1 gets its reciprocal.
void classify(ScriptPureCode::Op& op) {
    switch (op.code) {
    case ScriptPureCode::kPushNumber: op.kind = kLeafNumber; return;
    case ScriptPureCode::kPushLocal: op.kind = kLeafLocal; return;
    case ScriptPureCode::kStoreLocal: op.kind = kStore; return;
    case ScriptPureCode::kIncrementLocal: op.kind = kIncrement; return;
    case ScriptPureCode::kLoopExit: op.kind = kExitIfFalse; return;
    case ScriptPureCode::kLoopStep: op.kind = kStepCount; return;
    case ScriptPureCode::kLoopRestart: op.kind = kRestart; return;
    case ScriptPureCode::kLoopTest: op.kind = kTest; return;
    case ScriptPureCode::kLoopStatement: op.kind = kStatement; return;
    case ScriptPureCode::kLoopEvaluate: op.kind = kEvaluate; return;
    case ScriptPureCode::kPushLength: op.kind = kLeafLength; return;
    case ScriptPureCode::kLoopCompareExit: op.kind = kCompareExit; return;
    default: break;
    }
    // Leaves and loop statements have returned above, so only operator ops reach here.
    const PureOperator which = pureOperatorOf(op.code);
    op.kind = kind(which, PureRight(op.right));
    // When remainder.set refuses the divisor, the op keeps kind(Other, kNumber), 33, and runs
    // through scriptNumberOperator. Example: i % 7 becomes kModConstant.
    if (op.code == kOpMod && op.right == ScriptPureCode::kRightNumber && op.remainder.set(op.number))
        op.kind = kModConstant;
}

// How a run of a flattened form ended: at its end, at a loop's exit or break,
// stopped (the call's budget, a script error), at a return, or at an operation
// that cannot be done on numbers (a variable holds no number, an operator
// would give a message): the ordinary way then takes over at that operation's
// statement.
enum PureEnd { kPureDone, kPureExit, kPureStopped, kPureReturned, kPureFailed };

// Runs a flattened form. x receives the value left on the stack; failed the
// operation that could not run.
PureEnd runOps(const ScriptPureCode& code, ScriptCall* context, double& x, const ScriptPureCode::Op*& failed) {
    ScriptValue* frame = context ? context->getFrame() : nullptr;
    const int32_t size = frame ? context->getFrameSize() : 0;
    const ScriptPureCode::Op* op = code.ops;
    // failed points at the first op from the start, so a run refused for a small frame resumes the
    // ordinary way at that op's position.
    failed = op;
    // Every slot used is checked once, before the run.
    if (code.frameNeeded > size) return kPureFailed;
    // A variable that holds no number, text for example, makes the run fail; the ordinary way then
    // reads it and does whatever it must.
    const auto local = [frame](const ScriptPureCode::Op* op, double& value) {
        const ScriptValue& slot = frame[op->slot];
        if (!slot.isNumber()) return false;
        value = slot.getNumber();
        return true;
    };
    // Pure nodes are less than 32 deep. The top starts at an element of its
    // own, below the first value.
    double stack[65];
    double* top = stack;
    for (const ScriptPureCode::Op* end = op + code.count; op != end; ++op) {
        double b;
        switch (op->kind) {
        // A push increments first: the first value goes to stack[1], and stack[0] is never
        // written.
        case kLeafNumber: *++top = op->number; break;
        case kLeafLocal: if (!local(op, *++top)) goto fail; break;
        case kLeafLength: if (!engineStringLength(&frame[op->slot], *++top)) goto fail; break;
        // Example: with 3 and 4 on the stack, top drops to the 3, and top[0] becomes 3 + 4 = 7,
        // which replaces both operands.
        case kind(Add, kOnStack): --top; top[0] = top[0] + top[1]; break;
        case kind(Add, kNumber): top[0] = top[0] + op->number; break;
        case kind(Add, kLocal): if (!local(op, b)) goto fail; top[0] = top[0] + b; break;
        case kind(Sub, kOnStack): --top; top[0] = top[0] - top[1]; break;
        case kind(Sub, kNumber): top[0] = top[0] - op->number; break;
        case kind(Sub, kLocal): if (!local(op, b)) goto fail; top[0] = top[0] - b; break;
        case kind(Mul, kOnStack): --top; top[0] = top[0] * top[1]; break;
        case kind(Mul, kNumber): top[0] = top[0] * op->number; break;
        case kind(Mul, kLocal): if (!local(op, b)) goto fail; top[0] = top[0] * b; break;
        case kind(Div, kOnStack): --top; top[0] = top[0] / top[1]; break;
        case kind(Div, kNumber): top[0] = top[0] / op->number; break;
        case kind(Div, kLocal): if (!local(op, b)) goto fail; top[0] = top[0] / b; break;
        case kind(Lt, kOnStack): --top; top[0] = top[0] < top[1] ? 1 : 0; break;
        case kind(Lt, kNumber): top[0] = top[0] < op->number ? 1 : 0; break;
        case kind(Lt, kLocal): if (!local(op, b)) goto fail; top[0] = top[0] < b ? 1 : 0; break;
        case kind(Le, kOnStack): --top; top[0] = top[0] <= top[1] ? 1 : 0; break;
        case kind(Le, kNumber): top[0] = top[0] <= op->number ? 1 : 0; break;
        case kind(Le, kLocal): if (!local(op, b)) goto fail; top[0] = top[0] <= b ? 1 : 0; break;
        case kind(Gt, kOnStack): --top; top[0] = top[0] > top[1] ? 1 : 0; break;
        case kind(Gt, kNumber): top[0] = top[0] > op->number ? 1 : 0; break;
        case kind(Gt, kLocal): if (!local(op, b)) goto fail; top[0] = top[0] > b ? 1 : 0; break;
        case kind(Ge, kOnStack): --top; top[0] = top[0] >= top[1] ? 1 : 0; break;
        case kind(Ge, kNumber): top[0] = top[0] >= op->number ? 1 : 0; break;
        case kind(Ge, kLocal): if (!local(op, b)) goto fail; top[0] = top[0] >= b ? 1 : 0; break;
        case kind(Eq, kOnStack): --top; top[0] = top[0] == top[1] ? 1 : 0; break;
        case kind(Eq, kNumber): top[0] = top[0] == op->number ? 1 : 0; break;
        case kind(Eq, kLocal): if (!local(op, b)) goto fail; top[0] = top[0] == b ? 1 : 0; break;
        case kind(Ne, kOnStack): --top; top[0] = top[0] != top[1] ? 1 : 0; break;
        case kind(Ne, kNumber): top[0] = top[0] != op->number ? 1 : 0; break;
        case kind(Ne, kLocal): if (!local(op, b)) goto fail; top[0] = top[0] != b ? 1 : 0; break;
        // The operand is cut to a signed 32-bit integer, and remainder.of takes its remainder by
        // the constant divisor. Example: 10.7 % 3 reads 10 and gives 1.
        case kModConstant: {
            const int32_t l = scriptToInt32(top[0]);
            top[0] = double(op->remainder.of(l));
            break;
        }
        // scriptNumberOperator writes the result into its first argument and returns false where
        // the operator would give a message, so the ordinary way reruns the statement and the
        // message comes from there.
        case kind(Other, kOnStack):
            --top;
            if (!scriptNumberOperator(op->code, top[0], top[1], context)) goto fail;
            break;
        case kind(Other, kNumber):
            if (!scriptNumberOperator(op->code, top[0], op->number, context)) goto fail;
            break;
        case kind(Other, kLocal):
            if (!local(op, b) || !scriptNumberOperator(op->code, top[0], b, context)) goto fail;
            break;
        // Pops the value into the variable and replaces whatever the slot held, text or object
        // included.
        case kStore:
            frame[op->slot].setNumber(*top--);
            break;
        // op->number is +1 or -1, set by flattenStatement; a slot that holds no number makes the
        // run fail.
        case kIncrement: {
            ScriptValue& slot = frame[op->slot];
            if (!slot.isNumber()) goto fail;
            slot.setNumber(slot.getNumber() + op->number);
            break;
        }
        // The loop's condition in one op. The left variable is in leftSlot, the right operand is
        // either the op's number or the local in slot, and the comparison's code is in compare.
        // Example: i < n with i = 5 and n = 5 leaves a = 0, so the loop ends.
        case kCompareExit: {
            const ScriptValue& left = frame[op->leftSlot];
            b = op->number;
            if (!left.isNumber() || (op->right == ScriptPureCode::kRightLocal && !local(op, b))) goto fail;
            double a = left.getNumber();
            // A comparison writes 1 or 0 into a, so its return value is not needed here.
            scriptNumberOperator(op->compare, a, b, context);
            if (a == 0) return kPureExit;
            break;
        }
        case kExitIfFalse: {
            const double condition = *top--;
            // Both 0 and NaN end the loop, since NaN fails condition == condition.
            // scriptConditionTrue rules the same way.
            if (!(condition != 0 && condition == condition)) return kPureExit;
            break;
        }
        case kStepCount:
            // One step of the call's budget per round; an exhausted budget stops the loop.
            if (!ScriptCall::step(context)) return kPureStopped;
            break;
        case kRestart:
            // The first operation, the step count, is done here: the loop goes
            // on after it.
            if (!ScriptCall::step(context)) return kPureStopped;
            // op is set to the first op, and the for loop's ++op then moves to ops[1], just past
            // the step count charged above.
            op = code.ops;
            break;
        case kTest:
            // A condition that is not pure is read the ordinary way, each round.
            if (!scriptConditionTrue(static_cast<ScriptObject*>(op->statement), context)) return kPureExit;
            break;
        case kStatement:
            // A body statement that is not a number statement runs the ordinary way; break ends
            // the loop, and return, or any code other than these four, leaves it.
            switch (op->statement->exec(context)) {
            case kScriptNormal: break;
            case kScriptBreak: return kPureExit;
            // Placed one before continueAt, so the ++op lands on the step's first op, or on the
            // restart when the loop has no step.
            case kScriptContinue: op = code.ops + code.continueAt - 1; break;
            case kScriptReturn: return kPureReturned;
            default: return kPureStopped;
            }
            // A statement may have stopped the call, through a script error or the budget, without
            // returning a stop code.
            if (ScriptCall::stopping()) return kPureStopped;
            break;
        case kEvaluate: {
            ScriptValue temp;
            // The step is evaluated only for its effect, and temp's value is dropped.
            static_cast<ScriptObject*>(op->statement)->eval(temp, context);
            break;
        }
        default:
            // An unknown kind makes the run fail, so the ordinary way runs that statement.
            goto fail;
        }
    }
    // A loop form ends with kRestart, which never falls out of the for loop; only expression forms
    // reach here, with their value in stack[1].
    x = stack[1];
    return kPureDone;
fail:
    failed = op;
    return kPureFailed;
}

// A leaf and one operator whose right operand is in the operation, the most
// common expression (x + 1, i < n), read without the stack.
bool runShort(const ScriptPureCode& code, ScriptCall* context, double& x) {
    const ScriptValue* frame = context ? context->getFrame() : nullptr;
    // The same frame check as runOps: a slot past the frame refuses the short form, and the
    // ordinary way handles it.
    if (code.frameNeeded > (frame ? context->getFrameSize() : 0)) return false;
    const ScriptPureCode::Op& leaf = code.ops[0];
    const ScriptPureCode::Op& op = code.ops[1];
    double a = leaf.number;
    double b = op.number;
    if (leaf.kind == kLeafLocal) {
        if (!frame[leaf.slot].isNumber()) return false;
        a = frame[leaf.slot].getNumber();
    }
    if (op.right == ScriptPureCode::kRightLocal) {
        if (!frame[op.slot].isNumber()) return false;
        b = frame[op.slot].getNumber();
    }
    if (op.kind == kModConstant) {
        x = double(op.remainder.of(scriptToInt32(a)));
        return true;
    }
    if (!scriptNumberOperator(op.code, a, b, context)) return false;
    x = a;
    return true;
}

// Runs a flattened expression; false when it cannot be read as a number (the
// ordinary way then reads it and reports what it must).
bool runPure(const ScriptPureCode& code, ScriptCall* context, double& x) {
    // finish sets shortForm only for a leaf plus one operator whose right operand is in the op.
    if (code.shortForm) return runShort(code, context, x);
    const ScriptPureCode::Op* failed;
    return runOps(code, context, x, failed) == kPureDone;
}

}  // namespace

namespace {

bool isPureExpression(const ScriptObject* expression) { return expression->getPureKind() != ScriptObject::kNotPure; }

// Only the six comparisons, which give 1 or 0, are fused into kCompareExit; the logical and/or are
// left out.
bool isComparison(int32_t code) {
    switch (code) {
    case kOpLt:
    case kOpLe:
    case kOpGt:
    case kOpGe:
    case kOpEq:
    case kOpNe: return true;
    default: return false;
    }
}

// Whether frame[op.slot] is read or written, which decides frameNeeded. An operator's slot counts
// only when its right operand is a local.
bool usesSlot(const ScriptPureCode::Op& op) {
    switch (op.code) {
    case ScriptPureCode::kPushLocal:
    case ScriptPureCode::kStoreLocal:
    case ScriptPureCode::kIncrementLocal:
    case ScriptPureCode::kPushLength: return true;
    case ScriptPureCode::kLoopCompareExit: return false;  // its slots are noted apart
    default: return ScriptPureCode::isOperator(op.code) && op.right == ScriptPureCode::kRightLocal;
    }
}

// Makes the runnable form of flattened operations.
void finish(ScriptPureCode& code, std::vector<ScriptPureCode::Op>& ops) {
    for (ScriptPureCode::Op& op : ops) {
        classify(op);
        // Example: ops using slots 0 and 3 need a frame of 4, so a frame of size 3 makes the whole
        // run fail before any op runs.
        if (usesSlot(op)) code.frameNeeded = std::max(code.frameNeeded, op.slot + 1);
        if (op.code == ScriptPureCode::kLoopCompareExit) {
            code.frameNeeded = std::max(code.frameNeeded, op.leftSlot + 1);
            if (op.right == ScriptPureCode::kRightLocal) code.frameNeeded = std::max(code.frameNeeded, op.slot + 1);
        }
    }
    // The ops are copied into a new array that the code keeps, and count records its length.
    code.ops = new ScriptPureCode::Op[ops.size()];
    std::copy(ops.begin(), ops.end(), code.ops);
    code.count = int32_t(ops.size());
    // Example: x + 1 flattens to PushLocal x and Add with number 1, so it is short. x + y*2 gives
    // four ops (PushLocal x, PushLocal y, Mul number 2, Add on stack), so it runs through runOps.
    code.shortForm = ops.size() == 2 && (ops[0].kind == kLeafNumber || ops[0].kind == kLeafLocal) &&
                     ScriptPureCode::isOperator(ops[1].code) && ops[1].right != ScriptPureCode::kRightOnStack;
}

// Appends a statement that only computes a number into a local variable;
// false for any other.
bool flattenStatement(ScriptStatement* statement, std::vector<ScriptPureCode::Op>& ops) {
    // An assignment counts only when its target is a local (a slot of 0 or more) and its value is
    // pure: the value's ops, then a store into that slot. An increment or decrement counts only on
    // a local. When it returns false nothing has been appended, so the caller can push a fallback
    // op in its place.
    if (auto* assign = dynamic_cast<ScriptAssignExpr*>(statement)) {
        if (assign->getLocalSlot() < 0 || !assign->getValue() || !isPureExpression(assign->getValue())) return false;
        flatten(assign->getValue(), ops);
        ops.push_back({ScriptPureCode::kStoreLocal, assign->getLocalSlot(), 0});
    } else if (auto* count = dynamic_cast<ScriptIncDecExpr*>(statement)) {
        if (!count->getLocal()) return false;
        ops.push_back({ScriptPureCode::kIncrementLocal, count->getLocal()->getSlot(), count->isIncrement() ? 1.0 : -1.0});
    } else {
        return false;
    }
    return true;
}

}  // namespace

const ScriptPureCode& ScriptBinaryExpr::makePureCode() {
    std::vector<ScriptPureCode::Op> ops;
    // The whole tree under this node is flattened; pureCode_ keeps the result, and the returned
    // reference is to it.
    flatten(this, ops);
    pureCode_ = new ScriptPureCode;
    finish(*pureCode_, ops);
    return *pureCode_;
}

// Lays out a loop as: a step count; the condition's ops (position 1); each body statement's ops
// (position 2 + its index); the step's ops (position 2 + n); and a restart. Example, for i < n
// with body s = s + i and step i++, where s + i is pure: LoopStep, CompareExit(Lt, i, n),
// PushLocal s, Add local i, StoreLocal s, IncrementLocal i, Restart. continueAt is 5.
ScriptLoopForm::ScriptLoopForm(ScriptObject* condition, ScriptArray* body, ScriptObject* step)
    : condition_(condition), body_(body), step_(step) {
    std::vector<ScriptPureCode::Op> ops;
    ops.push_back({ScriptPureCode::kLoopStep, 0, 0});
    // Each part that is no number statement runs the ordinary way.
    const auto add = [&ops](ScriptStatement* statement, int32_t position, int32_t code) {
        const size_t first = ops.size();
        if (!flattenStatement(statement, ops)) {
            ops.push_back({code, 0, 0});
            ops.back().statement = statement;
        }
        for (size_t i = first; i < ops.size(); ++i) ops[i].position = position;
    };
    if (condition && isPureExpression(condition)) {
        flatten(condition, ops);
        // Three ops means the step count, a pushed variable and one comparison whose right operand
        // is folded in, as in i < n or i <= 10.
        if (ops.size() == 3 && ops[1].code == ScriptPureCode::kPushLocal && isComparison(ops[2].code) &&
            ops[2].right != ScriptPureCode::kRightOnStack) {
            // A variable compared with a constant or a variable, the common
            // condition, and the exit in one operation.
            ScriptPureCode::Op exit = ops[2];
            exit.compare = exit.code;
            exit.code = ScriptPureCode::kLoopCompareExit;
            exit.leftSlot = ops[1].slot;
            // Keeps only the step count and puts the fused exit after it.
            ops.resize(1);
            ops.push_back(exit);
        } else {
            ops.push_back({ScriptPureCode::kLoopExit, 0, 0});
        }
        // Every condition op carries position 1; index 0 is the step count.
        for (size_t i = 1; i < ops.size(); ++i) ops[i].position = 1;
    } else if (condition) {
        ops.push_back({ScriptPureCode::kLoopTest, 0, 0});
        ops.back().statement = condition;
        ops.back().position = 1;
    }
    // A null body entry is skipped, but positions still count it, so position 2 + i always names
    // body entry i.
    const int32_t n = body ? body->getCount() : 0;
    for (int32_t i = 0; i < n; ++i)
        if (auto* statement = static_cast<ScriptStatement*>(body->peek(i)))
            add(statement, 2 + i, ScriptPureCode::kLoopStatement);
    // Taken before the step is added, so continue runs the step and then restarts.
    const auto continueAt = int32_t(ops.size());
    if (step) add(step, 2 + n, ScriptPureCode::kLoopEvaluate);
    ops.push_back({ScriptPureCode::kLoopRestart, 0, 0});
    finish(code_, ops);
    // Set after finish, which leaves continueAt untouched.
    code_.continueAt = continueAt;
}

ScriptLoopForm::~ScriptLoopForm() = default;

ScriptLoopForm::Result ScriptLoopForm::run(ScriptCall* context, int32_t& position) const {
    // The number loop is made at the first run and kept; numbersMade_ also remembers a make that
    // returned null, so make is not tried again.
    if (!numbersMade_) {
        numbers_ = ScriptNumberLoop::make(condition_, body_, step_);
        numbersMade_ = true;
    }
    // kNotRun (also the answer without a number loop) falls through to the flattened form below.
    switch (numbers_ ? numbers_->run(context, position) : ScriptNumberLoop::kNotRun) {
    case ScriptNumberLoop::kNotRun: break;
    case ScriptNumberLoop::kEnded: return kEnded;
    case ScriptNumberLoop::kStopped: return kStopped;
    case ScriptNumberLoop::kLeft: return kLeft;
    }
    double x;
    const ScriptPureCode::Op* failed;
    switch (runOps(code_, context, x, failed)) {
    case kPureExit: return kEnded;
    case kPureStopped: return kStopped;
    case kPureReturned: return kReturned;
    default:
        // position tells the caller where to go on the ordinary way. Example: a body statement at
        // index 1 whose variable holds text gives position 3.
        position = failed->position;
        return kLeft;
    }
}

bool scriptPureNumber(const ScriptObject* expression, ScriptCall* context, double& x) {
    // Gives the number without building a ScriptValue; false tells the caller to evaluate the node
    // the ordinary way.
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
    case ScriptObject::kPureLength:
        return engineStringLength(slotOf(context, static_cast<const ScriptMemberExpr*>(expression)->getLengthSlot()), x);
    case ScriptObject::kPureOperator:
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
    // Any expression not pure, or pure but refused (a variable holding text, for example), is
    // evaluated and judged by isTrue.
    ScriptValue value;
    expression->eval(value, context);
    return value.isTrue();
}

void ScriptLocalVar::eval(ScriptValue& out, ScriptCall* context) {
    // A slot outside the frame reads as 0.
    if (ScriptValue* value = slotOf(context, slot_)) out.assign(*value);
    else out.setZero();
}

void ScriptLocalVar::assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) {
    if (ScriptValue* target = slotOf(context, slot_)) {
        // Assigning a slot to itself is skipped. Without a slot only out receives the value.
        if (target != &value) target->assign(value);
    }
    if (&out != &value) out.assign(value);
}

// temp keeps the held object alive for the caller. A variable holding no object answers with
// itself, and callers test for that: the method call, and locate with its object == object_.
ScriptObject* ScriptLocalVar::evalObject(ScriptCall* context, ScriptValue& temp) {
    if (ScriptValue* value = slotOf(context, slot_)) {
        temp.assign(*value);
        if (ScriptObject* object = temp.getObject()) return object;
    }
    return this;
}

// value receives the variable's value; the target is the object it holds, or the variable itself
// when it holds none.
ScriptObject* ScriptLocalVar::evalTarget(ScriptValue& value, ScriptCall* context, ScriptValue&) {
    eval(value, context);
    if (ScriptObject* object = value.getObject()) return object;
    return this;
}

ScriptMemberExpr::ScriptMemberExpr(ScriptObject* object, const char* name) : object_(adopt(object)), name_(name) {
    // A local's length becomes a pure leaf read straight from the variable's slot.
    if (auto* local = dynamic_cast<ScriptLocalVar*>(object_); local && name_ == scriptAtoms().length) {
        lengthSlot_ = local->getSlot();
        pureKind_ = kPureLength;
    }
    if (object_) return;
    // Only a member without an object, such as Math.PI, is looked up among the Math constants. An
    // unknown name warns at compile time, and eval then clears out.
    for (size_t i = 0; i < std::size(kMathConstants); ++i)
        if (std::strcmp(name, kMathConstants[i].name) == 0) mathIndex_ = int32_t(i);
    if (mathIndex_ < 0) ReportWarning(ScriptProgram::compileSink(), "script error: %s no such member", name);
}

namespace {
// A text read as a value (a literal, or a variable holding one) has the members
// and methods of a string: temp then holds a new string object with its text.
ScriptObject* stringObjectOf(ScriptValue& temp) {
    // The text is read before temp is overwritten, and temp's reference then keeps the new string
    // alive.
    YvString text;
    temp.toString(text);
    temp.setObject(ScriptFieldObject::newString(text.getString()));
    return temp.getObject();
}
}  // namespace

ScriptReference* ScriptMemberExpr::locate(ScriptCall* context, ScriptValue& temp, bool reading) {
    // Each look-up costs one step; an exhausted budget gives null.
    if (!ScriptCall::charge(1, context)) return nullptr;
    ScriptObject* object = object_->evalObject(context, temp);
    // A text in a variable or literal gets string members (length, for example) by being wrapped
    // in a string object, but only when reading.
    if (reading && temp.isString() && (!object || object == object_)) object = stringObjectOf(temp);
    if (!object && !ScriptCall::stopping())
        ReportWarning(theReporter, "script error: Can't get object for member %s in %s", name_.getString(), fn(context));
    return asReference(object);
}

void ScriptMemberExpr::eval(ScriptValue& out, ScriptCall* context) {
    if (!object_) {
        if (mathIndex_ >= 0) out.setNumber(kMathConstants[mathIndex_].value);
        else out.clear();
        return;
    }
    // The length of a string the engine made, which its variable holds: what
    // the string's own member gives, without the look-up.
    double length;
    // Any other value in the slot, or a string the engine did not make, falls through to the
    // ordinary look-up.
    if (lengthSlot_ >= 0 && engineStringLength(slotOf(context, lengthSlot_), length)) {
        out.setNumber(length);
        return;
    }
    ScriptValue temp;
    ScriptReference* object = locate(context, temp, true);
    if (!object) {
        out.setZero();
        return;
    }
    Hold hold(object);
    object->getMember(out, name_, context);
}

void ScriptMemberExpr::assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) {
    ScriptValue temp;
    // Without an object expression, Math.PI = 1 for example, the assignment gives 0 and changes
    // nothing.
    ScriptReference* object = object_ ? locate(context, temp) : nullptr;
    if (!object) {
        out.setZero();
        return;
    }
    Hold hold(object);
    ScriptValue result;
    // setMember's own result is dropped: the assignment's value is the value assigned.
    object->setMember(result, name_, value, context);
    if (&out != &value) out.assign(value);
}

ScriptObject* ScriptMemberExpr::evalObject(ScriptCall* context, ScriptValue& temp) {
    ScriptReference* object = object_ ? locate(context, temp) : nullptr;
    // Null when the object cannot be found or the member has no object.
    return object ? object->getMemberObject(name_, context) : nullptr;
}

ScriptObject* ScriptMemberExpr::evalTarget(ScriptValue& value, ScriptCall* context, ScriptValue& temp) {
    if (!object_) {
        // A Math constant has no target, so null is returned with its value.
        eval(value, context);
        return nullptr;
    }
    ScriptReference* object = locate(context, temp, true);
    if (!object) {
        value.setZero();
        return nullptr;
    }
    Hold hold(object);
    object->getMember(value, name_, context);
    ScriptObject* target = object->getMemberObject(name_, context);
    // A new member object lives in temp once the object is let go.
    if (target && target != object && target->getRefCount() == 0) temp.setObject(target);
    return target;
}

ScriptReference* ScriptElementExpr::locate(ScriptCall* context, ScriptValue& temp, int32_t& index) {
    if (!ScriptCall::charge(1, context)) return nullptr;
    ScriptValue indexValue;
    // The index is evaluated before the array, so side effects happen in that order.
    index_->eval(indexValue, context);
    index = scriptIndexOf(indexValue);
    ScriptObject* object = array_->evalObject(context, temp);
    // An array expression that answers no object is evaluated as a value, and its object, if any,
    // is taken from that.
    if (!object) {
        array_->eval(temp, context);
        object = temp.getObject();
    }
    if (!object && !ScriptCall::stopping()) ReportWarning(theReporter, "Bad array variable");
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
    // Unlike a member assignment, this gives setElement's result, not the value assigned.
    out.assign(result);
}

ScriptObject* ScriptElementExpr::evalObject(ScriptCall* context, ScriptValue& temp) {
    // No warning and no fallback to evaluating the array: a missing object simply gives null.
    if (!array_ || !index_ || !ScriptCall::charge(1, context)) return nullptr;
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

ScriptObject* ScriptElementExpr::evalTarget(ScriptValue& value, ScriptCall* context, ScriptValue& temp) {
    int32_t index = 0;
    ScriptReference* object = array_ && index_ ? locate(context, temp, index) : nullptr;
    if (!object) {
        value.setZero();
        return nullptr;
    }
    Hold hold(object);
    object->getElement(value, index, context);
    ScriptObject* element = object->getElementObject(index, context);
    // A new element object lives in temp (it holds its list) once the array
    // is let go.
    if (element && element != object && element->getRefCount() == 0) temp.setObject(element);
    return element;
}

// A local target records its slot, so the value can be stored straight into the frame. A sum
// assigned to a local learns that slot too, for reuseString. When the sum is the variable plus
// something, as in s = s + "x", setAssignedSlot lets appendInPlace grow the string that both the
// variable and the sum hold.
ScriptAssignExpr::ScriptAssignExpr(ScriptReference* target, ScriptObject* value)
    : target_(adopt(target)), value_(adopt(value)) {
    auto* local = dynamic_cast<ScriptLocalVar*>(target_);
    if (local) localSlot_ = local->getSlot();
    auto* sum = dynamic_cast<ScriptArithExpr*>(value_);
    if (local && sum) sum->setTargetSlot(local->getSlot());
    if (!local || !sum || sum->getOperator() != kOpAdd) return;
    auto* left = dynamic_cast<ScriptLocalVar*>(sum->getLeft());
    if (left && left->getSlot() == local->getSlot()) sum->setAssignedSlot(local->getSlot());
}

template <bool keepOut>
inline void ScriptAssignExpr::assignLocal(ScriptValue& out, ScriptCall* context) {
    // A number without building values, anything else stored as the
    // variable's assign stores it.
    double x;
    // Example x = i * 2 with i = 3: the pure path stores 6 into x's slot without building any
    // value. keepOut is true for eval, which must give the value, and false for exec, which lets
    // the slot take it over.
    ScriptValue* slot = slotOf(context, localSlot_);
    if (slot && value_->getPureKind() != kNotPure && scriptPureNumber(value_, context, x)) {
        slot->setNumber(x);
        if constexpr (keepOut) out.setNumber(x);
        return;
    }
    value_->eval(out, context);
    // The value's evaluation may have ended the frame's call: look again.
    if ((slot = slotOf(context, localSlot_)) == nullptr) return;
    // take moves the value into the slot, since exec no longer needs it.
    if constexpr (keepOut) slot->assign(out);
    else slot->take(out);
}

void ScriptAssignExpr::eval(ScriptValue& out, ScriptCall* context) {
    if (!target_ || !value_) {
        out.setZero();
        return;
    }
    if (localSlot_ >= 0) {
        assignLocal<true>(out, context);
        return;
    }
    // Any other target stores through its own assign, and out becomes what that assign gives.
    value_->eval(out, context);
    ScriptValue result;
    target_->assign(result, out, context);
    out.assign(result);
}

int ScriptAssignExpr::exec(ScriptCall* context) {
    // Without a target or value the assignment only gives 0.
    if (!target_ || !value_) return kScriptNormal;
    ScriptValue value;
    if (localSlot_ >= 0) {
        assignLocal<false>(value, context);
        return kScriptNormal;
    }
    value_->eval(value, context);
    ScriptValue result;
    target_->assign(result, value, context);
    return kScriptNormal;
}

// Example: 7 % 3 gives 1 and -7 % 3 gives -1, since the sign follows the left operand. Bit results
// are unsigned: -1 | 0 gives 4294967295. Shift counts use their low 5 bits: 1 << 33 shifts by 1,
// giving 2. Returns false for an operator it does not know, and the caller reports it.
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
        // The unsigned shift fills with zeros: -8 >> 1 gives 2147483644.
        result = double(ul >> (ur & 31u));
        return true;
    case kOpUshr: {
        // With a count of 1 or more the top bit is cleared before shifting: -8 >>> 1 gives
        // 1073741820; with 0, -8 >>> 0 stays -8.
        int32_t value = r >= 1 ? int32_t(ul & 0x7fffffffu) : l;
        result = double(value >> (ur & 31u));
        return true;
    }
    default:
        return false;
    }
}

// The text of a chain of sums while it is built: a short one stays on the
// stack.
class ScriptTextSum {
public:
    ScriptTextSum() = default;
    ScriptTextSum(const ScriptTextSum&) = delete;
    ScriptTextSum& operator=(const ScriptTextSum&) = delete;
    ~ScriptTextSum() {
        if (text_ != local_) std::free(text_);
    }

    int64_t size() const { return size_; }
    // The text, terminated.
    const char* c_str() {
        text_[size_] = '\0';
        return text_;
    }
    // Keeps the block, so the text can be refilled without allocating.
    void clear() { size_ = 0; }
    // Appends the text of value. A sum longer than a script string is refused
    // as a script error that stops the call: false then.
    bool add(const ScriptValue& value, ScriptCall* context) {
        switch (value.getTag()) {
        case kScriptText: {
            const char* text = value.getText() ? value.getText() : "";
            return add(text, int64_t(std::strlen(text)), context);
        }
        // The number's text is copied before its buffer leaves scope.
        case kScriptNumber: {
            char number[kScriptNumberTextSize];
            int32_t length = 0;
            const char* text = scriptNumberText(value.getNumber(), number, length);
            return add(text, length, context);
        }
        default: {
            char number[kScriptNumberTextSize];
            std::optional<YvString> scratch;
            const TextPiece piece = pieceOf(value, number, scratch);
            return add(piece.text, piece.length, context);
        }
        }
    }

    // Appends length bytes of text.
    bool add(const char* text, int64_t length, ScriptCall* context) {
        // Growth example: 60 bytes held and 10 added give 70, which is at least 64, so the new
        // block is max(71, 128) = 128 bytes. A total equal to the capacity grows too, for the
        // terminator.
        const int64_t total = size_ + length;
        if (total > ScriptCall::kMaxStringLength) {
            ReportWarning(theReporter, "script error: string too long in %s", fn(context));
            ScriptCall::stop();
            return false;
        }
        // Room for the text and its terminator; a block grows by doubling.
        if (total >= capacity_) {
            const int64_t capacity = std::max(total + 1, 2 * capacity_);
            auto* block = static_cast<char*>(std::malloc(size_t(capacity)));
            if (!block) {
                ReportWarning(theReporter, "script error: string too long in %s", fn(context));
                ScriptCall::stop();
                return false;
            }
            std::memcpy(block, text_, size_t(size_));
            if (text_ != local_) std::free(text_);
            text_ = block;
            capacity_ = capacity;
        }
        std::memcpy(text_ + size_, text, size_t(length));
        size_ = total;
        return true;
    }

private:

    char* text_ = local_;
    int64_t size_ = 0;
    int64_t capacity_ = sizeof(local_);
    // The first 64 bytes of a sum; text_ points here until a larger block is needed.
    char local_[64];
};

ScriptArithExpr::ScriptArithExpr(ScriptObject* left, ScriptObject* right, int32_t op)
    : ScriptBinaryExpr(left, right, op) {
    markPureOperator();
    // A + whose left operand is also a + arithmetic node is a chain, so eval can build the whole
    // text once in a ScriptTextSum.
    auto* leftSum = op == kOpAdd ? dynamic_cast<ScriptArithExpr*>(left_) : nullptr;
    if (leftSum && leftSum->op_ == kOpAdd) leftSum_ = leftSum;
    if (op != kOpAdd) return;
    // Reading the left operand where it is kept is safe when the right one
    // cannot change it.
    const auto kindOf = [](ScriptObject* operand) {
        // Operand kinds tell operandValue whether a value can be read where it is kept. Example:
        // in i + f(), f may change i, so i is evaluated into a temporary before f runs.
        if (dynamic_cast<ScriptConstant*>(operand)) return kConstantOperand;
        return dynamic_cast<ScriptLocalVar*>(operand) ? kLocalOperand : kOtherOperand;
    };
    rightKind_ = kindOf(right_);
    leftKind_ = kindOf(left_);
    if (leftKind_ == kLocalOperand && rightKind_ == kOtherOperand) leftKind_ = kOtherOperand;
}

inline void ScriptArithExpr::combine(const ScriptValue& left, const ScriptValue& right, ScriptValue& out,
                              ScriptCall* context) {
    // Numbers: + - * and a safe remainder inline. Division, the bit operators and a remainder by 0
    // or INT32_MIN % -1 go through apply, which warns and gives 0 for those two remainders.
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
    // Other values are texts only under +. A string the sum may grow is extended in place;
    // otherwise both texts go into one new string. Any other operator on a non-number warns.
    if (op_ == kOpAdd) {
        if (appendInPlace(left, right, out, context)) return;
        char leftNumber[kScriptNumberTextSize];
        char rightNumber[kScriptNumberTextSize];
        std::optional<YvString> leftScratch;
        std::optional<YvString> rightScratch;
        const TextPiece head = pieceOf(left, leftNumber, leftScratch);
        const TextPiece tail = pieceOf(right, rightNumber, rightScratch);
        // A string doubled in a loop would reach the memory's end in a few dozen
        // steps: the sum is refused as a script error well before that.
        const int64_t length = int64_t(head.length) + tail.length;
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
        out.setObject(ScriptFieldObject::newString(head.text, head.length, tail.text, tail.length));
        return;
    }
    ReportWarning(theReporter, "Bad numeric operation for this type in %s", fn(context));
}

namespace {
// The value of an operand that is a constant or a local variable, read where
// it is kept when it is a number or a borrowed text (which nothing holds);
// else evaluated into temp.
const ScriptValue& operandValue(ScriptObject* operand, uint8_t kind, ScriptValue& temp, ScriptCall* context) {
    // Only a number or text value is returned where it is kept. An object is always evaluated into
    // temp, so temp holds a reference while it is used.
    if (kind != ScriptArithExpr::kOtherOperand) {
        const ScriptValue* value = kind == ScriptArithExpr::kConstantOperand
                                       ? &static_cast<ScriptConstant*>(operand)->getValue()
                                       : slotOf(context, static_cast<ScriptLocalVar*>(operand)->getSlot());
        if (value && value->getTag() <= kScriptText) return *value;
    }
    operand->eval(temp, context);
    return temp;
}
}  // namespace

void ScriptArithExpr::eval(ScriptValue& out, ScriptCall* context) {
    // Example "a" + 1 + "b": the inner sum writes a1 into the buffer, the outer adds b, and a
    // single string a1b is made at the end, with no string made for a1.
    if (leftSum_) {
        ScriptTextSum sum;
        // false means out already holds the finished value: a number, a combined result, or a
        // cleared value after a refusal.
        if (!evalInto(sum, out, context)) return;
        // Copying the texts costs steps by their length.
        if (!ScriptCall::charge(sum.size() / 64, context)) {
            out.clear();
            return;
        }
        // The string the variable given the sum alone holds takes the text
        // (which is the sum's own copy) instead of a new string.
        const ScriptValue* target = targetSlot_ >= 0 ? slotOf(context, targetSlot_) : nullptr;
        // A string that only the target variable holds can take the new text in place; otherwise a
        // new string is made.
        ScriptFieldObject* string = target ? ScriptFieldObject::reuseString(*target, sum.c_str()) : nullptr;
        out.setObject(string ? string : ScriptFieldObject::newString(sum.c_str()));
        return;
    }
    if (!left_ || !right_) {
        out.setZero();
        return;
    }
    if (evalPure(out, context)) return;
    ScriptValue leftTemp;
    ScriptValue rightTemp;
    // The left operand is read before the right is evaluated.
    const ScriptValue& left = operandValue(left_, leftKind_, leftTemp, context);
    combine(left, operandValue(right_, rightKind_, rightTemp, context), out, context);
}

// Returns true when sum holds this node's text, and false when out holds the finished value
// instead. The inner node writes its value into the caller's leftTemp, so a chain that stops
// partway is finished here through combine.
bool ScriptArithExpr::evalInto(ScriptTextSum& sum, ScriptValue& out, ScriptCall* context) {
    if (!left_ || !right_) {
        out.setZero();
        return false;
    }
    // A pure chain gives its number in out.
    if (evalPure(out, context)) return false;
    // Adds an operand's value to the sum; a text constant's length is known.
    const auto add = [&sum, context](const ScriptValue& value, ScriptObject* operand, uint8_t kind) {
        if (kind == kConstantOperand && value.getTag() == kScriptText && value.getText())
            return sum.add(value.getText(), static_cast<ScriptConstant*>(operand)->getTextLength(), context);
        return sum.add(value, context);
    };
    ScriptValue leftTemp;
    ScriptValue rightTemp;
    if (leftSum_ && leftSum_->evalInto(sum, leftTemp, context)) {
        // The text so far is the left operand's; the right one's follows.
        if (add(operandValue(right_, rightKind_, rightTemp, context), right_, rightKind_)) return true;
        out.clear();
        return false;
    }
    // When the left chain stopped, leftTemp holds its value.
    const ScriptValue& left = leftSum_ ? leftTemp : operandValue(left_, leftKind_, leftTemp, context);
    const ScriptValue& right = operandValue(right_, rightKind_, rightTemp, context);
    // A string object on the left may take the right text in place.
    if (op_ != kOpAdd || (left.isNumber() && right.isNumber()) || left.isObject()) {
        combine(left, right, out, context);
        return false;
    }
    // A stopped left chain may have left partial text in the sum.
    sum.clear();
    if (add(left, left_, leftKind_) && add(right, right_, rightKind_)) return true;
    out.clear();
    return false;
}

// Grows a string in place only when no field owns it, it is writable, it holds an SFString, and
// the left value is its only holder besides the variable this sum is assigned to. Example s = s +
// "x": s and the left value hold the string, 2 holders, so "x" is appended and out is the same
// object. Returns true once it has handled the sum, error included, and false for a new string.
bool ScriptArithExpr::appendInPlace(const ScriptValue& left, const ScriptValue& right, ScriptValue& out,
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
    char number[kScriptNumberTextSize];
    std::optional<YvString> converted;
    const TextPiece piece = pieceOf(right, number, converted);
    const char* more = piece.text;
    // The same bound as a sum into a new string.
    const int64_t added = piece.length;
    if (int64_t(text.getLength()) + added > ScriptCall::kMaxStringLength) {
        ReportWarning(theReporter, "script error: string too long in %s", fn(context));
        ScriptCall::stop();
        out.clear();
        return true;
    }
    // Charges the added bytes to the call's memory; a refusal clears out.
    if (!ScriptCall::chargeMemory(added, context)) {
        out.clear();
        return true;
    }
    text += more;
    // The string's length changed under it, so its tallies are renewed.
    string->retallyString();
    out.setObject(object);
    return true;
}

void ScriptCompareExpr::eval(ScriptValue& out, ScriptCall* context) {
    if (!left_) {
        out.setZero();
        return;
    }
    // Pure comparisons give 1 or 0 without building values.
    if (evalPure(out, context)) return;
    ScriptValue left;
    left_->eval(left, context);
    out.setZero();
    // && and || short-circuit: a false left gives 0, a true left gives 1, and the right side is
    // not evaluated.
    if (op_ == kOpAnd && !left.isTrue()) return;
    if (op_ == kOpOr && left.isTrue()) {
        out.setNumber(1);
        return;
    }
    if (!right_) return;
    ScriptValue right;
    right_->eval(right, context);
    // == on two node values compares identity: the same node gives 1, and different nodes give 0
    // even when their fields match.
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
    // Any pair that is not two numbers is compared as text: "10" < "9" gives 1, since '1' comes
    // before '9'.
    order = std::strcmp(textOf(left).getString(), textOf(right).getString());
    out.setNumber(scriptCompareResult(op_, order) ? 1 : 0);
}

// Turns a three-way order (below, at or above 0) into the operator's answer; && and || and any
// other code give false.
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
        // 0 and NaN give 1; any other number gives 0.
        out.setNumber(x == 0 || std::isnan(x) ? 1 : 0);
    } else if (value.getTag() == kScriptText) {
        // A null or empty text gives 1; any other value, an object for example, warns and gives 0.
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
    // Example ~5 gives -6 through the 32-bit integer; any other operator negates.
    if (op_ == kOpBitNot) out.setNumber(double(~scriptToInt32(value.getNumber())));
    else out.setNumber(-value.getNumber());
}

ScriptIncDecExpr::ScriptIncDecExpr(ScriptObject* operand, bool increment, bool prefix)
    : operand_(adopt(operand)), local_(dynamic_cast<ScriptLocalVar*>(operand_)), increment_(increment),
      prefix_(prefix) {}

// Example i = 3: i++ gives 3 and ++i gives 4, and both leave 4 in i.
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
    // The operand runs once for its value and its target together: nested
    // increments cost one run of the innermost operand each. Each increment is
    // a step of the call's budget.
    if (!ScriptCall::charge(1, context)) {
        out.setZero();
        return;
    }
    ScriptValue before, temp;
    ScriptObject* target = operand_->evalTarget(before, context, temp);
    if (ScriptCall::stopping()) {
        out.setZero();
        return;
    }
    ScriptValue after(before);
    // A value that is not a number warns and is written back unchanged.
    if (after.isNumber()) after.setNumber(after.getNumber() + (increment_ ? 1.0 : -1.0));
    else ReportWarning(theReporter, "Need numeric expression for increment operator in %s", fn(context));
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
    // The condition's value is overwritten by the branch taken; a missing branch gives 0.
    condition_->eval(out, context);
    ScriptObject* branch = out.isTrue() ? then_ : else_;
    if (branch) branch->eval(out, context);
    else out.setZero();
}

void ScriptCommaExpr::eval(ScriptValue& out, ScriptCall* context) {
    // The left part runs only for its effect; without a right part the result is 0.
    if (left_) left_->eval(out, context);
    if (right_) right_->eval(out, context);
    else out.setZero();
}

namespace {
// Math functions by index; the two-argument ones match only with two arguments.
struct MathFunction {
    // A function's index in the table is its case in evalMath, so the two must stay in the same
    // order.
    const char* name;
    int32_t arguments;  // 2, or 0 for any count
};
const MathFunction kMathFunctions[] = {
    {"abs", 0},  {"acos", 0}, {"asin", 0},  {"atan", 0},  {"ceil", 0},   {"cos", 0},
    {"exp", 0},  {"floor", 0}, {"log", 0},  {"max", 2},   {"min", 2},    {"pow", 2},
    {"random", 0}, {"round", 0}, {"sin", 0}, {"sqrt", 0}, {"tan", 0},    {"atan2", 2},
    {"randomGaussian", 0}, {"cosh", 0}, {"sinh", 0}, {"tanh", 0}, {"noise", 0},
};
// Past the table's 23 entries, so no entry has this index.
constexpr int32_t kMathUnknown = 25;

// Shared by every call: the second value of each generated pair, returned by the next call.
bool gGaussianCached = false;
double gGaussianCache = 0;

// Maps scriptRandom's range, 0 to kScriptRandomMax, onto -1 to 1.
double uniformDraw() { return 2.0 * scriptRandom() / double(kScriptRandomMax) - 1.0; }

// A Math argument as a double; a value that is not a number reads as 0.
double mathArgument(ScriptObject* argument, ScriptCall* context) {
    if (!argument) return 0;
    ScriptValue value;
    argument->eval(value, context);
    return value.isNumber() ? value.getNumber() : 0;
}
}  // namespace

// Draws points in the square until one falls inside the unit circle, excluding its centre. Both
// coordinates are then scaled by f, the second is cached, and the first is returned. Example s =
// 0.25: f = sqrt(2 * 1.386 / 0.25), which is about 3.33.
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

// Drops the cached second value, so the next call draws a fresh pair.
void scriptForgetGaussian() { gGaussianCached = false; }

ScriptMethodCall::ScriptMethodCall(ScriptObject* object, const char* name, ScriptArray* arguments)
    : object_(adopt(object)), name_(name) {
    scriptAdoptArguments(arguments_, arguments);
    noteDepth(arguments_);
    // Only a call without an object, such as Math.sqrt(x), is matched against the Math table.
    if (object_) return;
    const int32_t n = arguments_.getCount();
    mathIndex_ = kMathUnknown;
    for (size_t i = 0; i < std::size(kMathFunctions); ++i) {
        const MathFunction& f = kMathFunctions[i];
        // A two-argument function matches only with exactly two arguments: max with one argument
        // stays unknown and warns.
        if (std::strcmp(f.name, name) == 0 && (f.arguments == 0 || f.arguments == n)) mathIndex_ = int32_t(i);
    }
    if (mathIndex_ == kMathUnknown)
        ReportWarning(ScriptProgram::compileSink(), "script error: Unknown function Math.%s with %d arguments", name, n);
}

void ScriptMethodCall::evalMath(ScriptValue& out, ScriptCall* context) {
    out.clear();
    // The first argument runs for every Math call, an unknown one included.
    const int32_t n = arguments_.getCount();
    // Arguments that are not numbers read as 0; arguments past the second are never evaluated.
    const double x = n > 0 ? mathArgument(static_cast<ScriptObject*>(arguments_.peek(0)), context) : 0;
    if (mathIndex_ == kMathUnknown) return;
    const bool pair = kMathFunctions[mathIndex_].arguments == 2;
    // The second argument is evaluated only for a two-argument function.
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
    // Between 0 and 1 inclusive; no argument is used.
    case 12: r = scriptRandom() / double(kScriptRandomMax); break;
    // Example: 2.5 gives 3 and 2.4 gives 2.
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
    // An index outside the cases leaves out cleared.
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
    if (temp.isString()) object = stringObjectOf(temp);
    if (object) {
        Hold hold(object);
        asReference(object)->callMethod(out, name_, arguments_, context);
        return;
    }
    // A value with no object still answers toString(): a variable holding 5 gives a new string of
    // its text.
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
// Maps a class name after new to the type id given to ScriptFieldObject::create; names with the
// same id make the same kind of object.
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
    // A failed create gives 0.
    ScriptFieldObject* object = ScriptFieldObject::create(typeId_, nullptr, false, nullptr);
    if (!object) {
        out.setZero();
        return;
    }
    ScriptValue hold;
    // hold owns a reference while construct runs, so the new object survives until out holds what
    // construct gives.
    hold.setObject(object);
    object->construct(out, context, arguments_);
}
