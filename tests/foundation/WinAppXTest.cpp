// The application's state store in the user's settings file.
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"
#include "platform/SettingsStore.h"
#include "support/TempFolder.h"
#include "support/ByteStreams.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace win_appx_test {

namespace {

class WinAppXTest : public ::testing::Test {
protected:
    // m_folder creates a fresh temporary folder before SetUp runs, and the settings file is
    // redirected into it, so no two tests share stored values and none touches the user's real
    // settings.
    void SetUp() override { tarnwick::RedirectSettingsFolder(m_folder.Path().string()); }
    TempFolder m_folder;
};

} // namespace

TEST_F(WinAppXTest, StateBlobRoundTripsThroughTheSettingsFile)
{
    std::vector<uint8_t> written;
    {
        CWinAppX app;
        EXPECT_EQ(CWinAppX::GetApp(), &app);
        CByteStream view;
        {
            CParameterStreamer writer(view, CParameterStreamer::modeWrite);
            writer.PutString("CurrentMap", "Topo50");
            // A negative value goes in through PutUInt as its 32-bit pattern, so -2060000000 is
            // stored as 2234967296; the read further down casts it back to int32_t.
            writer.PutUInt("WLongitude", static_cast<uint32_t>(-2060000000));
        }
        app.SetStream("QuillonView", view);
        // Four raw bytes, a zero byte among them, show that a stream's contents are stored as
        // bytes and not as text.
        app.SetStream("Binary", StreamOf(std::string("\0\xFF\r\n", 4)));
        app.SaveAppState("TarnwickData");
        written = tarnwick::ReadSettingsBytes("TarnwickData");
        CByteStream expected;
        app.GetAppStateData().Save(expected);
        // The settings value must be exactly the bytes the state map's own Save produces, with
        // nothing added before or after them.
        EXPECT_EQ(written, std::vector<uint8_t>(expected.GetData(), expected.GetData() + expected.GetSize()));
    }
    // Destroying the application object clears the pointer that GetApp returns.
    EXPECT_EQ(CWinAppX::GetApp(), nullptr);

    CWinAppX app;
    app.LoadAppState("TarnwickData");
    CByteStream* view = app.GetStream("QuillonView");
    ASSERT_NE(view, nullptr);
    // The loaded stream is rewound so that the reader starts at its first parameter.
    view->SetPosition(0);
    CParameterStreamer reader(*view, CParameterStreamer::modeRead);
    EXPECT_EQ(reader.GetString("CurrentMap"), "Topo50");
    EXPECT_EQ(static_cast<int32_t>(reader.GetUInt("WLongitude")), -2060000000);

    // Saving what was just loaded must reproduce the first file byte for byte.
    app.SaveAppState("TarnwickData");
    EXPECT_EQ(tarnwick::ReadSettingsBytes("TarnwickData"), written);
}

TEST_F(WinAppXTest, MissingOrForeignValuesReadAsEmpty)
{
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, tarnwick::kSettingsOrganisation,
                           tarnwick::kSettingsApplication);
        settings.setValue("Settings/TextValue", "text, not bytes");
    }
    for (const char* name : {"Missing", "TextValue"}) {
        SCOPED_TRACE(name);
        // The stream starts out full, so the checks show that ReadSettingsBlob empties and rewinds
        // it rather than leaving the old bytes behind.
        CByteStream stream = StreamOf("previous contents");
        CWinAppX::ReadSettingsBlob(name, stream);
        EXPECT_EQ(stream.GetSize(), 0);
        EXPECT_EQ(stream.GetPosition(), 0);
    }

    CWinAppX app;
    app.SetStream("Old", StreamOf("x"));
    // A missing value also clears the streams already held, so none is left.
    app.LoadAppState("Missing");
    EXPECT_EQ(app.GetAppStateData().GetCount(), 0);
}

TEST_F(WinAppXTest, WriteSettingsBlobStoresAllBytesWhateverThePosition)
{
    CByteStream stream = StreamOf("L=120;T=80");
    // Position 5 falls in the middle of the ten bytes; the whole stream must still be stored, not
    // only the bytes after the position.
    stream.SetPosition(5);
    CWinAppX::WriteSettingsBlob("CoordSearch", stream);
    CByteStream read;
    CWinAppX::ReadSettingsBlob("CoordSearch", read);
    EXPECT_TRUE(read.Equals(stream));
    EXPECT_EQ(read.GetPosition(), 0);
}

TEST_F(WinAppXTest, CorruptStoredBlobStillStarts)
{
    // One readable record named Good comes first, followed by one that cannot be read in full.
    // Loading keeps what came before the damage, drops the rest and does not fail.
    std::string damaged = std::string("\x04\0\0\0Good\x02\0\0\0ok", 14) + std::string("\x03\0\0\0Bad\xFF\xFF\xFF\x7F", 11);
    tarnwick::WriteSettingsBytes("TarnwickData", damaged.data(), damaged.size());
    CWinAppX app;
    app.LoadAppState("TarnwickData");
    EXPECT_EQ(app.GetAppStateData().GetCount(), 1);
    ASSERT_NE(app.GetStream("Good"), nullptr);
    EXPECT_EQ(app.GetStream("Bad"), nullptr);
}

} // namespace win_appx_test
