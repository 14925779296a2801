// The expression nodes the parser builds: constants, variables, member and
// element access, assignment and the operators. Each node holds one reference on
// each child it keeps; a missing child makes the node give 0. Operator codes are
// the scanner's token codes.
#pragma once

#include <memory>

#include "script/ScriptValue.h"

class ScriptNumberLoop;
class ScriptTextSum;

// Operator codes shared by the scanner, the parser and the nodes.
enum ScriptOperator : int32_t {
    kOpOr = 289,
    kOpAnd = 290,
    kOpBitOr = 291,
    kOpBitXor = 292,
    kOpBitAnd = 293,
    kOpEq = 294,
    kOpNe = 295,
    kOpLt = 296,
    kOpLe = 297,
    kOpGe = 298,
    kOpGt = 299,
    kOpShr = 300,
    kOpShl = 301,
    kOpUshr = 302,
    kOpAdd = 303,
    kOpSub = 304,
    kOpMul = 305,
    kOpDiv = 306,
    kOpMod = 307,
    kOpNot = 308,
    kOpBitNot = 310,
};

class ScriptConstant : public ScriptObject {
public:
    explicit ScriptConstant(double number) : value_(number) { pureKind_ = kPureConstant; }
    // Takes the text over (a malloc'd block); the constant frees it.
    explicit ScriptConstant(char* text);
    explicit ScriptConstant(const ScriptValue& value);
    ~ScriptConstant() override;
    void eval(ScriptValue& out, ScriptCall*) override { out.assign(value_); }
    // The number of a number constant.
    double getNumber() const { return value_.getNumber(); }
    const ScriptValue& getValue() const { return value_; }
    // The length of a text constant's text.
    int32_t getTextLength() const { return textLength_; }

private:
    char* text_ = nullptr;
    ScriptValue value_;
    int32_t textLength_ = 0;
};

class ScriptLocalVar : public ScriptReference {
public:
    explicit ScriptLocalVar(int32_t slot) : slot_(slot) { pureKind_ = kPureLocal; }
    void eval(ScriptValue& out, ScriptCall* context) override;
    void assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) override;
    // The object the variable holds, else the variable itself.
    ScriptObject* evalObject(ScriptCall* context, ScriptValue& temp) override;
    ScriptObject* evalTarget(ScriptValue& value, ScriptCall* context, ScriptValue& temp) override;
    int32_t getSlot() const { return slot_; }

    // The frame slot, or null outside a call or beyond the frame.
    ScriptValue* slot(ScriptCall* context) const { return frameSlot(context, slot_); }
    static ScriptValue* frameSlot(ScriptCall* context, int32_t slot);

private:
    int32_t slot_;
};

class ScriptMemberExpr : public ScriptReference {
public:
    // Without an object the name selects a Math constant.
    ScriptMemberExpr(ScriptObject* object, const char* name);
    ~ScriptMemberExpr() override { drop(object_); }
    void eval(ScriptValue& out, ScriptCall* context) override;
    void assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) override;
    ScriptObject* evalObject(ScriptCall* context, ScriptValue& temp) override;
    ScriptObject* evalTarget(ScriptValue& value, ScriptCall* context, ScriptValue& temp) override;
    // The variable's slot when the expression is the length of a local
    // variable, else -1.
    int32_t getLengthSlot() const { return lengthSlot_; }

private:
    // The object expression's object; null after the message, or when the
    // call has stopped. For a read, a text stands for a string holding it
    // (kept in temp), as for a method call. Each look-up is a step of the
    // call's budget: an expression that reads its operands more than once
    // (a compound assignment) cannot multiply its work unpaid.
    ScriptReference* locate(ScriptCall* context, ScriptValue& temp, bool reading = false);

    ScriptObject* object_;
    YvAtom name_;
    int32_t mathIndex_ = -1;  // -1 when the member is no Math constant
    int32_t lengthSlot_ = -1;  // the variable's slot for the length of a local, else -1
};

class ScriptElementExpr : public ScriptReference {
public:
    ScriptElementExpr(ScriptObject* array, ScriptObject* index) : array_(adopt(array)), index_(adopt(index)) {}
    ~ScriptElementExpr() override {
        drop(array_);
        drop(index_);
    }
    void eval(ScriptValue& out, ScriptCall* context) override;
    void assign(ScriptValue& out, const ScriptValue& value, ScriptCall* context) override;
    ScriptObject* evalObject(ScriptCall* context, ScriptValue& temp) override;
    ScriptObject* evalTarget(ScriptValue& value, ScriptCall* context, ScriptValue& temp) override;

private:
    // Evaluates the index, then finds the array's object (evaluating the array
    // a second time when its evalObject gives none); null after "Bad array
    // variable", or when the call has stopped. Each look-up is a step of the
    // call's budget, as for members.
    ScriptReference* locate(ScriptCall* context, ScriptValue& temp, int32_t& index);

    ScriptObject* array_;
    ScriptObject* index_;
};

class ScriptAssignExpr : public ScriptObject {
public:
    // The target is an assignable node (or null); value may be null. A local
    // variable given a sum whose left operand is that variable (t = t + e,
    // t += e) lets the sum append to the variable's string in place.
    ScriptAssignExpr(ScriptReference* target, ScriptObject* value);
    ~ScriptAssignExpr() override {
        drop(target_);
        drop(value_);
    }
    void eval(ScriptValue& out, ScriptCall* context) override;
    // As a statement, whose value nobody reads: a local variable takes the new
    // value over instead of a copy.
    int exec(ScriptCall* context) override;
    // The target's slot when it is a local variable, else -1.
    int32_t getLocalSlot() const { return localSlot_; }
    ScriptObject* getValue() const { return value_; }

private:
    // The assignment to a local variable; out gets the value, which the
    // variable copies or, when out is not kept, takes over.
    template <bool keepOut>
    void assignLocal(ScriptValue& out, ScriptCall* context);

    ScriptReference* target_;
    ScriptObject* value_;
    int32_t localSlot_ = -1;  // the target's slot when it is a local variable
};

// A remainder by a constant divisor, without a division: the divisor's
// magnitude and its reciprocal in 64 bits. Made for a whole constant of
// magnitude 2 to 2^31 - 1 only (set gives false for any other).
struct ScriptRemainder {
    uint32_t divisor = 0;
    uint64_t reciprocal = 0;

    bool set(double number) {
        const int32_t r = scriptToInt32(number);
        if (r == INT32_MIN || r == 0 || r == 1 || r == -1) return false;
        divisor = uint32_t(r < 0 ? -r : r);
        reciprocal = UINT64_MAX / divisor + 1;
        return true;
    }
    // The remainder of n, with the sign of n as the processor's remainder
    // gives it: the fraction of n / d in 64 bits times d gives the remainder
    // of the magnitude exactly for every 32-bit magnitude.
    int32_t of(int32_t n) const {
        const uint32_t magnitude = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
        const uint64_t fraction = reciprocal * magnitude;
        const auto r = uint32_t((static_cast<unsigned __int128>(fraction) * divisor) >> 64);
        return n < 0 ? -int32_t(r) : int32_t(r);
    }
};

// A pure expression flattened into operations on a stack of numbers, made the
// first time the expression is read as a number: the constants and variables
// in order, each operator after its operands.
struct ScriptPureCode {
    // Besides the operator codes: the leaves, and the parts of a flattened
    // loop (ScriptLoopForm).
    enum : int32_t {
        kPushNumber = 1,
        kPushLocal = 2,
        kStoreLocal = 3,      // the number on the stack into the variable of slot
        kIncrementLocal = 4,  // number added to the variable of slot
        kLoopExit = 5,        // leaves the loop when the number on the stack is false
        kLoopStep = 6,        // counts one step of the call's budget
        kLoopRestart = 7,     // back to the start: the step count, then the operation after it
        kLoopTest = 8,        // leaves the loop when statement, a condition, is false
        kLoopStatement = 9,   // runs statement the ordinary way
        kLoopEvaluate = 10,   // evaluates statement, an expression, the ordinary way
        kPushLength = 11,     // the length of the string the variable of slot holds
        // A loop's exit on a comparison of a variable (leftSlot) with its right
        // operand: leaves the loop when the comparison is false.
        kLoopCompareExit = 12,
    };
    // Operator codes follow the codes above.
    static bool isOperator(int32_t code) { return code > kLoopCompareExit; }
    // Where an operator finds its right operand: on the stack, or in the
    // operation itself when it is a constant or a variable (one operation
    // fewer).
    enum : int32_t { kRightOnStack = 0, kRightNumber = 1, kRightLocal = 2 };
    struct Op {
        int32_t code;
        int32_t slot;  // the variable's slot of kPushLocal and kRightLocal
        double number;  // the constant of kPushNumber and kRightNumber
        int32_t right = kRightOnStack;
        // What the interpreter of the form does: the operator and where its
        // right operand is, as one dense number (set when the form is made).
        int32_t kind = 0;
        // A remainder by a constant divisor.
        ScriptRemainder remainder{};
        // In a flattened loop, where the ordinary way takes over when this
        // operation cannot run (ScriptLoopForm::run), and the statement or
        // expression that kLoopTest, kLoopStatement and kLoopEvaluate run.
        int32_t position = 0;
        ScriptStatement* statement = nullptr;
        // The comparison of kLoopCompareExit and the slot of its left variable.
        int32_t compare = 0;
        int32_t leftSlot = 0;
    };
    Op* ops = nullptr;
    int32_t count = 0;
    int32_t frameNeeded = 0;  // one past the largest slot used
    int32_t continueAt = 0;   // a loop's first operation of its step
    bool shortForm = false;   // a leaf and an operator with its right operand
    ScriptPureCode() = default;
    ScriptPureCode(const ScriptPureCode&) = delete;
    ScriptPureCode& operator=(const ScriptPureCode&) = delete;
    ~ScriptPureCode() { delete[] ops; }
};

// A for loop flattened into one form: its statements that only compute
// numbers into local variables (assignments of pure expressions, ++ and --)
// and a pure condition run as operations on numbers, without building values
// or visiting the tree; its other statements, condition and step run the
// ordinary way from the form.
class ScriptLoopForm {
public:
    ScriptLoopForm(ScriptObject* condition, ScriptArray* body, ScriptObject* step);
    ~ScriptLoopForm();
    ScriptLoopForm(const ScriptLoopForm&) = delete;
    ScriptLoopForm& operator=(const ScriptLoopForm&) = delete;
    enum Result { kEnded, kStopped, kReturned, kLeft };
    // Runs iterations, each counting a step first, until the condition is
    // false or a statement breaks (kEnded), the call stops (kStopped), a
    // statement returns (kReturned), or a number statement finds a variable
    // without a number or an operator that would give a message (kLeft):
    // position then says where the ordinary way resumes the iteration, with
    // nothing of that statement done: 1 at the condition, 2 + i at body
    // statement i, 2 + the body's count at the step expression.
    Result run(ScriptCall* context, int32_t& position) const;

private:
    ScriptPureCode code_;
    // The loop on plain numbers when every part of it is a number statement;
    // it runs first when the variables it reads hold numbers. Made on the
    // first run, once calls are bound to their functions.
    ScriptObject* condition_;
    ScriptArray* body_;
    ScriptObject* step_;
    mutable std::unique_ptr<ScriptNumberLoop> numbers_;
    mutable bool numbersMade_ = false;
};

// Base of the nodes with a left and a right operand.
class ScriptBinaryExpr : public ScriptObject {
public:
    ScriptBinaryExpr(ScriptObject* left, ScriptObject* right, int32_t op)
        : left_(adopt(left)), right_(adopt(right)), op_(op) {}
    ~ScriptBinaryExpr() override {
        drop(left_);
        drop(right_);
        delete pureCode_;
    }
    ScriptObject* getLeftOperand() const { return left_; }
    ScriptObject* getRightOperand() const { return right_; }
    int32_t getOperatorCode() const { return op_; }
    // The flattened form of a pure node, made on first use.
    const ScriptPureCode& pureCode() { return pureCode_ ? *pureCode_ : makePureCode(); }

protected:
    // Pure nodes deeper than this are read the ordinary way: the flattened form
    // keeps its numbers on a stack of this size.
    static constexpr int32_t kMaxPureDepth = 32;
    // A pure node's number into out, without building values: false when the
    // node is not pure or a variable it reads holds no number.
    bool evalPure(ScriptValue& out, ScriptCall* context) const;
    const ScriptPureCode& makePureCode();
    // An operator on pure operands is pure, up to that depth.
    void markPureOperator() {
        if (isPure(left_) && isPure(right_) && getDepth() < kMaxPureDepth) pureKind_ = kPureOperator;
    }

    ScriptObject* left_;
    ScriptObject* right_;
    int32_t op_;
    ScriptPureCode* pureCode_ = nullptr;
};

class ScriptArithExpr : public ScriptBinaryExpr {
public:
    ScriptArithExpr(ScriptObject* left, ScriptObject* right, int32_t op);
    void eval(ScriptValue& out, ScriptCall* context) override;

    // The operator on two numbers; false for an unknown operator.
    static bool apply(int32_t op, double left, double right, double& result, ScriptCall* context);

    // The sum is assigned to the local variable of this frame slot, which is
    // also its left operand.
    void setAssignedSlot(int32_t slot) { assignedSlot_ = slot; }
    // The sum is assigned to the local variable of this frame slot.
    void setTargetSlot(int32_t slot) { targetSlot_ = slot; }
    ScriptObject* getLeft() const { return left_; }
    int32_t getOperator() const { return op_; }
    enum OperandKind : uint8_t { kOtherOperand, kConstantOperand, kLocalOperand };

private:
    // Evaluates the expression. A sum whose result is a text appends that text
    // to sum and returns true, without making a string object: the sums of a
    // chain such as "a" + i + "," build one text and make one string. Any
    // other result is left in out, with false (sum then holds nothing).
    bool evalInto(ScriptTextSum& sum, ScriptValue& out, ScriptCall* context);
    // The operator on two evaluated operands, into out.
    void combine(const ScriptValue& left, const ScriptValue& right, ScriptValue& out, ScriptCall* context);
    // Appends the right operand's text to the left operand's string object
    // when nothing else can see the change: the object is a free string held
    // only by the left value, or only by it and the variable the sum is about
    // to replace. False when it cannot.
    bool appendInPlace(const ScriptValue& left, const ScriptValue& right, ScriptValue& out, ScriptCall* context);

    int32_t assignedSlot_ = -1;
    int32_t targetSlot_ = -1;
    // The left operand when this and it are both sums, else null.
    ScriptArithExpr* leftSum_ = nullptr;
    // Operands of a sum that are constants or local variables are read where
    // they are kept (the left one only while the right one cannot change it).
    uint8_t leftKind_ = kOtherOperand;
    uint8_t rightKind_ = kOtherOperand;
};

class ScriptCompareExpr : public ScriptBinaryExpr {
public:
    ScriptCompareExpr(ScriptObject* left, ScriptObject* right, int32_t op) : ScriptBinaryExpr(left, right, op) {
        markPureOperator();
    }
    void eval(ScriptValue& out, ScriptCall* context) override;
};

// The number a pure expression (ScriptObject::getPureKind) gives in the
// context: true with x set when every variable it reads holds a number and
// every operator gives one without a message; false otherwise, and the caller
// then evaluates the expression the ordinary way, which repeats nothing that
// could be seen.
bool scriptPureNumber(const ScriptObject* expression, ScriptCall* context, double& x);

inline bool ScriptBinaryExpr::evalPure(ScriptValue& out, ScriptCall* context) const {
    double x;
    if (pureKind_ == kNotPure || !scriptPureNumber(this, context, x)) return false;
    out.setNumber(x);
    return true;
}
// Truth of an expression as a condition: the pure path when it can, else the
// expression's value.
bool scriptConditionTrue(ScriptObject* expression, ScriptCall* context);

class ScriptNotExpr : public ScriptObject {
public:
    explicit ScriptNotExpr(ScriptObject* operand) : operand_(adopt(operand)) {}
    ~ScriptNotExpr() override { drop(operand_); }
    void eval(ScriptValue& out, ScriptCall* context) override;

private:
    ScriptObject* operand_;
};

class ScriptUnaryExpr : public ScriptObject {
public:
    ScriptUnaryExpr(ScriptObject* operand, int32_t op) : operand_(adopt(operand)), op_(op) {}
    ~ScriptUnaryExpr() override { drop(operand_); }
    void eval(ScriptValue& out, ScriptCall* context) override;

private:
    ScriptObject* operand_;
    int32_t op_;
};

class ScriptIncDecExpr : public ScriptObject {
public:
    ScriptIncDecExpr(ScriptObject* operand, bool increment, bool prefix);
    ~ScriptIncDecExpr() override { drop(operand_); }
    void eval(ScriptValue& out, ScriptCall* context) override;
    // The operand when it is a local variable, else null.
    const ScriptLocalVar* getLocal() const { return local_; }
    bool isIncrement() const { return increment_; }

private:
    ScriptObject* operand_;
    ScriptLocalVar* local_;  // the operand when it is a local variable
    bool increment_;
    bool prefix_;
};

class ScriptConditionalExpr : public ScriptObject {
public:
    ScriptConditionalExpr(ScriptObject* condition, ScriptObject* thenExpr, ScriptObject* elseExpr)
        : condition_(adopt(condition)), then_(adopt(thenExpr)), else_(adopt(elseExpr)) {}
    ~ScriptConditionalExpr() override {
        drop(condition_);
        drop(then_);
        drop(else_);
    }
    void eval(ScriptValue& out, ScriptCall* context) override;

private:
    ScriptObject* condition_;
    ScriptObject* then_;
    ScriptObject* else_;
};

class ScriptCommaExpr : public ScriptBinaryExpr {
public:
    ScriptCommaExpr(ScriptObject* left, ScriptObject* right) : ScriptBinaryExpr(left, right, 0) {}
    void eval(ScriptValue& out, ScriptCall* context) override;
};

// A method call on an object or a text, or a Math function (no object).
class ScriptMethodCall : public ScriptObject {
public:
    // Takes a reference on each argument.
    ScriptMethodCall(ScriptObject* object, const char* name, ScriptArray* arguments);
    ~ScriptMethodCall() override;
    void eval(ScriptValue& out, ScriptCall* context) override;

private:
    // A Math function: the index the name and argument count select.
    void evalMath(ScriptValue& out, ScriptCall* context);

    ScriptObject* object_;
    YvAtom name_;
    int32_t mathIndex_ = -1;  // -1 with an object; 25 for an unknown Math function
    ScriptArray arguments_;
};

// new with a class name; the name selects a field type id when built.
class ScriptNewExpr : public ScriptObject {
public:
    ScriptNewExpr(const char* className, ScriptArray* arguments);
    ~ScriptNewExpr() override;
    void eval(ScriptValue& out, ScriptCall* context) override;
    int32_t getTypeId() const { return typeId_; }

private:
    int32_t typeId_;
    ScriptArray arguments_;
};

// The next number of Math.randomGaussian; every second call gives the cached
// second value of a pair. forget empties the cache.
double scriptRandomGaussian();
void scriptForgetGaussian();

// The comparison of two texts whose strcmp order is given, for ==, !=, <, <=,
// >=, >; false for any other operator.
bool scriptCompareResult(int32_t op, int order);
// Takes a reference on each expression of source (nulls kept) into target.
void scriptAdoptArguments(ScriptArray& target, ScriptArray* source);
// Releases each expression of a list (not the list).
void scriptReleaseArguments(ScriptArray& list);
