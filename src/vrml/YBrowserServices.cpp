/*
 * Exposes a browser view through the services interface it implements.
 */
#include "vrml/YBrowserServices.h"

#include "core/Ymodel.h"

YBrowserServices* BrowserServicesOf(YView* browser) { return browser; }
