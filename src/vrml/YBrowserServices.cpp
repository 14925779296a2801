#include "vrml/YBrowserServices.h"

#include "core/Ymodel.h"

YBrowserServices* BrowserServicesOf(YView* browser) { return dynamic_cast<YBrowserServices*>(browser); }

// A browser with services gets the redraw mark through them; one without still
// has its scene-changed flag set.
YView* YvNode::touchBrowser() {
    YView* browser = getBrowser();
    if (YBrowserServices* services = BrowserServicesOf(browser)) services->MarkRedraw();
    else YView::TouchBrowser(this);
    return browser;
}
