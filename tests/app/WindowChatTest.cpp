// A chat node of the loaded world in the running program: the window's timer
// runs the chat connection to the world's server with a new user's settings,
// and the server's texts reach the chat bar's list.
#include "WindowFixture.h"

#include "nodes/mWstuff/mWIrcConnection.h"
#include "support/TestIrcServer.h"
#include "vrml/YvScene.h"

namespace {

using namespace windowtest;

TEST_F(WindowTest, ChatTextsReachTheChatBar) {
    if (irctest::NgircdPath().empty()) GTEST_SKIP() << "ngircd is not installed";
    irctest::Server server;
    ASSERT_TRUE(server.Running()) << server.Log();
    // The settings of a new user: override on, no server of their own.
    SetAppSettings(settings.get());
    WriteWorld("world.wrl", "#VRML V2.0 utf8\nDEF CHAT mWIrcConnection { irc_serverUrl \"" + server.Address() +
                                "\" room_name \"room\" this_participantAlias \"tester\" }\n");
    Start();
    YvScene* scene = frame->View()->browser->GetScene();
    auto* chat = scene ? static_cast<mWIrcConnection*>(scene->findNode(YvAtom("CHAT"))) : nullptr;
    ASSERT_NE(chat, nullptr);
    YvSFBool enter(true);
    chat->enterRoom(&enter);
    wxComboBox* list = frame->ChatCombo();
    ASSERT_NE(list, nullptr);
    const bool welcomed = Pump([&] {
        for (unsigned i = 0; i < list->GetCount(); ++i)
            if (list->GetString(i).utf8_string().find("Welcome to the test server") != std::string::npos) return true;
        return false;
    }, 10000);
    SetAppSettings(nullptr);
    EXPECT_TRUE(welcomed) << "the server's message of the day in the chat bar";
    EXPECT_STREQ(chat->Error_occured.getValue(), "");
}

}  // namespace
