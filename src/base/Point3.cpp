/*
 * Passes x, y and z through the stream in that order and stops at the first failure.
 */
#include "base/Point3.h"

#include "base/TextForms.h"

int Point3::Io(AStream& s) {
    if (!s.plainTriples && IoFailed(s, s.IoChar('('))) return -1;
    for (float* v : {&x, &y, &z})
        if (IoFailed(s, s.IoFloat(*v))) return s.status;
    if (!s.plainTriples && IoFailed(s, s.IoChar(')'))) return -1;
    return s.status;
}
