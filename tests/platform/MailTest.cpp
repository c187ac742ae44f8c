// The mail program is found on the PATH; attachments wait in one private
// folder per run.
#include "platform/Mail.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace mail_test {

namespace fs = std::filesystem;

namespace {

// Sets PATH for the life of the object.
class PathSetting {
public:
    explicit PathSetting(const std::string& path) : m_old(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        setenv("PATH", path.c_str(), 1);
    }
    ~PathSetting() { setenv("PATH", m_old.c_str(), 1); }

private:
    std::string m_old;
};

} // namespace

TEST(Mail, AvailableOnlyWhenXdgEmailIsOnThePath)
{
    QTemporaryDir bin;
    {
        PathSetting path(bin.path().toStdString());
        EXPECT_FALSE(tarnwick::IsMailAvailable());
    }
    const fs::path program = fs::path(bin.path().toStdString()) / "xdg-email";
    std::ofstream(program) << "#!/bin/sh\nexit 0\n";
    fs::permissions(program, fs::perms::owner_all);
    PathSetting path(bin.path().toStdString());
    EXPECT_TRUE(tarnwick::IsMailAvailable());
}

TEST(Mail, AttachmentsWaitInOnePrivateFolderForTheRun)
{
    const std::string folder = tarnwick::MailAttachmentFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(tarnwick::MailAttachmentFolder(), folder);
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

} // namespace mail_test
