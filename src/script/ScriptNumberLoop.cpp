#include "script/ScriptNumberLoop.h"

#include <algorithm>
#include <bit>

#include "script/ScriptNumberOps.h"
#include "script/ScriptProgram.h"

namespace {

// The kinds of operation: an operator of two registers into a third, a
// remainder by a constant, a copy, the loop's exit on a register or on a
// comparison of two, and the end of an iteration.
//
// Every operation that computes a number leaves it in the accumulator as well
// as in its register: the run keeps the accumulator in a processor register,
// so that an operation on the result of the one before (the next operator of
// an expression) takes it from there, while a read of the register in memory
// would wait for the store before it. The ...Acc kinds read their left operand
// so. A count (++ or --) leaves the accumulator alone: the number a loop
// computes last before its counter is still there when the next iteration
// starts, for its first operation.
enum Kind : int32_t {
    kAdd,
    kSub,
    kMul,
    kDiv,
    kAddAcc,
    kSubAcc,
    kMulAcc,
    kDivAcc,
    kLt,
    kLe,
    kGt,
    kGe,
    kEq,
    kNe,
    kOther,  // any other operator, which may fail
    kModConstant,
    kModConstantAcc,
    kMove,
    kCount,  // a ++ or --, which leaves the accumulator alone
    kExitUnless,
    kExitUnlessLt,
    kExitUnlessLe,
    kExitUnlessGt,
    kExitUnlessGe,
    kExitUnlessEq,
    kExitUnlessNe,
    kCallStep,  // counts the step of a call; code is the variable's slot it is assigned to
    kNext,      // counts the next iteration's step and goes back to the start
    kKindCount
};

Kind kindOf(int32_t code) {
    switch (code) {
    case kOpAdd: return kAdd;
    case kOpSub: return kSub;
    case kOpMul: return kMul;
    case kOpDiv: return kDiv;
    case kOpLt: return kLt;
    case kOpLe: return kLe;
    case kOpGt: return kGt;
    case kOpGe: return kGe;
    case kOpEq: return kEq;
    case kOpNe: return kNe;
    default: return kOther;
    }
}

bool isComparison(Kind kind) { return kind >= kLt && kind <= kNe; }

// The kind that reads its left operand from the accumulator, or -1.
int32_t fromAccumulator(int32_t kind) {
    switch (kind) {
    case kAdd: return kAddAcc;
    case kSub: return kSubAcc;
    case kMul: return kMulAcc;
    case kDiv: return kDivAcc;
    case kModConstant: return kModConstantAcc;
    default: return -1;
    }
}

// While the loop is built, a register names a variable (its index), a
// constant or a temporary by one of these marks; finish numbers them in that
// order.
constexpr int32_t kConstantMark = 1 << 20;
constexpr int32_t kTemporaryMark = 2 << 20;

}  // namespace

class ScriptNumberLoopBuilder {
public:
    explicit ScriptNumberLoopBuilder(ScriptNumberLoop& loop) : loop_(loop) {}

    void addCondition(ScriptObject* condition) {
        position_ = 1;
        const Kind kind = condition->getPureKind() == ScriptObject::kPureOperator
                              ? kindOf(static_cast<const ScriptBinaryExpr*>(condition)->getOperatorCode())
                              : kOther;
        if (isComparison(kind)) {
            // The comparison and the exit in one operation.
            auto* node = static_cast<const ScriptBinaryExpr*>(condition);
            const int32_t left = expression(node->getLeftOperand(), 0, -1);
            const int32_t right = expression(node->getRightOperand(), 1, -1);
            emit(kExitUnlessLt + (kind - kLt), 0, left, right);
        } else {
            emit(kExitUnless, 0, expression(condition, 0, -1), 0);
        }
    }

    // False for a statement that is no number statement.
    bool addStatement(ScriptStatement* statement, int32_t position) {
        position_ = position;
        if (auto* assign = dynamic_cast<ScriptAssignExpr*>(statement)) {
            ScriptObject* value = assign->getValue();
            const int32_t slot = assign->getLocalSlot();
            if (slot < 0 || !value) return false;
            if (auto* call = dynamic_cast<ScriptCall*>(value)) return addCall(*call, slot);
            if (value->getPureKind() == ScriptObject::kNotPure) return false;
            const int32_t result = expression(value, 0, slot);
            // A constant or variable is copied; an operator wrote the variable.
            if (value->getPureKind() != ScriptObject::kPureOperator) {
                const int32_t target = write(slot);
                emit(kMove, target, result, 0);
            }
            return true;
        }
        if (auto* count = dynamic_cast<ScriptIncDecExpr*>(statement)) {
            if (!count->getLocal()) return false;
            const int32_t slot = count->getLocal()->getSlot();
            const int32_t value = read(slot);
            const int32_t step = constant(count->isIncrement() ? 1.0 : -1.0);
            emit(kCount, write(slot), value, step);
            return true;
        }
        return false;
    }

    // Whether a statement calls a function inline.
    bool hasCalls() const { return hasCalls_; }

    // Ends the iteration and numbers the registers; false when they are more
    // than the loop keeps, or an expression reads what holds no number.
    bool finish() {
        position_ = 0;
        emit(kNext, 0, 0, 0);
        startWithAccumulator();
        const auto variables = int32_t(loop_.variables_.size());
        const auto constants = int32_t(loop_.constants_.size());
        if (unusable_ || variables + constants + temporaries_ > ScriptNumberLoop::kMaxRegisters) return false;
        const auto number = [&](int32_t& reg) {
            if (reg >= kTemporaryMark) reg = variables + constants + (reg - kTemporaryMark);
            else if (reg >= kConstantMark) reg = variables + (reg - kConstantMark);
        };
        for (ScriptNumberLoop::Op& op : loop_.ops_) {
            number(op.target);
            number(op.left);
            number(op.right);
        }
        for (ScriptNumberLoop::Variable& variable : loop_.variables_) {
            loop_.frameNeeded_ = std::max(loop_.frameNeeded_, variable.slot + 1);
        }
        return true;
    }

private:
    // The accumulator holds the same number when an iteration ends and when
    // the next starts: the first operation that computes takes it when it
    // reads that register (a variable read before it is written, which the
    // run puts in the accumulator before the first iteration).
    void startWithAccumulator() {
        const int32_t held = accumulated_;
        const auto variables = int32_t(loop_.variables_.size());
        if (held < 0 || held >= variables || !loop_.variables_[size_t(held)].readFirst) return;
        for (ScriptNumberLoop::Op& op : loop_.ops_) {
            if (op.kind == kCount && op.target == held) return;
            if (op.kind > kModConstantAcc && op.kind != kMove) continue;
            if ((op.kind == kAdd || op.kind == kMul) && op.right == held && op.left != held) std::swap(op.left, op.right);
            if (op.left != held || fromAccumulator(op.kind) < 0) return;
            op.kind = fromAccumulator(op.kind);
            loop_.startAccumulator_ = held;
            return;
        }
    }

    // A variable given the call of a function that only returns a pure
    // expression, with number arguments: what the call's own quick way does
    // (ScriptCall::runPureReturn), inline. The arguments it reads are worked
    // out first, which changes nothing that can be seen; then the call's
    // step; then the expression, on registers that stand for the parameters.
    // Only an expression that cannot fail is taken, so that a call is never
    // left midway after its step.
    bool addCall(ScriptCall& call, int32_t slot) {
        ScriptFunction* function = call.getFunction();
        ScriptObject* body = function ? function->getPureReturn() : nullptr;
        if (!body || function->getFrameSize() > ScriptCall::kPureReturnFrame) return false;
        const int32_t count = function->getParameterCount();
        std::vector<int32_t> parameters;
        for (int32_t i = 0; i < count; ++i) {
            // A missing argument leaves its parameter undefined: no number.
            auto* argument = static_cast<const ScriptObject*>(call.getArguments().peek(i));
            if (!argument || argument->getPureKind() == ScriptObject::kNotPure) return false;
            parameters.push_back(expression(argument, i, -1));
        }
        emit(kCallStep, write(slot), 0, 0).code = slot;
        parameters_ = &parameters;
        mayFail_ = false;
        const int32_t result = expression(body, count, slot);
        parameters_ = nullptr;
        if (mayFail_ || unusable_) return false;
        if (body->getPureKind() != ScriptObject::kPureOperator) emit(kMove, write(slot), result, 0);
        hasCalls_ = true;
        return true;
    }

    // The register of a pure expression's value: a constant's or a variable's
    // own, else the operator's result in temporary depth or, at the top when
    // slot is a variable's, in that variable.
    int32_t expression(const ScriptObject* node, int32_t depth, int32_t slot) {
        switch (node->getPureKind()) {
        case ScriptObject::kPureConstant: return constant(static_cast<const ScriptConstant*>(node)->getNumber());
        case ScriptObject::kPureLocal: return local(static_cast<const ScriptLocalVar*>(node)->getSlot());
        // A length is no number of a variable that holds numbers.
        case ScriptObject::kPureLength: unusable_ = true; return 0;
        default: break;
        }
        auto* binary = static_cast<const ScriptBinaryExpr*>(node);
        const int32_t left = expression(binary->getLeftOperand(), depth, -1);
        const ScriptObject* rightNode = binary->getRightOperand();
        const int32_t code = binary->getOperatorCode();
        ScriptRemainder remainder;
        const bool byConstant = code == kOpMod && rightNode->getPureKind() == ScriptObject::kPureConstant &&
                                remainder.set(static_cast<const ScriptConstant*>(rightNode)->getNumber());
        const int32_t right = byConstant ? 0 : expression(rightNode, depth + 1, -1);
        const int32_t target = slot >= 0 ? write(slot) : temporary(depth);
        ScriptNumberLoop::Op& op = emit(byConstant ? kModConstant : kindOf(code), target, left, right);
        op.code = code;
        if (op.kind == kOther && code == kOpMod) mayFail_ = true;
        op.remainder = remainder;
        return target;
    }

    ScriptNumberLoop::Op& emit(int32_t kind, int32_t target, int32_t left, int32_t right) {
        // An operand the operation before computed is in the accumulator; a
        // sum or product takes it on the left.
        if ((kind == kAdd || kind == kMul) && right == accumulated_ && left != accumulated_) std::swap(left, right);
        if (left == accumulated_ && fromAccumulator(kind) >= 0) kind = fromAccumulator(kind);
        // The exits and a call's step leave every register alone.
        if (kind <= kModConstantAcc || kind == kMove) accumulated_ = target;
        else if (kind == kCount && target == accumulated_) accumulated_ = -1;
        loop_.ops_.push_back({kind, target, left, right});
        loop_.ops_.back().position = position_;
        return loop_.ops_.back();
    }

    ScriptNumberLoop::Variable& variable(int32_t slot, bool reading) {
        for (ScriptNumberLoop::Variable& variable : loop_.variables_)
            if (variable.slot == slot) return variable;
        const auto index = int32_t(loop_.variables_.size());
        loop_.variables_.push_back({slot, index, reading, int32_t(loop_.ops_.size()), false});
        return loop_.variables_.back();
    }
    int32_t read(int32_t slot) { return variable(slot, true).reg; }
    // A variable read by an expression: the loop's own, or in a called
    // function a parameter (any other slot of its frame is undefined there).
    int32_t local(int32_t slot) {
        if (!parameters_) return read(slot);
        if (slot < int32_t(parameters_->size())) return (*parameters_)[size_t(slot)];
        unusable_ = true;
        return 0;
    }
    // The variable written by the next operation.
    int32_t write(int32_t slot) {
        ScriptNumberLoop::Variable& written = variable(slot, false);
        written.written = true;
        return written.reg;
    }
    int32_t constant(double number) {
        auto& constants = loop_.constants_;
        // The same bits: 0 and -0 stay apart.
        const auto same = [number](double c) { return std::bit_cast<uint64_t>(c) == std::bit_cast<uint64_t>(number); };
        const auto at = std::find_if(constants.begin(), constants.end(), same);
        if (at != constants.end()) return kConstantMark + int32_t(at - constants.begin());
        constants.push_back(number);
        return kConstantMark + int32_t(constants.size()) - 1;
    }
    int32_t temporary(int32_t depth) {
        temporaries_ = std::max(temporaries_, depth + 1);
        return kTemporaryMark + depth;
    }

    ScriptNumberLoop& loop_;
    int32_t position_ = 0;
    int32_t temporaries_ = 0;
    // The register whose number the accumulator holds after the last
    // operation, or -1.
    int32_t accumulated_ = -1;
    bool hasCalls_ = false;
    // While a called function's expression is made: the registers of its
    // parameters, and whether it has an operator that may fail.
    const std::vector<int32_t>* parameters_ = nullptr;
    bool mayFail_ = false;
    // An expression reads what holds no number (a slot of a called function
    // that is no parameter, a length).
    bool unusable_ = false;
};

std::unique_ptr<ScriptNumberLoop> ScriptNumberLoop::make(ScriptObject* condition, ScriptArray* body,
                                                         ScriptObject* step) {
    std::unique_ptr<ScriptNumberLoop> loop(new ScriptNumberLoop);
    ScriptNumberLoopBuilder builder(*loop);
    if (condition) {
        if (condition->getPureKind() == ScriptObject::kNotPure) return nullptr;
        builder.addCondition(condition);
    }
    const int32_t n = body ? body->getCount() : 0;
    for (int32_t i = 0; i < n; ++i) {
        auto* statement = static_cast<ScriptStatement*>(body->peek(i));
        if (statement && !builder.addStatement(statement, 2 + i)) return nullptr;
    }
    if (step && !builder.addStatement(step, 2 + n)) return nullptr;
    if (!builder.finish()) return nullptr;
    loop->hasCalls_ = builder.hasCalls();
    return loop;
}

ScriptNumberLoop::Result ScriptNumberLoop::run(ScriptCall* context, int32_t& position) const {
    ScriptValue* frame = context ? context->getFrame() : nullptr;
    if (!frame || frameNeeded_ > context->getFrameSize()) return kNotRun;
    if (hasCalls_ && !ScriptCall::hasCallRoom()) return kNotRun;
    double reg[kMaxRegisters];
    for (const Variable& variable : variables_) {
        const ScriptValue& value = frame[variable.slot];
        if (value.isNumber()) reg[variable.reg] = value.getNumber();
        else if (variable.readFirst) return kNotRun;
    }
    std::copy(constants_.begin(), constants_.end(), reg + variables_.size());

    const Op* const first = ops_.data();
    bool firstIteration = true;
    // Writes the variables back, those first written at or after the
    // operation at only when a whole iteration has run.
    const auto end = [&](Result result, const Op* at) {
        const auto done = int32_t(at - first);
        for (const Variable& variable : variables_) {
            if (variable.written && (variable.readFirst || !firstIteration || variable.firstWrite < done))
                frame[variable.slot].setNumber(reg[variable.reg]);
        }
        if (result == kLeft) position = at->position;
        return result;
    };
    if (!ScriptCall::step(context)) return end(kStopped, first);
    // The number the last operation computed (Kind).
    double acc = startAccumulator_ >= 0 ? reg[startAccumulator_] : 0;
    // Each operation goes on to the next through a jump of its own (the
    // compilers' labels as values), where a switch would share one jump among
    // all: the processor then predicts each operation's successor from the
    // operation, and a loop of a few kinds runs without mispredictions on
    // processors whose prediction of one shared jump falls short. The table
    // is in the order of Kind.
    static const void* const kCode[] = {
        &&add,          &&sub,          &&mul,          &&div,          &&addAcc,       &&subAcc,
        &&mulAcc,       &&divAcc,       &&lt,           &&le,           &&gt,           &&ge,
        &&eq,           &&ne,           &&other,        &&modConstant,  &&modConstantAcc,
        &&move,         &&count,        &&exitUnless,   &&exitUnlessLt, &&exitUnlessLe, &&exitUnlessGt,
        &&exitUnlessGe, &&exitUnlessEq, &&exitUnlessNe, &&callStep,     &&next,
    };
    static_assert(sizeof(kCode) / sizeof(kCode[0]) == kKindCount);
    double* const r = reg;
    const Op* op = first;
    goto* kCode[op->kind];
add:
    r[op->target] = acc = r[op->left] + r[op->right];
    goto* kCode[(++op)->kind];
sub:
    r[op->target] = acc = r[op->left] - r[op->right];
    goto* kCode[(++op)->kind];
mul:
    r[op->target] = acc = r[op->left] * r[op->right];
    goto* kCode[(++op)->kind];
div:
    r[op->target] = acc = r[op->left] / r[op->right];
    goto* kCode[(++op)->kind];
addAcc:
    r[op->target] = acc = acc + r[op->right];
    goto* kCode[(++op)->kind];
subAcc:
    r[op->target] = acc = acc - r[op->right];
    goto* kCode[(++op)->kind];
mulAcc:
    r[op->target] = acc = acc * r[op->right];
    goto* kCode[(++op)->kind];
divAcc:
    r[op->target] = acc = acc / r[op->right];
    goto* kCode[(++op)->kind];
lt:
    r[op->target] = acc = r[op->left] < r[op->right] ? 1 : 0;
    goto* kCode[(++op)->kind];
le:
    r[op->target] = acc = r[op->left] <= r[op->right] ? 1 : 0;
    goto* kCode[(++op)->kind];
gt:
    r[op->target] = acc = r[op->left] > r[op->right] ? 1 : 0;
    goto* kCode[(++op)->kind];
ge:
    r[op->target] = acc = r[op->left] >= r[op->right] ? 1 : 0;
    goto* kCode[(++op)->kind];
eq:
    r[op->target] = acc = r[op->left] == r[op->right] ? 1 : 0;
    goto* kCode[(++op)->kind];
ne:
    r[op->target] = acc = r[op->left] != r[op->right] ? 1 : 0;
    goto* kCode[(++op)->kind];
other: {
    double x = r[op->left];
    if (!scriptNumberOperator(op->code, x, r[op->right], context)) return end(kLeft, op);
    r[op->target] = acc = x;
    goto* kCode[(++op)->kind];
}
modConstant:
    r[op->target] = acc = double(op->remainder.of(scriptToInt32(r[op->left])));
    goto* kCode[(++op)->kind];
modConstantAcc:
    r[op->target] = acc = double(op->remainder.of(scriptToInt32(acc)));
    goto* kCode[(++op)->kind];
move:
    r[op->target] = acc = r[op->left];
    goto* kCode[(++op)->kind];
count:
    r[op->target] = r[op->left] + r[op->right];
    goto* kCode[(++op)->kind];
exitUnless: {
    const double condition = r[op->left];
    if (!(condition != 0 && condition == condition)) return end(kEnded, op);
    goto* kCode[(++op)->kind];
}
exitUnlessLt:
    if (!(r[op->left] < r[op->right])) return end(kEnded, op);
    goto* kCode[(++op)->kind];
exitUnlessLe:
    if (!(r[op->left] <= r[op->right])) return end(kEnded, op);
    goto* kCode[(++op)->kind];
exitUnlessGt:
    if (!(r[op->left] > r[op->right])) return end(kEnded, op);
    goto* kCode[(++op)->kind];
exitUnlessGe:
    if (!(r[op->left] >= r[op->right])) return end(kEnded, op);
    goto* kCode[(++op)->kind];
exitUnlessEq:
    if (!(r[op->left] == r[op->right])) return end(kEnded, op);
    goto* kCode[(++op)->kind];
exitUnlessNe:
    if (!(r[op->left] != r[op->right])) return end(kEnded, op);
    goto* kCode[(++op)->kind];
callStep:
    // A call that finds the budget spent gives undefined.
    if (!ScriptCall::step(context)) {
        const Result result = end(kStopped, op);
        frame[op->code].clear();
        return result;
    }
    goto* kCode[(++op)->kind];
next:
    firstIteration = false;
    if (!ScriptCall::step(context)) return end(kStopped, op);
    op = first;
    goto* kCode[op->kind];
}
