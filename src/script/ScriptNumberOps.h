// The operators of the interpreter's number forms (flattened expressions and
// loops), on plain numbers: what the expression nodes give for two numbers,
// without building values.
#pragma once

#include <cstdint>

#include "script/ScriptExpressions.h"

// One operator on two numbers (a holds the left and receives the result);
// false for an operator that would give a message, which the ordinary way
// then reports.
inline bool scriptNumberOperator(int32_t code, double& a, double b, ScriptCall* context) {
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
