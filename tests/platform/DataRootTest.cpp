// The data root follows the user's data folder, never the current directory,
// and a test can set its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/DataRoot.h"

namespace {

// Sets an environment variable (null: unsets it) for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

TEST(DataRoot, FollowsTheUserDataFolder) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string root;
    } const cases[] = {
        {"/x/data", "/home/u", "/x/data/tovel/"},
        {"/x/data/", "/home/u", "/x/data/tovel/"},
        {nullptr, "/home/u", "/home/u/.local/share/tovel/"},
        {"relative", "/home/u", "/home/u/.local/share/tovel/"},  // only an absolute folder counts
    };
    for (const Case& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(platform::DataRoot(), c.root) << (c.xdg ? c.xdg : "(unset)");
        platform::SetDataRoot("/t/root");
        EXPECT_EQ(platform::DataRoot(), "/t/root/");
        platform::SetDataRoot("");
        EXPECT_EQ(platform::DataRoot(), c.root);
    }
}
