// A texture whose image is a live web page, borrowed from the browser's pool of
// hidden pages. The world drives it through fields: pointer positions become
// clicks and hovering on the page, events navigate, scroll and mark links.
#pragma once

#include "media/YvTexture.h"
#include "vrml/YvMFString.h"
#include "vrml/YvSFImage.h"

class mWWebTexture : public YvTexture {
    RT_DECLARE_TYPE()
public:
    // Page size and thumbnail size of the pool's pages.
    static constexpr int32_t kPageSize = 1024;
    static constexpr int32_t kThumbnailSize = 32;

    mWWebTexture();
    YvFieldData* getFieldData() override;

    // Handlers. Navigation and scrolling act on the node's page from the
    // browser's pool; until the pool reaches the nodes they change nothing.
    int goHome(YvField* value);
    int goForward(YvField* value);
    int goBack(YvField* value);
    int doReload(YvField* value);
    int doStop(YvField* value);
    int doScroll(YvField* value);
    int doOpenInOldSchoolWindow(YvField* value);
    // Stores the wanted level (0 the full page, 2 the thumbnail).
    int doActivate(YvField* value);

    YvSFString URL;
    YvSFImage image;
    YvSFInt32 resolution{0};  // level shown: 0 the page, 2 the thumbnail
    YvSFBool repeatS{false};
    YvSFBool repeatT{false};
    YvSFFloat hitX{0.0f};
    YvSFFloat hitY{0.0f};
    YvMFString containedLinks;
    YvSFString UIMode;
    YvSFString cachefile;
    YvMFString markedLinks;
    YvSFVec2f mouseclick;
    YvSFVec2f mouseover;
    YvSFBool pageComplete{false};

    int32_t wantedLevel = 0;

    static YvClassFields fields;
};
