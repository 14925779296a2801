#include "vrml/YBrowserServices.h"

#include "core/Ymodel.h"

YBrowserServices* BrowserServicesOf(YView* browser) { return dynamic_cast<YBrowserServices*>(browser); }
