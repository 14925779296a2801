// Sending a value that was written straight into a field: the field is marked
// changed and its routes run (with the notify bit clear meanwhile, so a loop of
// routes stops), but the container's field-change reaction does not run and the
// default mark stays. Interpolators and the extension nodes send this way.
#pragma once

#include "vrml/YvField.h"

inline void yvForwardChanged(YvField& field) {
    const bool notify = field.enableNotify(false);
    field.sendChanged();  // with the notify bit clear: only marks the field changed
    if (notify && field.getConnections()) field.forwardEvent();
    field.enableNotify(notify);
}
