// The proximity dialog: its check on OK, the value each command keeps, and
// the entry point the nearby-features commands call.
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"
#include "support/TempFolder.h"
#include "tools/search/ProximityDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace proximity_dialog_test {

namespace {

// Reads the settings blob kept under a record name, parses it as a parameter block and returns its
// "Proximity" string.
CStringX StoredProximity(const CStringX& record)
{
    CByteStream stream;
    CWinAppX::ReadSettingsBlob(record, stream);
    CParameterStreamer block(stream, CParameterStreamer::modeRead);
    return block.GetString("Proximity");
}

class ProximityDialogTest : public ::testing::Test {
protected:
    // Points the data directory at this test's temporary folder; TearDown puts back the value that
    // was there before.
    void SetUp() override
    {
        m_savedDataDir = qgetenv("TARNWICK_DATA_DIR");
        qputenv("TARNWICK_DATA_DIR", QByteArray::fromStdString(m_data.Path().string()));
    }
    void TearDown() override { qputenv("TARNWICK_DATA_DIR", m_savedDataDir); }

    // Shows the dialog over the record, enters the text and presses OK.
    bool EnterAndOk(CProximityDialog& dialog, const char* text)
    {
        dialog.show();
        QCoreApplication::processEvents();
        dialog.GetEdit()->setText(text);
        dialog.OnOK();
        // OK counts as accepted only if the result is Accepted and the dialog has also closed.
        return dialog.result() == QDialog::Accepted && !dialog.isVisible();
    }

    CWinAppX m_app;
    TempFolder m_data;
    QByteArray m_savedDataDir;
    MessageBoxRecorder m_boxes;
};

} // namespace

// Whole numbers 1 to 500 pass. Zero, 501, empty text and a value too large for an int get the
// range message. A sign, a decimal point or trailing text gets the numeric message, so "-5" never
// reaches the range check.
TEST_F(ProximityDialogTest, OkAcceptsWholeKilometresFromOneToFiveHundred)
{
    struct Case {
        const char* text;
        const char* message; // null: accepted
    };
    const Case cases[] = {
        {"12", nullptr},
        {"1", nullptr},
        {"500", nullptr},
        {"0", "Value must be between 1 and 500"},
        {"501", "Value must be between 1 and 500"},
        {"", "Value must be between 1 and 500"},
        {"99999999999", "Value must be between 1 and 500"},
        {"-5", "Numeric or blank value expected"},
        {"2.5", "Numeric or blank value expected"},
        {"12 km", "Numeric or blank value expected"},
    };
    for (const Case& c : cases) {
        CProximityDialog dialog;
        // Settings outlive a test's data folder: a record of this test's own.
        dialog.SetRecordName("ProximityCheckTest");
        // The recorder's count grows with every message box, so each case compares against its own
        // starting count.
        size_t before = m_boxes.Count();
        bool accepted = EnterAndOk(dialog, c.text);
        if (!c.message) {
            EXPECT_TRUE(accepted) << c.text;
            EXPECT_EQ(m_boxes.Count(), before) << c.text;
            EXPECT_EQ(dialog.GetProximity(), CStringX(c.text).ToInt());
            continue;
        }
        EXPECT_FALSE(accepted) << c.text;
        EXPECT_TRUE(dialog.isVisible()) << c.text;
        ASSERT_EQ(m_boxes.Count(), before + 1) << c.text;
        const tarnwick::MessageBoxRequest box = m_boxes.Requests().back();
        EXPECT_EQ(box.text, c.message) << c.text;
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.icon, tarnwick::MessageIcon::Error);
        // After a rejected value, focus goes back to the edit box.
        EXPECT_EQ(dialog.focusWidget(), dialog.GetEdit()) << c.text;
        // Cancel closes the rejected dialog before the next case.
        dialog.OnCancel();
    }
}

TEST_F(ProximityDialogTest, EachCommandKeepsItsOwnValueAndCancelKeepsTheStoredOne)
{
    {
        CProximityDialog dialog;
        dialog.SetRecordName("NearbyFeaturesToGPS");
        ASSERT_TRUE(EnterAndOk(dialog, "25"));
    }
    // The value is stored only under the record that was set; other commands' records stay empty.
    EXPECT_EQ(StoredProximity("NearbyFeaturesToGPS"), "25");
    EXPECT_EQ(StoredProximity("NearbyFeaturesToXml"), "");
    EXPECT_EQ(StoredProximity("ProximityData"), "");
    {
        CProximityDialog dialog;
        dialog.SetRecordName("NearbyFeaturesToGPS");
        dialog.show();
        QCoreApplication::processEvents();
        // Reopening under the same record fills the edit box with the stored value. Cancel then
        // leaves "25" stored, although the box showed "40".
        EXPECT_EQ(dialog.GetEdit()->text(), "25");
        dialog.GetEdit()->setText("40");
        dialog.OnCancel();
    }
    EXPECT_EQ(StoredProximity("NearbyFeaturesToGPS"), "25");
    {
        CProximityDialog dialog;
        // Without SetRecordName the dialog uses "ProximityData", which was never written here.
        EXPECT_EQ(dialog.GetRecordName(), "ProximityData");
        dialog.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.GetEdit()->text(), "") << "another command's value is not this one's";
        dialog.OnCancel();
    }
}

TEST_F(ProximityDialogTest, AskGivesTheKilometresOnOkAndNothingOnCancel)
{
    {
        // The answerer's callback acts on the dialog that Ask shows, standing in for the user.
        ModalDialogAnswerer<CProximityDialog> answerer([](CProximityDialog* dialog) {
            dialog->GetEdit()->setText("25");
            dialog->OnOK();
        });
        // Ask returns the kilometres as an optional on OK and also stores them under the record
        // name passed in.
        EXPECT_EQ(CProximityDialog::Ask(nullptr, "ManageNearbyFeatures"), 25);
    }
    EXPECT_EQ(StoredProximity("ManageNearbyFeatures"), "25");
    ModalDialogAnswerer<CProximityDialog> answerer([](CProximityDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Enter proximity");
        dialog->OnCancel();
    });
    // Cancel gives an empty optional.
    EXPECT_EQ(CProximityDialog::Ask(nullptr, "ManageNearbyFeatures"), std::nullopt);
}

} // namespace proximity_dialog_test
