// A compiled script: its functions with their statement trees, the globals the
// Script node registered, the calls that bind functions by name, and the
// compile with its parse-error report. Also the statements, and the limits that
// keep a script from the browser's stack and time: frames live on a frame stack
// of their own, call depth is bounded, and every call from outside gets a budget
// of steps (loop iterations and calls).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "script/ScriptValue.h"
#include "vrml/YvString.h"

class Reporter;
class ScriptFunction;
class ScriptLocalVar;
class ScriptProgram;
class ScriptLoopForm;
class YvNode;

// Runs the statements of a list in order, from index first; stops at the first
// that does not complete normally and gives its code.
int scriptRunList(ScriptArray* list, ScriptCall* context, int32_t first = 0);
// Lets go of every statement of a list, then of the list.
void scriptDisposeList(ScriptArray* list);

class ScriptReturnStatement : public ScriptStatement {
public:
    explicit ScriptReturnStatement(ScriptObject* value);
    ~ScriptReturnStatement() override;
    int exec(ScriptCall* context) override;
    ScriptObject* getValue() const { return value_; }

private:
    ScriptObject* value_;
};

class ScriptIfStatement : public ScriptStatement {
public:
    ScriptIfStatement(ScriptObject* condition, ScriptArray* thenList, ScriptArray* elseList);
    ~ScriptIfStatement() override;
    int exec(ScriptCall* context) override;

private:
    ScriptObject* condition_;
    ScriptArray* then_;
    ScriptArray* else_;
};

class ScriptForStatement : public ScriptStatement {
public:
    ScriptForStatement(ScriptObject* init, ScriptObject* condition, ScriptObject* step, ScriptArray* body);
    ~ScriptForStatement() override;
    int exec(ScriptCall* context) override;

private:
    // The iterations the ordinary way, the first one resumed at a position of
    // ScriptLoopForm::run.
    int iterate(ScriptCall* context, int32_t position);

    ScriptObject* init_;
    ScriptObject* condition_;
    ScriptObject* step_;
    ScriptArray* body_;
    ScriptLoopForm* form_;  // the iterations' flattened form
};

class ScriptWhileStatement : public ScriptStatement {
public:
    ScriptWhileStatement(ScriptObject* condition, ScriptArray* body);
    ~ScriptWhileStatement() override;
    int exec(ScriptCall* context) override;

private:
    ScriptObject* condition_;
    ScriptArray* body_;
};

class ScriptBreakStatement : public ScriptStatement {
public:
    int exec(ScriptCall*) override { return kScriptBreak; }
};

class ScriptContinueStatement : public ScriptStatement {
public:
    int exec(ScriptCall*) override { return kScriptContinue; }
};

// The items of a var statement.
class ScriptBlockStatement : public ScriptStatement {
public:
    explicit ScriptBlockStatement(ScriptArray* list) : list_(list) {}
    ~ScriptBlockStatement() override { scriptDisposeList(list_); }
    int exec(ScriptCall* context) override { return scriptRunList(list_, context); }

private:
    ScriptArray* list_;
};

// for..in and with parse but never compile: they do nothing.
class ScriptForInStatement : public ScriptStatement {
public:
    ScriptForInStatement(ScriptObject* variable, ScriptObject* object, ScriptArray* body);
    ~ScriptForInStatement() override;
    int exec(ScriptCall*) override { return kScriptNormal; }

private:
    ScriptObject* variable_;
    ScriptObject* object_;
    ScriptArray* body_;
};

class ScriptWithStatement : public ScriptStatement {
public:
    ScriptWithStatement(ScriptObject* object, ScriptArray* body);
    ~ScriptWithStatement() override;
    int exec(ScriptCall*) override { return kScriptNormal; }

private:
    ScriptObject* object_;
    ScriptArray* body_;
};

class ScriptFunction {
public:
    // Appended to the program by ScriptProgram::newFunction, which makes it
    // the current function.
    ScriptFunction(const char* name, ScriptProgram* program);
    ScriptFunction(const ScriptFunction&) = delete;
    ScriptFunction& operator=(const ScriptFunction&) = delete;
    ~ScriptFunction();

    void addParameter(const char* name);
    // A new local and a variable node for its slot.
    ScriptLocalVar* declareLocal(const char* name);
    // A local or parameter (latest first), else a global object, else a new
    // local: every other identifier is a local created where it first appears.
    ScriptObject* resolveName(const char* name);
    // Stores the body and ends the current function.
    void setBody(ScriptArray* body);

    const char* getName() const { return name_.getString(); }
    ScriptArray* getBody() const { return body_; }
    int32_t getParameterCount() const { return parameterCount_; }
    int32_t getLocalCount() const { return localCount_; }
    int32_t getFrameSize() const { return parameterCount_ + localCount_; }
    const char* getSlotName(int32_t slot) { return static_cast<const char*>(names_.peek(slot)); }
    // The expression of a body that only returns a pure expression, else null.
    ScriptObject* getPureReturn() const { return pureReturn_; }
    ScriptProgram* getProgram() const { return program_; }
    // The Script node that owns the program.
    YvNode* scriptNode() const;

private:
    ScriptArray* body_ = nullptr;
    YvString name_;
    int32_t parameterCount_ = 0;
    int32_t localCount_ = 0;
    ScriptArray names_;  // own texts: parameters, then locals
    ScriptProgram* program_;
    ScriptObject* pureReturn_ = nullptr;
};

// The counters of the script activations running on this thread that every
// step reads, so that ScriptCall::step and charge run inline; the rest of the
// thread's run state is the interpreter's own. The engine library is loaded
// with the program, never opened later: the counters sit in the static TLS
// block and are reached without a call.
struct ScriptStepCounters {
    int64_t stepsLeft = 0;
    int32_t untilClock = 0;  // steps until the clock is read again
    bool stopping = false;
    bool outside = false;  // a call from outside is running
};
extern thread_local constinit ScriptStepCounters scriptStepCounters __attribute__((tls_model("initial-exec")));

// One call site of a function. Its frame is the one of the activation that runs.
class ScriptCall : public ScriptObject {
public:
    // Takes a reference on each argument.
    ScriptCall(ScriptFunction* function, ScriptArray* arguments);
    ~ScriptCall() override;

    void eval(ScriptValue& out, ScriptCall* context) override;

    ScriptFunction* getFunction() const { return function_; }
    ScriptArray& getArguments() { return arguments_; }
    ScriptValue* getFrame() const { return frame_; }
    // The slots of the frame while the bound function runs (0 for a built-in).
    int32_t getFrameSize() const { return frameSize_; }
    ScriptValue& getReturnSlot() { return returnSlot_; }
    // The name of the context's function; empty without one.
    static const char* functionName(const ScriptCall* context);

    // Largest number of steps a call from outside may take; 10,000,000 unless
    // set otherwise. Process-wide.
    static void setStepBudget(int64_t steps);
    static int64_t getStepBudget();
    // Largest number of nested activations.
    static constexpr int32_t kMaxDepth = 1000;
    // Largest frame of a function whose call reads its pure return expression
    // on a frame of the call's own (runPureReturn).
    static constexpr int32_t kPureReturnFrame = 4;
    // Counts one step (a loop iteration); false once the budget is spent, after
    // reporting it once in the context's name.
    static bool step(ScriptCall* context) {
        ScriptStepCounters& run = scriptStepCounters;
        if (run.stopping) return false;
        --run.stepsLeft;
        const bool clockDue = --run.untilClock < 0;
        if (!clockDue && run.stepsLeft >= 0) return true;
        return settleBudget(clockDue, context);
    }
    // True while a spent budget or depth makes every activation unwind.
    static bool stopping() { return scriptStepCounters.stopping; }
    // True when a call made now would pass the depth and stack checks, with
    // room to spare for the frames between here and the call: a loop that
    // runs calls inline asks once before it starts.
    static bool hasCallRoom();
    // Makes every activation of the current call from outside unwind, after a
    // script error has been reported.
    static void stop();
    // Longest string a script may build (bytes).
    static constexpr int64_t kMaxStringLength = int64_t(32) << 20;
    // Longest time a call from outside may run, and all calls of one frame
    // together (ScriptFrameBudget); past it the call stops as past its steps.
    static constexpr int kTimeBudgetMs = 100;
    // The time a call from outside may run, and a frame's scripts together,
    // kTimeBudgetMs unless changed (tests that count steps on a loaded machine
    // and benchmarks widen it).
    static void setTimeBudget(int milliseconds);
    static int getTimeBudget();
    // True when a call ran out of its steps, time or memory since the last
    // question.
    static bool takeBudgetExceeded();
    // Counts, before it is done, the work of a built-in whose cost grows with
    // its data (texts of lists, sums of strings, list growth, conversions) in
    // steps of the budget. False when the steps or the time left cannot cover
    // it: the call then stops with the same message as a spent budget, and the
    // built-in does nothing. Outside a call from outside it always succeeds.
    static bool charge(int64_t steps, ScriptCall* context = nullptr) {
        ScriptStepCounters& run = scriptStepCounters;
        if (!run.outside) return true;
        if (run.stopping) return false;
        run.stepsLeft -= steps;
        // Small charges look at the clock as often as steps do.
        const bool clockDue = steps >= kStepsPerClockRead || (run.untilClock -= int32_t(steps)) < 0;
        if (!clockDue && run.stepsLeft >= 0) return true;
        return settleCharge(clockDue, context);
    }
    // The scripts' memory limit: the bytes the field objects of all scripts
    // may hold together (ScriptHeap); kMemoryLimit unless set otherwise (the
    // browser sets it from its settings).
    static constexpr int64_t kMemoryLimit = int64_t(256) << 20;
    static void setMemoryLimit(int64_t bytes);
    static int64_t getMemoryLimit();
    // Counts bytes a script operation is about to keep. False when the scripts
    // would then hold more than the limit: the call stops with a message, and
    // the operation does not grow. Outside a call from outside it always
    // succeeds.
    static bool chargeMemory(int64_t bytes, ScriptCall* context = nullptr);

protected:
    // Steps between two looks at the clock.
    static constexpr int32_t kStepsPerClockRead = 1024;
    // The tail that step and charge share, once the steps are taken: the clock
    // is read when due; spent steps or time stop the call with the message,
    // the frame's spent allowance stops it without blame. A charge without a
    // context names the innermost running activation.
    static bool settleBudget(bool clockDue, const ScriptCall* context);
    static bool settleCharge(bool clockDue, const ScriptCall* context);

    // Runs the function with the arguments already in place of the frame.
    void run(ScriptValue& out, ScriptCall* context);
    // A function that only returns a pure expression, called with numbers:
    // the expression is read on a small frame of the call's own, without the
    // frame stack or the statements. False, with nothing done, when the frame
    // is larger, or an argument or the expression gives no number.
    bool runPureReturn(ScriptObject* value, ScriptValue& out, ScriptCall* context);
    // Runs the bound function: evaluates arguments, runs the body.
    void callFunction(ScriptValue& out, ScriptCall* context);

    ScriptFunction* function_;
    ScriptArray arguments_;
    ScriptValue* frame_ = nullptr;
    int32_t frameSize_ = 0;
    ScriptValue returnSlot_;
};

// Opens a frame's allowance of script time for the life of the scope: the calls
// from outside made meanwhile end together within ScriptCall::getTimeBudget. A
// nested scope changes nothing.
class ScriptFrameBudget {
public:
    ScriptFrameBudget();
    ~ScriptFrameBudget();
    ScriptFrameBudget(const ScriptFrameBudget&) = delete;
    ScriptFrameBudget& operator=(const ScriptFrameBudget&) = delete;

private:
    bool outer_;
};

// A call by name of a function defined later in the text, or of a built-in.
class ScriptNamedCall : public ScriptCall {
public:
    ScriptNamedCall(const char* name, ScriptArray* arguments);
    void eval(ScriptValue& out, ScriptCall* context) override;
    // Binds to the program's function of that name; false when there is none
    // (the call then stays a built-in and remembers the Browser global).
    bool resolve(ScriptProgram* program);
    const char* getName() const { return name_.getString(); }

private:
    void callBuiltin(ScriptValue& out, ScriptCall* context);
    // print, trace, parseInt, parseFloat and toString over the evaluated
    // arguments in the frame; anything else is an undefined function.
    void runBuiltin(int32_t n, ScriptCall* context);

    YvString name_;
    ScriptObject* browser_ = nullptr;
    ScriptProgram* program_ = nullptr;
};

class ScriptProgram {
public:
    explicit ScriptProgram(YvNode* owner = nullptr);
    ScriptProgram(const ScriptProgram&) = delete;
    ScriptProgram& operator=(const ScriptProgram&) = delete;
    ~ScriptProgram();

    // -1 without text; 1 when the compile counted no error, else 0. Takes the
    // process-wide compile lock.
    int compile(const char* text, const char* scriptName = nullptr);
    // The tokens of a text as the parser would see them, up to the end of the
    // text; for tools and tests. Takes the compile lock.
    struct Token {
        int code;
        double number;
        std::string text;
    };
    std::vector<Token> scan(const char* text);
    // The name is not copied: the caller keeps it alive.
    void addGlobal(const char* name, ScriptReference* object);
    ScriptObject* findGlobal(const char* name) const;
    ScriptFunction* findFunction(const char* name) const;
    // Binds every call by name made during the compile; nothing after a failed
    // compile (the calls may be gone with the discarded parse).
    bool resolveCalls();
    int32_t getErrorCount() const { return errorCount_; }
    int32_t getFunctionCount() const { return functions_.getCount(); }
    ScriptFunction* getFunction(int32_t i) const { return static_cast<ScriptFunction*>(functions_.peek(i)); }
    const char* getScriptName() const { return name_.getString(); }
    YvNode* getOwner() const { return owner_; }
    // Compile messages go here; null means theReporter.
    void setMessageSink(Reporter* sink) { sink_ = sink; }
    Reporter* getMessageSink() const { return sink_; }

    // Parser and scanner side (under the compile lock).
    ScriptFunction* newFunction(const char* name);
    void addUnresolvedCall(ScriptNamedCall* call) { unresolved_.append(call); }
    // Counts the error and reports it with the line and the text around the
    // read position.
    void reportParseError(const char* message);
    // The next character of the text (0 at its end); counts lines.
    int readChar();
    void unreadChar(int c);
    int32_t getLine() const { return line_; }

    // The program being compiled, and the function being parsed.
    static ScriptProgram* current();
    static ScriptFunction* currentFunction();
    static void setCurrentFunction(ScriptFunction* function);
    // The sink for messages raised while compiling: the current program's sink
    // when it has one, else theReporter.
    static Reporter* compileSink();
    // The process-wide compile lock; the Script node holds it around creating,
    // filling and compiling a program. Recursive, so compile may take it again.
    static std::recursive_mutex& compileLock();

private:
    const char* text_ = nullptr;
    int32_t length_ = 0;
    int32_t position_ = 0;
    int32_t line_ = 0;
    ScriptArray globals_;  // name, object pairs
    ScriptArray functions_;
    ScriptArray unresolved_;
    int32_t errorCount_ = 0;
    YvString name_;
    YvNode* owner_;
    Reporter* sink_ = nullptr;
};

// Runs the parser over the current program's text (ScriptGrammar.y).
void scriptParse();
// Runs the scanner alone over the current program's text (ScriptScanner.l).
void scriptScanTokens(std::vector<ScriptProgram::Token>& tokens);
