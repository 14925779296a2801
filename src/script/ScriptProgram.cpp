/*
 * Compiles script text into functions and statement trees, then runs them with limits on steps,
 * time, memory, call depth and machine stack. compile puts the program and the function being
 * parsed in two globals under the compile lock, so that scriptParse can reach newFunction,
 * resolveName and setBody; resolveCalls then binds each call made by name. At run time
 * callFunction opens an OutsideCall span, which resets the budgets only for the outermost call.
 * run places each frame on the thread's FrameStack and runs the body statements, which pass back
 * codes such as kScriptReturn or kScriptStop. step, charge and chargeMemory all share the
 * per-thread counters, and the stopping flag makes every activation unwind.
 */
#include "script/ScriptProgram.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "base/CLocale.h"
#include "base/Reporter.h"
#include "script/ScriptExpressions.h"
#include "script/ScriptFieldObject.h"
#include "script/ScriptHeap.h"
#include "script/YScriptBrowserOps.h"

namespace {

// Set only by compile and scan, which hold the compile lock, and restored when they end.
// ScriptFunction's constructor and setBody also write gCurrentFunction.
ScriptProgram* gCurrentProgram = nullptr;
ScriptFunction* gCurrentFunction = nullptr;
// Process-wide limits read at the start of each outermost call; a change affects only calls that
// start later.
std::atomic<int64_t> gStepBudget{10000000};
std::atomic<int> gTimeBudgetMs{ScriptCall::kTimeBudgetMs};
std::atomic<int64_t> gMemoryLimit{ScriptCall::kMemoryLimit};

// Frames of running calls. They come from chunks of values kept per thread, in
// stack order, so that deep recursion costs no C stack and no heap block per
// call; a chunk stays once made.
class FrameStack {
public:
    // The chunk index and top before a push; pop needs it to return to exactly that place, even
    // when the push moved to a later chunk.
    struct Mark {
        size_t chunk;
        ScriptValue* top;
    };

    FrameStack() {
        chunks_.push_back(makeChunk(kChunkSize));
        top_ = chunks_[0].values.get();
        limit_ = top_ + chunks_[0].size;
    }

    // A frame never straddles two chunks. For example, with top at value 4090 of 4096 and n = 10,
    // only 6 values are left, so the frame starts the next chunk. Pops must come in reverse order
    // of pushes.
    ScriptValue* push(int32_t n, Mark& mark) {
        mark = {current_, top_};
        if (limit_ - top_ < n) nextChunk(n);
        ScriptValue* frame = top_;
        top_ += n;
        return frame;
    }

    // Each value of the frame is cleared before the space is given back, so a later frame starts
    // from empty values and nothing keeps what this frame held.
    void pop(ScriptValue* frame, int32_t n, const Mark& mark) {
        for (int32_t i = 0; i < n; ++i) frame[i].clear();
        top_ = mark.top;
        if (mark.chunk != current_) {
            current_ = mark.chunk;
            limit_ = chunks_[current_].values.get() + chunks_[current_].size;
        }
    }

private:
    static constexpr int32_t kChunkSize = 4096;
    struct Chunk {
        std::unique_ptr<ScriptValue[]> values;
        int32_t size;
    };
    // A frame larger than 4096 values gets a chunk of exactly its own size; smaller frames share
    // the standard size.
    static Chunk makeChunk(int32_t n) {
        const int32_t size = n > kChunkSize ? n : kChunkSize;
        return {std::make_unique<ScriptValue[]>(size_t(size)), size};
    }

    // The frame does not fit in the current chunk: it starts the next one.
    // Chunks after the current one are free: the next one is reused when it
    // is large enough.
    void nextChunk(int32_t n) {
        ++current_;
        if (current_ == chunks_.size()) chunks_.push_back(makeChunk(n));
        else if (chunks_[current_].size < n) chunks_[current_] = makeChunk(n);
        top_ = chunks_[current_].values.get();
        limit_ = top_ + chunks_[current_].size;
    }

    std::vector<Chunk> chunks_;
    size_t current_ = 0;
    ScriptValue* top_ = nullptr;    // the next free value of the current chunk
    ScriptValue* limit_ = nullptr;  // the current chunk's end
};

// The state of the script activations running on this thread.
struct RunState {
    // The number of nested activations now running; run raises it around the body, and
    // callFunction checks it against kMaxDepth.
    int32_t depth = 0;
    // Written when a call starts at depth 0; the stack checks measure from it.
    const char* stackBase = nullptr;  // frame address of the outermost call
    // The outermost call's end of time, and the end of the frame's allowance
    // while a frame is open (else none).
    std::chrono::steady_clock::time_point deadline{};
    std::chrono::steady_clock::time_point frameDeadline{};
    bool inFrame = false;
    // Set by overBudget and chargeMemory but not by stopAll, so a frame allowance that runs out or
    // a depth error does not count as exceeded.
    bool exceeded = false;   // a call ran out of steps or time since last asked
    ScriptCall* current = nullptr;  // the innermost running activation
    // Bytes charged since the script heap was last counted, and that count.
    int64_t charged = 0;
    int64_t counted = 0;
    FrameStack* frames = nullptr;  // made on first use, freed with the thread
};
// The engine library is loaded with the program, never opened later, so its
// thread state sits in the static TLS block and is reached without a call. It
// is trivially destructible: a thread-local object with a destructor is reached
// through a guard that costs a call on every use.
thread_local RunState gRun __attribute__((tls_model("initial-exec")));

}  // namespace

constinit thread_local ScriptStepCounters scriptStepCounters __attribute__((tls_model("initial-exec")));

namespace {

// Frees the thread's frame stack when the thread ends; touched only when the
// stack is made.
struct FrameStackOwner {
    // Kept apart from gRun so that RunState stays trivially destructible; gRun.frames holds a
    // plain copy of this pointer for the fast path.
    std::unique_ptr<FrameStack> stack;
};
thread_local FrameStackOwner gFrameStackOwner;

// Makes the thread's frame stack on its first call.
FrameStack& makeFrameStack() {
    gFrameStackOwner.stack = std::make_unique<FrameStack>();
    gRun.frames = gFrameStackOwner.stack.get();
    return *gRun.frames;
}

// After the first call on a thread, the pointer in gRun is enough, and the owner object with its
// destructor is not touched again.
inline FrameStack& frameStack() { return gRun.frames ? *gRun.frames : makeFrameStack(); }

void stopAll() { scriptStepCounters.stopping = true; }

// One call from outside begins: its steps and its time are counted afresh.
void beginOutsideCall() {
    // untilClock is set to 0, so the first step brings it to -1 and reads the clock at once; after
    // that the clock is read once every kStepsPerClockRead steps.
    scriptStepCounters.stepsLeft = gStepBudget;
    scriptStepCounters.stopping = false;
    const auto now = std::chrono::steady_clock::now();
    gRun.deadline = now + std::chrono::milliseconds(gTimeBudgetMs.load());
    scriptStepCounters.untilClock = 0;
}

// The span of one call from outside: the budgets start, and at its end the
// arrays that only arrays hold are freed when enough were made.
class OutsideCall {
public:
    // Only the outermost span resets the budgets. A span opened inside another outside call, or
    // while an activation is running, changes nothing.
    OutsideCall() : outer_(scriptStepCounters.outside || gRun.depth > 0) {
        if (outer_) return;
        beginOutsideCall();
        scriptStepCounters.outside = true;
    }
    ~OutsideCall() {
        if (outer_) return;
        // stopping is cleared here, so a stop ends only the current outermost call and the next
        // one starts fresh.
        scriptStepCounters.outside = false;
        scriptStepCounters.stopping = false;
        scriptheap::collectIfDue();
    }
    OutsideCall(const OutsideCall&) = delete;
    OutsideCall& operator=(const OutsideCall&) = delete;

private:
    bool outer_;
};

// The budget is spent: the message, and every activation unwinds.
void overBudget(const ScriptCall* context) {
    // Both the message and the exceeded flag are set, unlike stopAll; takeBudgetExceeded reports
    // this case.
    ReportWarning(theReporter, "script error: too many steps in %s", ScriptCall::functionName(context));
    gRun.exceeded = true;
    scriptStepCounters.stopping = true;
}


// Machine stack the nested activations of one outside call may use. Deep
// expression trees inside each of many nested calls could pass the thread's
// stack before the depth limit; this bound stops them first.
constexpr ptrdiff_t kStackBudget = 3 * 1024 * 1024;

// The distance is stackBase minus the current frame address, which counts the stack growing toward
// lower addresses. Before any outermost call has recorded a base, the check is always false.
bool stackExhausted() {
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    return gRun.stackBase && gRun.stackBase - here > kStackBudget;
}

}  // namespace

// A null list counts as normal, and null entries are skipped. stopping is checked even after a
// statement that completed normally, so a spent budget ends the list at once.
int scriptRunList(ScriptArray* list, ScriptCall* context, int32_t first) {
    if (!list) return kScriptNormal;
    const int32_t n = list->getCount();
    for (int32_t i = first; i < n; ++i) {
        auto* statement = static_cast<ScriptStatement*>(list->peek(i));
        if (!statement) continue;
        const int code = statement->exec(context);
        if (code != kScriptNormal) return code;
        if (scriptStepCounters.stopping) return kScriptStop;
    }
    return kScriptNormal;
}

// Each statement gets dispose, and then the array itself is deleted; the list must not be used
// afterwards.
void scriptDisposeList(ScriptArray* list) {
    if (!list) return;
    for (int32_t i = 0; i < list->getCount(); ++i)
        if (auto* statement = static_cast<ScriptStatement*>(list->peek(i))) statement->dispose();
    delete list;
}

namespace {
void dropExpression(ScriptObject* expression) {
    if (expression) expression->release();
}
ScriptObject* hold(ScriptObject* expression) {
    if (expression) expression->addRef();
    return expression;
}
}  // namespace

ScriptReturnStatement::ScriptReturnStatement(ScriptObject* value) : value_(hold(value)) {}
ScriptReturnStatement::~ScriptReturnStatement() { dropExpression(value_); }

// A pure value is first tried as a plain number written straight into the return slot. When that
// fails, a full evaluation follows. With a null context the value is still evaluated, but its
// result is dropped.
int ScriptReturnStatement::exec(ScriptCall* context) {
    double x;
    if (value_ && context && value_->getPureKind() != ScriptObject::kNotPure && scriptPureNumber(value_, context, x)) {
        context->getReturnSlot().setNumber(x);
        return kScriptReturn;
    }
    if (value_) {
        ScriptValue value;
        value_->eval(value, context);
        if (context) context->getReturnSlot().assign(value);
    }
    return kScriptReturn;
}

ScriptIfStatement::ScriptIfStatement(ScriptObject* condition, ScriptArray* thenList, ScriptArray* elseList)
    : condition_(hold(condition)), then_(thenList), else_(elseList) {}

ScriptIfStatement::~ScriptIfStatement() {
    dropExpression(condition_);
    scriptDisposeList(then_);
    scriptDisposeList(else_);
}

int ScriptIfStatement::exec(ScriptCall* context) {
    // A missing condition counts as false and runs the else list.
    if (condition_ && scriptConditionTrue(condition_, context)) return scriptRunList(then_, context);
    return else_ ? scriptRunList(else_, context) : kScriptNormal;
}

// form_ refers to the same condition, body and step that this statement holds; the references
// taken here keep them alive for the form.
ScriptForStatement::ScriptForStatement(ScriptObject* init, ScriptObject* condition, ScriptObject* step,
                                       ScriptArray* body)
    : init_(hold(init)), condition_(hold(condition)), step_(hold(step)), body_(body),
      form_(new ScriptLoopForm(condition, body, step)) {}

ScriptForStatement::~ScriptForStatement() {
    // The form goes first, while the expressions and the body it refers to still exist.
    delete form_;
    dropExpression(init_);
    dropExpression(condition_);
    dropExpression(step_);
    scriptDisposeList(body_);
}

// init runs once, before the form. kLeft means the form gave up partway and hands over a position
// where iterate resumes.
int ScriptForStatement::exec(ScriptCall* context) {
    if (init_) {
        ScriptValue temp;
        init_->eval(temp, context);
    }
    int32_t position = 0;
    switch (form_->run(context, position)) {
    case ScriptLoopForm::kEnded: return kScriptNormal;
    case ScriptLoopForm::kStopped: return kScriptStop;
    case ScriptLoopForm::kReturned: return kScriptReturn;
    case ScriptLoopForm::kLeft: break;
    }
    return iterate(context, position);
}

// position encodes where to resume: 0 before the step count, 1 before the condition, 2 + k at body
// statement k, and bodyEnd at the step expression. For example, a 3-statement body gives bodyEnd
// 5; position 3 resumes at statement 1, and position 5 runs only step_. Every later pass starts
// from 0.
int ScriptForStatement::iterate(ScriptCall* context, int32_t position) {
    ScriptValue temp;
    const int32_t bodyEnd = 2 + (body_ ? body_->getCount() : 0);
    for (;; position = 0) {
        if (position < 1 && !ScriptCall::step(context)) return kScriptStop;
        if (position < 2 && condition_ && !scriptConditionTrue(condition_, context)) return kScriptNormal;
        if (position < bodyEnd) {
            // A continue comes back as kScriptContinue, which is none of the codes checked below,
            // so the step expression runs and the next pass begins.
            const int code = scriptRunList(body_, context, position < 2 ? 0 : position - 2);
            if (code == kScriptBreak) return kScriptNormal;
            if (code == kScriptReturn || code == kScriptStop) return code;
        }
        if (step_) step_->eval(temp, context);
    }
}

ScriptWhileStatement::ScriptWhileStatement(ScriptObject* condition, ScriptArray* body)
    : condition_(hold(condition)), body_(body) {}

ScriptWhileStatement::~ScriptWhileStatement() {
    dropExpression(condition_);
    scriptDisposeList(body_);
}

int ScriptWhileStatement::exec(ScriptCall* context) {
    for (;;) {
        if (!ScriptCall::step(context)) return kScriptStop;
        // Unlike the for loop, a while loop without a condition ends at once instead of running
        // forever.
        if (!condition_ || !scriptConditionTrue(condition_, context)) return kScriptNormal;
        const int code = scriptRunList(body_, context);
        if (code == kScriptBreak) return kScriptNormal;
        if (code == kScriptReturn || code == kScriptStop) return code;
    }
}

ScriptForInStatement::ScriptForInStatement(ScriptObject* variable, ScriptObject* object, ScriptArray* body)
    : variable_(hold(variable)), object_(hold(object)), body_(body) {}

ScriptForInStatement::~ScriptForInStatement() {
    dropExpression(variable_);
    dropExpression(object_);
    scriptDisposeList(body_);
}

ScriptWithStatement::ScriptWithStatement(ScriptObject* object, ScriptArray* body)
    : object_(hold(object)), body_(body) {}

ScriptWithStatement::~ScriptWithStatement() {
    dropExpression(object_);
    scriptDisposeList(body_);
}

// Makes itself the current function, so that names parsed afterwards resolve against it until
// setBody ends it.
ScriptFunction::ScriptFunction(const char* name, ScriptProgram* program) : name_(name), program_(program) {
    gCurrentFunction = this;
}

ScriptFunction::~ScriptFunction() {
    for (int32_t i = 0; i < names_.getCount(); ++i) delete[] static_cast<char*>(names_.peek(i));
    scriptDisposeList(body_);
    if (gCurrentFunction == this) gCurrentFunction = nullptr;
}

namespace {
char* copyText(const char* text) {
    const size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}
}  // namespace

// Slot numbers are positions in names_, so every parameter must be added before any local. For
// example, with 2 parameters the first local gets slot 2.
void ScriptFunction::addParameter(const char* name) {
    names_.append(copyText(name));
    ++parameterCount_;
}

ScriptLocalVar* ScriptFunction::declareLocal(const char* name) {
    names_.append(copyText(name));
    ++localCount_;
    return new ScriptLocalVar(parameterCount_ + localCount_ - 1);
}

// The search runs from the last name back, so the latest declaration of a name wins. A local comes
// back as a new variable node, while a global comes back as the program's own object.
ScriptObject* ScriptFunction::resolveName(const char* name) {
    for (int32_t i = names_.getCount() - 1; i >= 0; --i)
        if (std::strcmp(static_cast<const char*>(names_.peek(i)), name) == 0) return new ScriptLocalVar(i);
    if (program_)
        if (ScriptObject* global = program_->findGlobal(name)) return global;
    return declareLocal(name);
}

// Replaces and disposes any earlier body. A body made of exactly one return statement with a pure
// value records that value, which lets run take the runPureReturn shortcut.
void ScriptFunction::setBody(ScriptArray* body) {
    scriptDisposeList(body_);
    body_ = body;
    pureReturn_ = nullptr;
    if (body_ && body_->getCount() == 1)
        if (auto* statement = dynamic_cast<ScriptReturnStatement*>(static_cast<ScriptStatement*>(body_->peek(0))))
            if (statement->getValue() && statement->getValue()->getPureKind() != ScriptObject::kNotPure)
                pureReturn_ = statement->getValue();
    if (gCurrentFunction == this) gCurrentFunction = nullptr;
}

YvNode* ScriptFunction::scriptNode() const { return program_ ? program_->getOwner() : nullptr; }

ScriptCall::ScriptCall(ScriptFunction* function, ScriptArray* arguments) : function_(function) {
    scriptAdoptArguments(arguments_, arguments);
    noteDepth(arguments_);
}

ScriptCall::~ScriptCall() { scriptReleaseArguments(arguments_); }

const char* ScriptCall::functionName(const ScriptCall* context) {
    return context && context->function_ ? context->function_->getName() : "";
}

void ScriptCall::setStepBudget(int64_t steps) { gStepBudget = steps; }
int64_t ScriptCall::getStepBudget() { return gStepBudget; }
void ScriptCall::setTimeBudget(int milliseconds) { gTimeBudgetMs = milliseconds; }
int ScriptCall::getTimeBudget() { return gTimeBudgetMs; }

// Keeps a 64 KB margin under the stack budget: with 3 MB, calls are refused once more than
// 3,145,728 − 65,536 = 3,080,192 bytes are in use.
bool ScriptCall::hasCallRoom() {
    constexpr ptrdiff_t kMargin = 64 * 1024;
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    return gRun.depth < kMaxDepth && !(gRun.stackBase && gRun.stackBase - here > kStackBudget - kMargin);
}

void ScriptCall::stop() { stopAll(); }

// The clock is read only when due, which also resets untilClock to 1024. Spent steps or the
// outermost call's deadline are checked first and blamed with a message; a spent frame allowance
// alone stops quietly.
bool ScriptCall::settleBudget(bool clockDue, const ScriptCall* context) {
    bool inTime = true, frameLeft = true;
    if (clockDue) {
        scriptStepCounters.untilClock = kStepsPerClockRead;
        const auto now = std::chrono::steady_clock::now();
        inTime = now < gRun.deadline;
        frameLeft = !gRun.inFrame || now < gRun.frameDeadline;
    }
    if (scriptStepCounters.stepsLeft < 0 || !inTime) {
        overBudget(context);
        return false;
    }
    if (frameLeft) return true;
    // Other scripts used up the frame's time: this call ends without blame.
    stopAll();
    return false;
}

// A charge without its own context blames the innermost running activation.
bool ScriptCall::settleCharge(bool clockDue, const ScriptCall* context) {
    return settleBudget(clockDue, context ? context : gRun.current);
}

void ScriptCall::setMemoryLimit(int64_t bytes) { gMemoryLimit = bytes; }
int64_t ScriptCall::getMemoryLimit() { return gMemoryLimit; }

// For example, with a limit of 100, counted 90 and charged 8, a charge of 5 gives 103 and triggers
// a recount. If the heap now holds 60, then 60 + 5 fits and charged becomes 5. If the recount
// still does not fit, the call stops.
bool ScriptCall::chargeMemory(int64_t bytes, ScriptCall* context) {
    if (!scriptStepCounters.outside) return true;
    if (scriptStepCounters.stopping) return false;
    const int64_t limit = gMemoryLimit;
    gRun.charged += bytes;
    if (gRun.counted + gRun.charged <= limit) return true;
    // The charges only estimate: what the scripts hold is counted again, at
    // most once per limit's worth of new charges.
    gRun.counted = scriptheap::bytes();
    gRun.charged = 0;
    if (gRun.counted + bytes <= limit) {
        gRun.charged = bytes;
        return true;
    }
    if (!context) context = gRun.current;
    // The limit is shown in whole megabytes, rounded down by the shift.
    ReportWarning(theReporter, "script error: scripts hold more than %lld MB in %s", (long long)(limit >> 20),
                  functionName(context));
    gRun.exceeded = true;
    scriptStepCounters.stopping = true;
    return false;
}

// Reading the flag clears it, so each case of exceeding is reported to one caller only.
bool ScriptCall::takeBudgetExceeded() { return std::exchange(gRun.exceeded, false); }

// Only the outermost scope sets the frame deadline; its length is the same as the time budget of
// one outside call.
ScriptFrameBudget::ScriptFrameBudget() : outer_(gRun.inFrame) {
    if (outer_) return;
    gRun.inFrame = true;
    gRun.frameDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(gTimeBudgetMs.load());
}

ScriptFrameBudget::~ScriptFrameBudget() {
    if (!outer_) gRun.inFrame = false;
}

void ScriptCall::eval(ScriptValue& out, ScriptCall* context) { callFunction(out, context); }

void ScriptCall::callFunction(ScriptValue& out, ScriptCall* context) {
    // The span comes first, so an outermost call has fresh budgets before its first step is
    // counted.
    const OutsideCall span;
    if (gRun.depth == 0) gRun.stackBase = static_cast<const char*>(__builtin_frame_address(0));
    // The call itself counts as a step; when the budget fails or no function is bound, the result
    // is an empty value.
    if (!function_ || !step(context)) {
        out.clear();
        return;
    }
    if (gRun.depth >= kMaxDepth || stackExhausted()) {
        ReportWarning(theReporter, "script error: call depth exceeded in %s", function_->getName());
        stopAll();
        out.clear();
        return;
    }
    run(out, context);
}

// Works on a frame of kPureReturnFrame values on the C stack, and frame_ points there only while
// the expression is read. It never touches depth or the frame stack, and on failure the return
// slot is left as it was.
bool ScriptCall::runPureReturn(ScriptObject* value, ScriptValue& out, ScriptCall* context) {
    const int32_t n = function_->getFrameSize();
    if (n > kPureReturnFrame) return false;
    ScriptValue frame[kPureReturnFrame];
    const int32_t parameters = function_->getParameterCount();
    for (int32_t i = 0; i < parameters; ++i)
        if (auto* argument = static_cast<ScriptObject*>(arguments_.peek(i))) {
            double x;
            if (argument->getPureKind() == ScriptObject::kNotPure || !scriptPureNumber(argument, context, x))
                return false;
            frame[i].setNumber(x);
        }
    ScriptValue* saved = frame_;
    frame_ = frame;
    frameSize_ = n;
    double x;
    const bool done = scriptPureNumber(value, this, x);
    frame_ = saved;
    if (!done) return false;
    returnSlot_.setNumber(x);
    out.setNumber(x);
    return true;
}

void ScriptCall::run(ScriptValue& out, ScriptCall* context) {
    // The shortcut is tried first; when it returns false nothing has changed, and the general path
    // below runs in full.
    if (ScriptObject* value = function_->getPureReturn(); value && runPureReturn(value, out, context)) return;
    returnSlot_.clear();
    const int32_t n = function_->getFrameSize();
    FrameStack::Mark mark{};
    ScriptValue* frame = frameStack().push(n, mark);
    const int32_t parameters = function_->getParameterCount();
    // Arguments are evaluated in the caller's context before frame_ is switched, so they read the
    // caller's slots, not the new frame.
    for (int32_t i = 0; i < parameters; ++i)
        if (auto* argument = static_cast<ScriptObject*>(arguments_.get(i))) {
            double x;
            if (argument->getPureKind() != ScriptObject::kNotPure && scriptPureNumber(argument, context, x))
                frame[i].setNumber(x);
            else
                argument->eval(frame[i], context);
        }

    ScriptValue* saved = frame_;
    frame_ = frame;
    frameSize_ = n;
    ScriptCall* caller = gRun.current;
    gRun.current = this;
    ++gRun.depth;
    if (ScriptArray* body = function_->getBody()) {
        // A break or continue outside a loop ends at the body: the next
        // statement runs.
        for (int32_t i = 0; i < body->getCount(); ++i) {
            auto* statement = static_cast<ScriptStatement*>(body->peek(i));
            if (!statement) continue;
            const int code = statement->exec(this);
            // Break and continue codes are ignored here, so a stray break simply lets the next
            // statement run.
            if (code == kScriptReturn || code == kScriptStop || scriptStepCounters.stopping) break;
        }
    }
    // Restored in reverse order of setup; gRun.frames is valid because frameStack() made it above.
    --gRun.depth;
    gRun.current = caller;
    frame_ = saved;
    gRun.frames->pop(frame, n, mark);
    // A stopped call yields an empty value. The address check skips assigning the return slot to
    // itself when the caller passed it as out.
    if (scriptStepCounters.stopping) out.clear();
    else if (&out != &returnSlot_) out.assign(returnSlot_);
}

ScriptNamedCall::ScriptNamedCall(const char* name, ScriptArray* arguments)
    : ScriptCall(nullptr, arguments), name_(name) {}

// A name without a function keeps function_ null and remembers the Browser global for print and
// trace.
bool ScriptNamedCall::resolve(ScriptProgram* program) {
    program_ = program;
    function_ = program ? program->findFunction(name_.getString()) : nullptr;
    if (function_) return true;
    browser_ = program ? program->findGlobal("Browser") : nullptr;
    return false;
}

void ScriptNamedCall::eval(ScriptValue& out, ScriptCall* context) {
    if (function_) callFunction(out, context);
    else callBuiltin(out, context);
}

// Built-ins count one step but do not raise depth, and frameSize_ stays 0. The return slot is
// cleared first, so a built-in that sets nothing returns an empty value.
void ScriptNamedCall::callBuiltin(ScriptValue& out, ScriptCall* context) {
    const OutsideCall span;
    if (!step(context)) {
        out.clear();
        return;
    }
    returnSlot_.clear();
    const int32_t n = arguments_.getCount();
    FrameStack::Mark mark{};
    ScriptValue* frame = frameStack().push(n, mark);
    for (int32_t i = 0; i < n; ++i)
        if (auto* argument = static_cast<ScriptObject*>(arguments_.peek(i))) argument->eval(frame[i], context);
    ScriptValue* saved = frame_;
    frame_ = frame;
    runBuiltin(n, context);
    frame_ = saved;
    gRun.frames->pop(frame, n, mark);
    out.assign(returnSlot_);
}

namespace {
// strtol's rules in 32 bits: white space, sign, base 0 detects 0x and 0,
// stops at the first character that is no digit; overflow saturates.
int32_t parseInteger(const char* text, int32_t base) {
    // A base outside 2 to 36, other than 0, gives 0. For example, "0x1F" with base 0 gives 31, and
    // "99999999999" gives INT32_MAX.
    if (base != 0 && (base < 2 || base > 36)) return 0;
    const long long value = std::strtoll(text, nullptr, base);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}
}  // namespace

void ScriptNamedCall::runBuiltin(int32_t n, ScriptCall* context) {
    const char* name = name_.getString();
    // print and trace need exactly one argument; without a Browser global they return an empty
    // value and print nothing.
    if ((std::strcmp(name, "print") == 0 || std::strcmp(name, "trace") == 0) && n == 1) {
        if (!browser_) return;
        YvString text;
        frame_[0].toString(text);
        if (YScriptBrowser* browser = browser_->getScriptBrowser()) browser->ScriptOps().Trace(text.getString());
        returnSlot_.setZero();
        return;
    }
    if (std::strcmp(name, "parseInt") == 0 && n >= 1) {
        YvString text;
        frame_[0].toString(text);
        int32_t base = 10;
        // A second argument that is not a number leaves the base at 10.
        if (n >= 2 && frame_[1].isNumber()) base = scriptClampInt32(frame_[1].getNumber());
        returnSlot_.setNumber(parseInteger(text.getString(), base));
        return;
    }
    if (std::strcmp(name, "parseFloat") == 0 && n == 1) {
        YvString text;
        frame_[0].toString(text);
        // Parses in the C locale, so "1.5" reads the same whatever the process locale is.
        returnSlot_.setNumber(strtod_l(text.getString(), nullptr, CLocale()));
        return;
    }
    if (std::strcmp(name, "toString") == 0 && n == 1) {
        YvString text;
        frame_[0].toString(text);
        returnSlot_.setObject(ScriptFieldObject::newString(text.getString()));
        return;
    }
    // Any other name, or a known name with the wrong number of arguments, is reported and returns
    // an empty value.
    YScriptBrowser* browser = browser_ ? browser_->getScriptBrowser() : nullptr;
    ReportError(browser ? browser->ScriptOps().GetReporter() : theReporter, "script error: function %s with %d arguments not defined in %s",
                name, n, functionName(context));
}

ScriptProgram::ScriptProgram(YvNode* owner) : owner_(owner) {}

// Only the objects at odd indices of globals_ are released; the names at even indices belong to
// the callers of addGlobal.
ScriptProgram::~ScriptProgram() {
    for (int32_t i = 0; i < functions_.getCount(); ++i) delete static_cast<ScriptFunction*>(functions_.peek(i));
    for (int32_t i = 1; i < globals_.getCount(); i += 2)
        if (auto* object = static_cast<ScriptObject*>(globals_.peek(i))) object->release();
}

std::recursive_mutex& ScriptProgram::compileLock() {
    static std::recursive_mutex lock;
    return lock;
}

ScriptProgram* ScriptProgram::current() { return gCurrentProgram; }
ScriptFunction* ScriptProgram::currentFunction() { return gCurrentFunction; }
void ScriptProgram::setCurrentFunction(ScriptFunction* function) { gCurrentFunction = function; }

Reporter* ScriptProgram::compileSink() {
    return gCurrentProgram && gCurrentProgram->sink_ ? gCurrentProgram->sink_ : theReporter;
}

// The previous program and function are saved and restored, so a nested compile on the same thread
// under the recursive lock leaves the outer one intact. The text is not kept after the parse.
int ScriptProgram::compile(const char* text, const char* scriptName) {
    if (!text) return -1;
    std::lock_guard<std::recursive_mutex> lock(compileLock());
    ScriptProgram* previous = gCurrentProgram;
    ScriptFunction* previousFunction = gCurrentFunction;
    text_ = text;
    length_ = int32_t(std::strlen(text));
    position_ = 0;
    line_ = 0;
    errorCount_ = 0;
    if (scriptName) name_ = scriptName;
    gCurrentProgram = this;
    gCurrentFunction = nullptr;
    scriptParse();
    text_ = nullptr;
    gCurrentProgram = previous;
    gCurrentFunction = previousFunction;
    return errorCount_ == 0 ? 1 : 0;
}

// Shares the read state with compile but leaves the error count and the current function alone.
std::vector<ScriptProgram::Token> ScriptProgram::scan(const char* text) {
    std::vector<Token> tokens;
    if (!text) return tokens;
    std::lock_guard<std::recursive_mutex> lock(compileLock());
    ScriptProgram* previous = gCurrentProgram;
    text_ = text;
    length_ = int32_t(std::strlen(text));
    position_ = 0;
    line_ = 0;
    gCurrentProgram = this;
    scriptScanTokens(tokens);
    text_ = nullptr;
    gCurrentProgram = previous;
    return tokens;
}

// Appends a name, object pair; the two are read back in that layout by findGlobal and the
// destructor.
void ScriptProgram::addGlobal(const char* name, ScriptReference* object) {
    if (object) object->addRef();
    globals_.append(const_cast<char*>(name));
    globals_.append(object);
}

// The first match wins, so a global registered earlier shadows a later one with the same name; the
// bound on i + 1 ignores a trailing unpaired entry.
ScriptObject* ScriptProgram::findGlobal(const char* name) const {
    for (int32_t i = 0; i + 1 < globals_.getCount(); i += 2)
        if (std::strcmp(static_cast<const char*>(globals_.peek(i)), name) == 0)
            return static_cast<ScriptObject*>(globals_.peek(i + 1));
    return nullptr;
}

// The first function with a name wins when the text defines it twice.
ScriptFunction* ScriptProgram::findFunction(const char* name) const {
    for (int32_t i = 0; i < functions_.getCount(); ++i) {
        auto* function = static_cast<ScriptFunction*>(functions_.peek(i));
        if (std::strcmp(function->getName(), name) == 0) return function;
    }
    return nullptr;
}

// Always returns true. Calls are bound only when the compile had no errors; any call left without
// a function stays a built-in.
bool ScriptProgram::resolveCalls() {
    if (errorCount_ == 0)
        for (int32_t i = 0; i < unresolved_.getCount(); ++i)
            static_cast<ScriptNamedCall*>(unresolved_.peek(i))->resolve(this);
    return true;
}

ScriptFunction* ScriptProgram::newFunction(const char* name) {
    auto* function = new ScriptFunction(name, this);
    functions_.append(function);
    return function;
}

// Bytes are read as unsigned, so high characters stay positive and cannot match the 0 that marks
// the end. Both '\n' and '\f' count as line breaks.
int ScriptProgram::readChar() {
    if (!text_ || position_ >= length_) return 0;
    const int c = static_cast<unsigned char>(text_[position_++]);
    if (c == '\n' || c == '\f') ++line_;
    return c;
}

// The caller passes the character last read, so the line count goes back with the position.
void ScriptProgram::unreadChar(int c) {
    if (position_ > 0) --position_;
    if (c == '\n' || c == '\f') --line_;
}

// The excerpt grows from the read position outward over printable ASCII on both sides. For
// example, in "x = @;\ny" at position 4 it shows "x = @;". The line is reported counting from 1.
void ScriptProgram::reportParseError(const char* message) {
    ++errorCount_;
    auto printable = [](char c) { return c >= 0x20 && c < 0x7f; };
    int32_t start = position_ < length_ ? position_ : length_;
    int32_t end = start;
    if (text_) {
        while (start > 0 && printable(text_[start - 1])) --start;
        while (end < length_ && printable(text_[end])) ++end;
    }
    ReportWarning(sink_ ? sink_ : theReporter, "Script node %s: %s: line %d \"%.*s\"", name_.getString(), message,
                  line_ + 1, int(end - start), text_ ? text_ + start : "");
}
