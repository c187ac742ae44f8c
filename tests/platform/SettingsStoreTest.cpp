// The settings store: binary values in a real file, read back byte for byte,
// also by a second process.
#include "platform/SettingsStore.h"
#include "support/TempFolder.h"

#include "support/ChildTestRun.h"

#include <QSettings>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace settings_store_test {

using namespace tarnwick;

namespace {

// Every byte value, line ends, NULs and the text QSettings itself uses to mark
// byte arrays, so that no escaping of the file format can hide a change.
std::vector<uint8_t> AwkwardBytes()
{
    std::vector<uint8_t> bytes;
    for (int round = 0; round < 2; ++round)
        for (int value = 0; value < 256; ++value)
            bytes.push_back(static_cast<uint8_t>(value));
    for (char ch : std::string("@ByteArray(\\0\r\n;=\"x\")\n[Settings]\n"))
        bytes.push_back(static_cast<uint8_t>(ch));
    bytes.push_back(0);
    return bytes;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { RedirectSettingsFolder(m_folder.Path().string()); }
    TempFolder m_folder;
};

} // namespace

TEST_F(SettingsStoreTest, BinaryValueRoundTripsThroughARealFile)
{
    std::vector<uint8_t> bytes = AwkwardBytes();
    ASSERT_TRUE(WriteSettingsBytes("TarnwickData", bytes.data(), bytes.size()));

    std::filesystem::path file = SettingsFilePath();
    EXPECT_EQ(file.parent_path().parent_path(), m_folder.Path());
    EXPECT_EQ(file.parent_path().filename(), "DelvarnSoftware");
    EXPECT_TRUE(std::filesystem::is_regular_file(file));

    EXPECT_EQ(ReadSettingsBytes("TarnwickData"), bytes);
    // Names are kept with their case.
    EXPECT_TRUE(ReadSettingsBytes("tarnwickdata").empty());
}

TEST_F(SettingsStoreTest, MissingEmptyAndNonBinaryValuesReadAsNothing)
{
    EXPECT_TRUE(ReadSettingsBytes("Nothing").empty());
    EXPECT_TRUE(ReadSettingsBytes("").empty());
    EXPECT_FALSE(WriteSettingsBytes("", "x", 1));

    ASSERT_TRUE(WriteSettingsBytes("Empty", nullptr, 0));
    EXPECT_TRUE(ReadSettingsBytes("Empty").empty());

    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kSettingsOrganisation,
                           kSettingsApplication);
        settings.setValue("Settings/Text", QString("not a record"));
        settings.setValue("Settings/Number", 42);
    }
    EXPECT_TRUE(ReadSettingsBytes("Text").empty());
    EXPECT_TRUE(ReadSettingsBytes("Number").empty());
}

TEST_F(SettingsStoreTest, GroupsKeepTheirValuesApart)
{
    const std::string plain = "plain", toolBars = "tool bars", machine = "machine";
    ASSERT_TRUE(WriteSettingsBytes("State", plain.data(), plain.size()));
    ASSERT_TRUE(WriteSettingsBytes("State", toolBars.data(), toolBars.size(), "Settings\\ToolBars"));
    ASSERT_TRUE(WriteSettingsBytes("State", machine.data(), machine.size(), "Machine"));

    auto text = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
    EXPECT_EQ(text(ReadSettingsBytes("State")), plain);
    EXPECT_EQ(text(ReadSettingsBytes("State", "Settings/ToolBars")), toolBars);
    EXPECT_EQ(text(ReadSettingsBytes("State", "Machine")), machine);
}

TEST_F(SettingsStoreTest, TextValuesOfTheirOwnKeyPath)
{
    // Per-machine values are texts under their own key path, beside the binary records.
    EXPECT_FALSE(ReadSettingsText("AutoLoadPath", "Machine"));
    ASSERT_TRUE(WriteSettingsText("AutoLoadPath", "/srv/maps/Māori place names, 2024", "Machine"));
    EXPECT_EQ(ReadSettingsText("AutoLoadPath", "Machine"), "/srv/maps/Māori place names, 2024");
    EXPECT_FALSE(ReadSettingsText("AutoLoadPath", "Settings"));
    EXPECT_FALSE(ReadSettingsText("", "Machine"));

    // A binary value is no text, and a text is no binary record.
    std::string bytes = "\x01\x02";
    ASSERT_TRUE(WriteSettingsBytes("Binary", bytes.data(), bytes.size(), "Machine"));
    EXPECT_FALSE(ReadSettingsText("Binary", "Machine"));
    EXPECT_TRUE(ReadSettingsBytes("AutoLoadPath", "Machine").empty());

    // A value written by hand without quotes, holding commas, reads back whole.
    {
        QSettings file(QString::fromStdString(SettingsFilePath()), QSettings::IniFormat);
        file.setValue("Machine/Listed", QStringList{"/maps/a", "b"});
    }
    EXPECT_EQ(ReadSettingsText("Listed", "Machine"), "/maps/a, b");
}

// Runs in a second process started by the test below; skipped otherwise.
TEST(SettingsStoreSecondProcess, ReadsWhatTheFirstProcessWrote)
{
    const char* folder = std::getenv("TARNWICK_SETTINGS_FOLDER");
    if (!folder)
        GTEST_SKIP() << "runs only as the second process";
    RedirectSettingsFolder(folder);
    EXPECT_EQ(ReadSettingsBytes("TarnwickData"), AwkwardBytes());
}

TEST_F(SettingsStoreTest, SecondProcessReadsTheStoredFile)
{
    std::vector<uint8_t> bytes = AwkwardBytes();
    ASSERT_TRUE(WriteSettingsBytes("TarnwickData", bytes.data(), bytes.size()));

    ChildTestResult child = RunTestInChild("SettingsStoreSecondProcess.ReadsWhatTheFirstProcessWrote",
                                           {{"TARNWICK_SETTINGS_FOLDER", m_folder.Path().string()}});
    ASSERT_TRUE(child.started);
    EXPECT_FALSE(child.crashed);
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
    EXPECT_EQ(child.output.find("SKIPPED"), std::string::npos) << child.output;
}

} // namespace settings_store_test
