// The main of every test program: a Qt application on the offscreen platform,
// the C numeric locale, the user's settings and data folders redirected to a
// temporary folder, and message boxes answered without blocking.
#include "platform/MessageBox.h"
#include "platform/NumericLocale.h"
#include "platform/UiThread.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// GoogleTest picks a shard's tests from these variables before any test
// runs; the test programs a test starts as children must run what they are
// told, not a share of it.
class ShardVariablesEnd : public ::testing::Environment {
public:
    void SetUp() override
    {
        unsetenv("GTEST_TOTAL_SHARDS");
        unsetenv("GTEST_SHARD_INDEX");
        unsetenv("GTEST_SHARD_STATUS_FILE");
    }
};

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string home = (std::filesystem::temp_directory_path() /
                        ("tarnwick-home-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(home);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    // The runtime folder holds sockets: the owner's alone, as the desktop makes it.
    std::filesystem::create_directories(home + "/runtime");
    std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
    // No test reaches a real printer: CUPS is asked at a socket that is not there.
    setenv("CUPS_SERVER", (home + "/runtime/no-cups.sock").c_str(), 1);

    QApplication app(argc, argv);
    tarnwick::UseCNumericLocale();
    tarnwick::MarkUiThread();
    // A box that no test expects is answered with its first button rather than blocking.
    tarnwick::SetMessageBoxHook([](const tarnwick::MessageBoxRequest& request) {
        return tarnwick::DefaultAnswer(request.buttons);
    });

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ShardVariablesEnd);
    int result = RUN_ALL_TESTS();
    std::error_code error;
    std::filesystem::remove_all(home, error);
    return result;
}
