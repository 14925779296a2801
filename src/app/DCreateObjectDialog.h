// The Create Object dialog (dialog 123, modal): the shape's type and its steps,
// surface parameter ranges, radius and height. The values live in the view
// between uses; the view builds the shape from them on OK.
#pragma once

#include "app/DialogBinder.h"

struct CreateObjectValues;

class DCreateObjectDialog : public BoundDialog {
public:
    enum { kType = 173, kStepsX = 223, kStepsY = 225, kUMin = 226, kUMax = 227, kVMin = 228, kVMax = 229,
           kRadius = 175, kHeight = 231, kAppend = 369 };

    DCreateObjectDialog(wxWindow* parent, CreateObjectValues& values);
};
