// A for loop that only computes numbers into local variables, run on plain
// numbers: every part of it (condition, body statements, step) is an
// assignment of a pure expression to a local variable, or of a call of a
// function that only returns one (run inline), a ++ or -- of a local variable,
// or a pure condition. Such a loop writes nothing but numbers, so once the
// variables it reads before writing hold numbers, every variable it touches
// holds one until the loop ends: the loop copies them into registers of its
// own, runs without looking at kinds of value, and writes them back when it
// ends. Its operations name their registers (the variables', its constants'
// and its temporaries'), and a comparison that ends the loop is one operation.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "script/ScriptExpressions.h"

class ScriptNumberLoop {
public:
    // The loop's form, or null when a part is no number statement (or the loop
    // needs more registers than it keeps).
    static std::unique_ptr<ScriptNumberLoop> make(ScriptObject* condition, ScriptArray* body, ScriptObject* step);

    enum Result {
        kNotRun,   // a variable read before written holds no number: nothing done
        kEnded,    // the condition became false
        kStopped,  // the call's budget is spent
        kLeft,     // an operator would give a message: position says where
    };
    // Runs the iterations, each counting a step first. After kLeft, position
    // is where the ordinary way resumes the iteration (as ScriptLoopForm::run
    // gives it), with nothing of that part done.
    Result run(ScriptCall* context, int32_t& position) const;

    // The most registers a loop keeps.
    static constexpr int32_t kMaxRegisters = 128;

    struct Op {
        int32_t kind;
        int32_t target;  // the register written
        int32_t left;    // the registers read
        int32_t right;
        int32_t code = 0;      // the operator of a kind without its own
        int32_t position = 0;  // the part it belongs to, for kLeft
        ScriptRemainder remainder{};
    };
    // A variable the loop keeps in a register.
    struct Variable {
        int32_t slot;
        int32_t reg;
        // Read before it is first written: it must hold a number when the loop
        // starts. Else the operation that first writes it.
        bool readFirst;
        int32_t firstWrite;
        bool written;  // written back when the loop ends
    };

private:
    friend class ScriptNumberLoopBuilder;
    ScriptNumberLoop() = default;

    std::vector<Op> ops_;
    std::vector<Variable> variables_;
    std::vector<double> constants_;  // in the registers after the variables'
    int32_t frameNeeded_ = 0;        // one past the largest slot used
    bool hasCalls_ = false;          // a statement calls a function inline
    // The variable's register the run puts in the accumulator before the
    // first iteration, or -1.
    int32_t startAccumulator_ = -1;
};
