// Result-code texts and the error text.
#include <gtest/gtest.h>

#include "render/YD3Device.h"

namespace {

// Each case pairs a result code with the exact text GetErrorName must return. The cases cover
// success, general failures, surface codes, MakeDxResult codes inside the named set, and codes
// just outside it: 222 lies between the listed 220 and 225, and 794 is one past the 781 to 793
// range.
TEST(YD3DeviceError, ErrorNames) {
    struct Case {
        HRESULT code;
        const char* text;
    };
    const Case cases[] = {
        {0, "No error."},
        {E_NOTIMPL, "Action not supported."},
        {E_FAIL, "Generic failure."},
        {DDERR_OUTOFVIDEOMEMORY,
         "Out of Video Memory\n You may close some other 3D Windows or reduce the window "
         "size\nChoosing a software mode now <Enter>..."},
        {DDERR_SURFACELOST,
         "Access to this surface is being refused because the surface memory is gone. The "
         "DirectDrawSurface object representing this surface should have Restore called on it."},
        {DDERR_WASSTILLDRAWING,
         "Informs DirectDraw that the previous Blt which is transfering information to or "
         "from this Surface is incomplete."},
        {MakeDxResult(787), "The file was not found."},
        {MakeDxResult(781), "D3DRMERR_BADOBJECT"},
        {MakeDxResult(793), "D3DRMERR_UNABLETOEXECUTE"},
        {MakeDxResult(222), "Unrecognized error value."},
        {MakeDxResult(794), "Unrecognized error value."},
        {0x12345, "Unrecognized error value."},
    };
    // The code is printed in hex on failure, so a wrong entry can be found among the many similar
    // offsets.
    for (const Case& c : cases) EXPECT_STREQ(YD3Device::GetErrorName(c.code), c.text) << std::hex << c.code;

    // Every code that has its own name is gathered here. The total must match ErrorNameCount, so
    // the table and this list must change together.
    std::vector<HRESULT> keys = {0, E_NOTIMPL, E_FAIL, E_OUTOFMEMORY, E_INVALIDARG};
    for (int n : {5,   10,  20,  40,  55,  90,  95,  100, 110, 120, 130, 145, 150, 160, 170, 180,
                  205, 210, 212, 215, 220, 225, 230, 240, 250, 255, 260, 280, 290, 310, 316, 317,
                  320, 330, 335, 340, 350, 360, 380, 382, 384, 387, 400, 410, 420, 430, 440, 450,
                  460, 470, 480, 490, 510, 520, 537, 540, 695, 700, 701, 705, 706}) {
        keys.push_back(MakeDxResult(n));
    }
    for (auto [from, to] : {std::pair{560, 589},
                            {710, 717},
                            {720, 738},
                            {740, 747},
                            {750, 752},
                            {760, 763},
                            {770, 774},
                            {781, 793}}) {
        for (int n = from; n <= to; ++n) keys.push_back(MakeDxResult(n));
    }
    // 5 starting codes, 61 single offsets and 90 from the ranges (30 + 8 + 19 + 8 + 3 + 4 + 5 +
    // 13) make 156.
    ASSERT_EQ(keys.size(), 156u);
    EXPECT_EQ(YD3Device::ErrorNameCount(), 156);
    // No gathered code may fall through to the fallback text; this also catches a gap inside one
    // of the ranges.
    for (HRESULT k : keys) {
        EXPECT_STRNE(YD3Device::GetErrorName(k), "Unrecognized error value.") << std::hex << k;
    }
}

// The error text is built as a string and cut explicitly: it never outgrows
// its 256 bytes and always ends with the line break.
TEST(YD3DeviceError, ErrorTextIsCutToFit) {
    struct Case {
        const char* name;
        HRESULT code;
        std::string message;
        std::string expected;  // empty: only the length and ending are checked
    };
    // 600 characters is far past the limit, so the cut has to fall inside the message itself.
    const std::string longMessage(600, 'x');
    const Case cases[] = {
        {"code text replaces %s", E_FAIL, "Clearing the back buffer failed.\n%s",
         "Clearing the back buffer failed.\nGeneric failure.\r\n"},
        {"message without code text", E_FAIL, "D3D device not created.\n", "D3D device not created.\n\r\n"},
        {"long message", E_FAIL, longMessage, longMessage.substr(0, 253) + "\r\n"},
        {"long code text", DDERR_SURFACELOST, std::string(200, 'y') + "\n%s", ""},
    };
    // A fresh device for each case keeps one case's text out of the next. For the long message,
    // 253 characters plus the two-byte line break make 255, one below kErrorTextSize, which leaves
    // room for the terminator. A message with its own trailing newline keeps it, so that text ends
    // "\n\r\n".
    for (const Case& c : cases) {
        YD3Device device;
        // SetError returns 0 for every case and records the code that GetLastResult reports.
        EXPECT_EQ(device.SetError(c.code, c.message), 0) << c.name;
        const std::string text = device.GetErrorText();
        EXPECT_EQ(device.GetLastResult(), c.code) << c.name;
        EXPECT_LE(text.size(), YD3Device::kErrorTextSize - 1) << c.name;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << c.name;
        if (!c.expected.empty()) {
            EXPECT_EQ(text, c.expected) << c.name;
        }
    }
}

// Each supported depth maps to its own flag value. An unsupported depth such as 15 yields -100
// cast to DWORD, not zero.
TEST(YD3DeviceError, DepthBits) {
    const std::pair<int, DWORD> cases[] = {
        {1, 0x4000}, {2, 0x2000}, {4, 0x1000}, {8, 0x800},
        {16, 0x400}, {24, 0x200}, {32, 0x100}, {15, static_cast<DWORD>(-100)}};
    for (auto [depth, bits] : cases) EXPECT_EQ(YD3Device::DepthToBits(depth), bits) << depth;
}

}  // namespace
