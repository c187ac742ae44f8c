// File/Options on a running program: Save hands the options to the view,
// to the settings file at once (a later crash keeps them) and reloads the
// maps; Cancel after a refused page changes nothing; "Set from GPS" against
// simulated units; and Help/Supported GPS's.
#include "FeatureEditFixture.h"
#include "MenuWalk.h"
#include "ViewFixture.h"

#include "app/commands/CommandRouter.h"
#include "app/options/TabbedOptionsDialog.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"
#include "geodata/features/UserFeature.h"
#include "gps/SupportedGPSDialog.h"
#include "platform/SettingsStore.h"
#include "platform/devices/UsbTransport.h"
#include "support/ChildTestRun.h"
#include "support/GarminSimUnits.h"
#include "support/GarminSimulator.h"
#include "support/GarminUsbSimulator.h"
#include "support/GpsProtocolsWriter.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace options_command_test {

using namespace tarnwick::test;

namespace {

constexpr int kOptionsCommand = 31811;
constexpr int kSupportedGpsCommand = 230;
constexpr const char* kWriterChild = "TARNWICK_OPTIONS_WRITER";
constexpr const char* kReaderChild = "TARNWICK_OPTIONS_READER";

void SetText(QWidget* dialog, const char* name, const QString& text)
{
    if (auto* edit = dialog->findChild<QLineEdit*>(name))
        edit->setText(text);
    else if (auto* combo = dialog->findChild<QComboBox*>(name))
        combo->setCurrentText(text);
    else
        ADD_FAILURE() << name;
}

QString TextOf(QWidget* dialog, const char* name)
{
    if (auto* edit = dialog->findChild<QLineEdit*>(name))
        return edit->text();
    if (auto* combo = dialog->findChild<QComboBox*>(name))
        return combo->currentText();
    ADD_FAILURE() << name;
    return {};
}

// Runs File/Options from its menu item, the dialog answered by the function.
bool RunOptions(ViewWorld& world, const std::function<void(CTabbedOptionsDialog*)>& answer)
{
    bool opened = false;
    ModalDialogAnswerer<CTabbedOptionsDialog> answerer([&](CTabbedOptionsDialog* dialog) {
        opened = true;
        answer(dialog);
    });
    TriggerMenuCommand(world.Frame(), kOptionsCommand);
    return opened;
}

// Clicks the page's tab, types the text over the field's and clicks Save.
void TypeAndSave(CTabbedOptionsDialog* dialog, int page, const char* name, const QString& text)
{
    QTabBar* tabs = dialog->findChild<QTabWidget*>()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    EXPECT_EQ(dialog->GetCurrentPage(), page);
    auto* edit = dialog->findChild<QLineEdit*>(name);
    if (auto* combo = dialog->findChild<QComboBox*>(name))
        edit = combo->lineEdit();
    ASSERT_NE(edit, nullptr) << name;
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::mouseClick(dialog->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
}

// The record the options are stored as.
std::vector<uint8_t> RecordOf(const CQuillonOptions& options)
{
    CByteStream record;
    options.Save(record);
    return std::vector<uint8_t>(record.GetData(), record.GetData() + record.GetSize());
}

// The fields a test saves, and what the record then holds.
void TypeSettings(CTabbedOptionsDialog* dialog)
{
    SetText(dialog, "fontHeightEdit", "150");
    SetText(dialog, "pitchEdit", "47");
    SetText(dialog, "clearanceEdit", "900");
    SetText(dialog, "portCombo", "MASS");
}

std::string DescribeOptions(const CQuillonOptions& options)
{
    return "HEIGHT " + std::to_string(options.FeatureFontHeight) + " PITCH " + std::to_string(options.FlyPitchAngle) +
           " CLEARANCE " + std::to_string(options.FlyClearance) + " PORT " + std::to_string(options.GPSComPort);
}

const std::string kTyped = "HEIGHT 150 PITCH 47 CLEARANCE 900 PORT -3";

TEST(OptionsCommand, SaveGivesTheViewTheOptionsStoresThemAtOnceAndReloads)
{
    MessageBoxRecorder boxes;
    ViewWorld world;
    world.Start();
    ASSERT_TRUE(RunOptions(world, [](CTabbedOptionsDialog* dialog) {
        TypeSettings(dialog);
        dialog->accept();
    }));
    EXPECT_EQ(DescribeOptions(world.View().GetOptions()), kTyped);
    // Written into the settings file before the run ends.
    const std::vector<uint8_t> stored = StoredRecord("Options");
    EXPECT_EQ(BlockUInt(stored, "FlyPitchAngle"), 47u);
    EXPECT_EQ(BlockUInt(stored, "FeatureFontHeight"), 150u);
    EXPECT_TRUE(WaitUntil([&] { return world.View().IsMapReady(); }));

    QString shown;
    ASSERT_TRUE(RunOptions(world, [&](CTabbedOptionsDialog* dialog) {
        shown = TextOf(dialog, "pitchEdit") + " " + TextOf(dialog, "portCombo");
        dialog->reject();
    }));
    EXPECT_EQ(shown, "47 MASS");
    EXPECT_EQ(boxes.Count(), 0u);
    world.Stop();
}

TEST(OptionsCommand, CancelAfterARefusedPageLeavesTheViewsOptions)
{
    MessageBoxRecorder boxes;
    ViewWorld world;
    world.Start();
    const std::string before = DescribeOptions(world.View().GetOptions());
    ASSERT_TRUE(RunOptions(world, [](CTabbedOptionsDialog* dialog) {
        // The General page passes and writes its fields; the GPS page refuses.
        TypeSettings(dialog);
        SetText(dialog, "portCombo", "usb");
        dialog->accept();
        EXPECT_TRUE(dialog->isVisible());
        dialog->reject();
    }));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Port must be numeric or USB,MASS,AUTO");
    EXPECT_EQ(DescribeOptions(world.View().GetOptions()), before);
    EXPECT_NE(BlockUInt(StoredRecord("Options"), "FeatureFontHeight"), 150u);
    world.Stop();
}

// A default that a feature's own dialog would refuse, typed into File ›
// Options and saved, is refused there with the prompt that dialog gives for
// the same text (the dialog reached as a user reaches it, on a new feature),
// and nothing of it reaches the view or the settings file.
TEST(OptionsCommand, ADefaultAFeatureDialogWouldRefuseIsRefusedWithThatDialogsPrompt)
{
    struct Case {
        int page;
        const char* optionsField;
        QString typed;
        int newFeatureCommand; // the new feature whose dialog gets the default
        const char* featureField;
    };
    const Case cases[] = {
        {CTabbedOptionsDialog::kGeneralPage, "fontHeightEdit", "-100", 31825, "textHeightEdit"}, // New › Point feature
        // A captured track takes the options' flight; the track's dialog holds it.
        {CTabbedOptionsDialog::k3DPage, "clearanceEdit", "600", 31824, "clearanceEdit"}, // a route in draw mode
    };
    ViewWorld world;
    world.Start();
    ASSERT_TRUE(WaitUntil([&] { return world.View().GetUserFeaturesTable().GetColumnCount() == 18; }));
    world.Access().Context() = world.View().GetCentre();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.optionsField);
        const std::string before = DescribeOptions(world.View().GetOptions());
        const std::vector<uint8_t> storedBefore = StoredRecord("Options");
        MessageBoxRecorder boxes;
        bool stayedOpen = false;
        ASSERT_TRUE(RunOptions(world, [&](CTabbedOptionsDialog* dialog) {
            dialog->ShowPage(c.page);
            auto* field = dialog->findChild<QLineEdit*>(c.optionsField);
            ASSERT_NE(field, nullptr);
            field->selectAll();
            QTest::keyClicks(field, c.typed);
            QTest::mouseClick(dialog->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
            stayedOpen = dialog->isVisible();
            QTest::mouseClick(dialog->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
        }));
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(boxes.Count(), 1u);
        const tarnwick::MessageBoxRequest optionsPrompt = boxes.Requests()[0];
        EXPECT_EQ(DescribeOptions(world.View().GetOptions()), before);
        EXPECT_EQ(StoredRecord("Options"), storedBefore);

        bool opened = false;
        ModalDialogAnswerer<QDialog> answer([&](QDialog* dialog) {
            opened = true;
            auto* field = dialog->findChild<QLineEdit*>(c.featureField);
            ASSERT_NE(field, nullptr);
            field->selectAll();
            QTest::keyClicks(field, c.typed);
            QTest::mouseClick(dialog->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
            dialog->reject();
        });
        world.Frame().GetRouter()->Execute(c.newFeatureCommand);
        EXPECT_TRUE(opened);
        ASSERT_EQ(boxes.Count(), 2u);
        EXPECT_EQ(boxes.Requests()[1].text, optionsPrompt.text);
        EXPECT_EQ(boxes.Requests()[1].caption, optionsPrompt.caption);
    }
    EXPECT_EQ(world.View().GetOptions().FeatureFontHeight, 100);
    world.Stop();
}

// ---- Numbers that do not fit what holds them ----

// Every number of File › Options typed past what its option is held in (a
// 32-bit field; the margin a double) is refused with that field's prompt,
// and nothing reaches the view or the settings file. The texts past 32 bits
// are 2^32 plus a value the field takes, which a parse that wraps would let
// through; 3000000000 fits an unsigned field but not the signed one the
// deviation is kept in. The largest deviation that fits is kept, and comes
// back in the dialog, which saves it again without a word.
TEST(OptionsCommand, ANumberPastWhatItsOptionIsHeldInIsRefused)
{
    struct Case {
        int page;
        const char* field;
        QString typed;
        std::string caption;
        std::string prompt;
    };
    constexpr int general = CTabbedOptionsDialog::kGeneralPage;
    constexpr int gps = CTabbedOptionsDialog::kGpsPage;
    constexpr int threeD = CTabbedOptionsDialog::k3DPage;
    const std::string integer = "Enter an integer.";
    const std::string positive = "Enter a positive integer.";
    const std::string deviation = "Enter an integer between 0 and 2147483647.";
    const Case cases[] = {
        {general, "fontHeightEdit", "4294967396", "Tarnwick", integer},
        {gps, "ageMarginEdit", "1e999", "Tarnwick", "Enter a number."},
        {gps, "pointNameEdit", "4294967326", "Tarnwick", integer},
        {gps, "trackNameEdit", "4294967332", "Tarnwick", integer},
        {gps, "routeNameEdit", "4294967332", "Tarnwick", integer},
        {gps, "maxNavPointsEdit", "4294967346", "Tarnwick", positive},
        {gps, "targetDeviationEdit", "4294967316", "Tarnwick", positive},
        {gps, "targetDeviationEdit", "3000000000", "Tarnwick", deviation},
        {gps, "targetDeviationEdit", "2147483648", "Tarnwick", deviation},
        {gps, "dubiousSpacingEdit", "4294967376", "Tarnwick", integer},
        {gps, "portCombo", "4294967297", "Error", "Port must be numeric or USB,MASS,AUTO"},
        {threeD, "pitchEdit", "4294967334", "Error", "Value must be between 25 and 90"},
        {threeD, "clearanceEdit", "4294969296", "Error", "Value must be between 700 and 10000"},
        {threeD, "speedEdit", "4294967496", "Error", "Value must be between 100 and 10000"},
    };
    ViewWorld world;
    world.Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed.toStdString());
        const std::vector<uint8_t> before = RecordOf(world.View().GetOptions());
        const std::vector<uint8_t> storedBefore = StoredRecord("Options");
        MessageBoxRecorder boxes;
        bool stayedOpen = false;
        ASSERT_TRUE(RunOptions(world, [&](CTabbedOptionsDialog* dialog) {
            TypeAndSave(dialog, c.page, c.field, c.typed);
            stayedOpen = dialog->isVisible();
            QTest::mouseClick(dialog->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
        }));
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Requests()[0].caption + ": " + boxes.Requests()[0].text, c.caption + ": " + c.prompt);
        EXPECT_EQ(RecordOf(world.View().GetOptions()), before);
        EXPECT_EQ(StoredRecord("Options"), storedBefore);
    }

    MessageBoxRecorder boxes;
    ASSERT_TRUE(RunOptions(world, [](CTabbedOptionsDialog* dialog) {
        TypeAndSave(dialog, gps, "targetDeviationEdit", "2147483647");
    }));
    EXPECT_EQ(world.View().GetOptions().TrackConvertTargetDeviation, 2147483647);
    EXPECT_EQ(BlockUInt(StoredRecord("Options"), "TrackConvertTargetDeviation"), 2147483647u);
    QString shown;
    bool stayedOpen = true;
    ASSERT_TRUE(RunOptions(world, [&](CTabbedOptionsDialog* dialog) {
        shown = TextOf(dialog, "targetDeviationEdit");
        QTest::mouseClick(dialog->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
        stayedOpen = dialog->isVisible();
    }));
    EXPECT_EQ(shown, "2147483647");
    EXPECT_FALSE(stayedOpen);
    EXPECT_EQ(boxes.Count(), 0u);
    world.Stop();
}

// An "Options" record stored by an earlier version with every number the
// dialog edits outside what the dialog now takes, and every choice outside
// its list. Loaded, each number is brought into its range (the ranges the
// prompts above name): beyond an end, that end; a size or count of nothing
// or less, or a port or margin that is none, the default a new installation
// has; each choice takes its default. The status line shows latitude and
// longitude, a new point gets a text height its dialog takes, the default
// GPS colour and a symbol it takes (the one remembered is no number), and
// Options shows the defaults and saves its values without a word.
TEST(OptionsCommand, NumbersAndChoicesStoredOutsideTheirRangesAreBroughtIntoThemWhenLoaded)
{
    struct Case {
        const char* key;
        int32_t CQuillonOptions::*field;
        int32_t stored;
        int32_t loaded;
    };
    const Case cases[] = {
        {"FeatureFontHeight", &CQuillonOptions::FeatureFontHeight, -100, 100},
        {"MaxPointName", &CQuillonOptions::MaxPointName, 0, 30},
        {"MaxTrackName", &CQuillonOptions::MaxTrackName, -5, 36},
        {"TrackConvertMaxPoints", &CQuillonOptions::TrackConvertMaxPoints, 5000, 1000},
        // 3000000000 as today's main stores it: 3000000000 - 2^32.
        {"TrackConvertTargetDeviation", &CQuillonOptions::TrackConvertTargetDeviation, -1294967296, 20},
        {"DubiousSpacing", &CQuillonOptions::DubiousSpacing, 70000, 65535},
        {"GPSComPort", &CQuillonOptions::GPSComPort, -7, -2},
        {"FlyPitchAngle", &CQuillonOptions::FlyPitchAngle, 120, 90},
        // What the 3D page of an earlier version took.
        {"FlyClearance", &CQuillonOptions::FlyClearance, 500, 700},
        {"FlySpeed", &CQuillonOptions::FlySpeed, 20000, 10000},
        // Choices outside their lists (their combo boxes, the scale's radio buttons).
        {"LatLonFormat", &CQuillonOptions::LatLonFormat, 9, 0},
        {"GPSColor", &CQuillonOptions::GPSColor, 99, 0},
        {"FeatureFontStyle", &CQuillonOptions::FeatureFontStyle, 4, 0},
        {"ScaleMethod", &CQuillonOptions::ScaleMethod, 7, 0},
        {"UserScale", &CQuillonOptions::UserScale, 8, 3},
        {"DistanceUnits", &CQuillonOptions::DistanceUnits, 3, 0},
        {"AltitudeUnits", &CQuillonOptions::AltitudeUnits, -1, 0},
        {"LineStyle", &CQuillonOptions::LineStyle, 8, 0},
    };
    CQuillonOptions earlier;
    for (const Case& c : cases)
        earlier.*c.field = c.stored;
    earlier.AgeMargin = std::numeric_limits<double>::infinity();
    earlier.GPS = "Magellan";
    MessageBoxRecorder boxes;
    ViewWorld world;
    StoreRecords({{"Options", RecordOf(earlier)}});
    CByteStream remembered;
    {
        CParameterStreamer block(remembered, CParameterStreamer::modeWrite);
        block.PutString("GPSSymbol", "Flag");
    }
    CWinAppX::WriteSettingsBlob("NewUserFeatureData", remembered);
    world.Start();
    ASSERT_TRUE(WaitUntil([&] { return world.View().GetUserFeaturesTable().GetColumnCount() == 18; }));
    for (const Case& c : cases)
        EXPECT_EQ(world.View().GetOptions().*c.field, c.loaded) << c.key;
    EXPECT_EQ(world.View().GetOptions().AgeMargin, 0.0);
    EXPECT_EQ(world.View().GetOptions().GPS, "Garmin");

    // The mouse over the map: the ground under it with its latitude and longitude, in degrees and minutes.
    CQuillonView& view = world.View();
    ASSERT_TRUE(WaitUntil([&] { return MapOpened(view); }));
    view.GoToPosition(kSavedPlace.north, kSavedPlace.east, true);
    const QPoint at = view.rect().center();
    QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    const QRegularExpression latitudeAndLongitude(
        QStringLiteral("NZGD2000 E174\u00b0\\d+\\.\\d{3}' S41\u00b0\\d+\\.\\d{3}'$"));
    const QString pane = world.Frame().GetStatusText(0);
    EXPECT_TRUE(latitudeAndLongitude.match(pane).hasMatch()) << pane.toStdString();

    // Right-click on the map › New › Point feature, saved as it opens.
    QString height;
    QString coordinates;
    bool stayedOpen = true;
    {
        ModalDialogAnswerer<QDialog> answer([&](QDialog* dialog) {
            height = TextOf(dialog, "textHeightEdit");
            if (auto* label = dialog->findChild<QLabel*>("coordinatesLabel"))
                coordinates = label->text();
            QTest::mouseClick(dialog->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
            stayedOpen = dialog->isVisible();
            if (stayedOpen)
                dialog->reject();
        });
        bool chosen = false;
        menuwalk::RightClick(&view, [&view] { return view.rect().center(); })(
            [&chosen](QMenu& menu) { chosen = menuwalk::ChooseItem(menu, 31825); });
        ASSERT_TRUE(chosen);
        ASSERT_TRUE(WaitUntil([&] { return !height.isEmpty(); }));
    }
    EXPECT_EQ(height, "100");
    EXPECT_FALSE(stayedOpen);
    EXPECT_TRUE(latitudeAndLongitude.match(coordinates).hasMatch()) << coordinates.toStdString();
    // The point as stored, read by the test's own connection: the GPS colour
    // "Black" (0), and the symbol the point is made with.
    const std::map<uint32_t, std::string> rows =
        featuretest::StoredRecords(featuretest::DatabasePath(world.Environment()));
    ASSERT_EQ(rows.size(), 1u);
    CUserFeature point;
    {
        CByteStream record;
        record.Write(rows.begin()->second.data(), static_cast<int32_t>(rows.begin()->second.size()));
        record.SetPosition(0);
        point.Read(record);
    }
    EXPECT_EQ(point.GetGpsColor(), 0);
    EXPECT_EQ(point.GetSymbol(), 0);

    stayedOpen = true;
    std::map<std::string, QString> shown;
    ASSERT_TRUE(RunOptions(world, [&](CTabbedOptionsDialog* dialog) {
        for (const char* name : {"latLonFormatCombo", "fontStyleCombo", "userScaleCombo", "lineStyleCombo",
                                 "altitudeUnitsCombo", "distanceUnitsCombo", "colourCombo", "protocolCombo"})
            shown[name] = TextOf(dialog, name);
        for (QRadioButton* radio : dialog->findChildren<QRadioButton*>())
            if (radio->isChecked())
                shown["scale"] = radio->text();
        QTest::mouseClick(dialog->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
        stayedOpen = dialog->isVisible();
        if (stayedOpen)
            dialog->reject();
    }));
    EXPECT_FALSE(stayedOpen);
    // The first entry of each list but the scale's, "100 %"; the lists' words as the dialog resource has them.
    EXPECT_EQ(shown, (std::map<std::string, QString>{{"latLonFormatCombo", "DDDMMmmm"},
                                                     {"fontStyleCombo", "Regular"},
                                                     {"userScaleCombo", " 100 %"},
                                                     {"lineStyleCombo", "Normal"},
                                                     {"altitudeUnitsCombo", "Meters"},
                                                     {"distanceUnitsCombo", "Metric"},
                                                     {"colourCombo", "Black"},
                                                     {"protocolCombo", "Garmin"},
                                                     {"scale", "Dont change scale"}}));
    EXPECT_EQ(boxes.Count(), 0u) << (boxes.Count() ? boxes.Requests()[0].text : "");
    const std::vector<uint8_t> stored = StoredRecord("Options");
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int32_t>(BlockUInt(stored, c.key)), c.loaded) << c.key;
    EXPECT_EQ(BlockText(stored, "GPS"), "Garmin");
    world.Stop();
}

// ---- The options outlive the run, also a killed one ----

TEST(OptionsCommandChild, WriterSavesThenWaits)
{
    if (!std::getenv(kWriterChild))
        GTEST_SKIP() << "runs as a second process of the tests below";
    ShellEnvironment::AdoptInChild();
    MessageBoxRecorder boxes;
    auto app = StartShell();
    ASSERT_NE(app->GetView(), nullptr);
    ModalDialogAnswerer<CTabbedOptionsDialog> answerer([](CTabbedOptionsDialog* dialog) {
        TypeSettings(dialog);
        dialog->accept();
    });
    app->GetMainFrame()->GetRouter()->Execute(kOptionsCommand);
    std::printf("SAVED\n");
    std::fflush(stdout);
    // Killed here by the test, or ended as the user ends it.
    if (std::string(std::getenv(kWriterChild)) == "kill")
        WaitUntil([] { return false; }, 20000);
    StopShell(*app);
}

TEST(OptionsCommandChild, ReaderPrintsTheOptions)
{
    if (!std::getenv(kReaderChild))
        GTEST_SKIP() << "runs as a second process of the tests below";
    ShellEnvironment::AdoptInChild();
    MessageBoxRecorder boxes;
    auto app = StartShell();
    ASSERT_NE(app->GetView(), nullptr);
    std::printf("READ %s\n", DescribeOptions(app->GetView()->GetOptions()).c_str());
    std::fflush(stdout);
    StopShell(*app);
}

TEST(OptionsCommand, ASecondRunReadsTheSavedOptionsAlsoAfterAKillRightAfterSave)
{
    for (const char* ending : {"close", "kill"}) {
        ViewWorld world;
        world.Start();
        world.Stop();
        std::map<std::string, std::string> variables = world.Environment().ChildVariables();
        variables[kWriterChild] = ending;
        const ChildTestResult writer =
            RunTestInChildUntil("OptionsCommandChild.WriterSavesThenWaits", variables, [&](const std::string& output) {
                return std::string(ending) == "kill" && output.find("SAVED") != std::string::npos;
            });
        ASSERT_TRUE(writer.started);
        EXPECT_NE(writer.output.find("SAVED"), std::string::npos) << writer.output;
        EXPECT_EQ(writer.crashed, std::string(ending) == "kill") << writer.output;
        variables.erase(kWriterChild);
        variables[kReaderChild] = "1";
        const ChildTestResult reader = RunTestInChild("OptionsCommandChild.ReaderPrintsTheOptions", variables);
        EXPECT_EQ(reader.exitCode, 0) << reader.output;
        EXPECT_NE(reader.output.find("READ " + kTyped), std::string::npos) << ending << "\n" << reader.output;
    }
}

// ---- Set from GPS ----

class SetFromGps : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.Start();
        tarnwick::SetGarminUsbTransportFactory([] { return NewAbsentUsbTransport(); });
        ASSERT_TRUE(tarnwick::WriteSettingsText("DriveRoots", "", "Machine"));
        world.View().GetOptions().GPS = "Garmin";
        world.View().GetOptions().GPSComPort = 1;
    }
    void TearDown() override
    {
        tarnwick::SetGarminUsbTransportFactory(nullptr);
        if (unit)
            unit->Stop();
        world.Stop();
    }
    void Connect(const SimUnit& sim, ReceiverEntry entry)
    {
        ASSERT_TRUE(WriteGpsProtocols(world.ProgramFolder(), {entry}));
        unit = std::make_unique<GarminSimulator>(sim.profile);
        ASSERT_TRUE(tarnwick::WriteSettingsText("COM1", unit->DevicePath(), "Machine"));
        unit->Start();
    }
    // Opens the options, presses "Set from GPS" (after the change), and
    // gives the name fields as they then read; the dialog is cancelled.
    std::string Press(const std::function<void(CTabbedOptionsDialog*)>& change = {})
    {
        std::string fields;
        RunOptions(world, [&](CTabbedOptionsDialog* dialog) {
            if (change)
                change(dialog);
            dialog->findChild<QPushButton*>("setFromGpsButton")->click();
            fields = (TextOf(dialog, "pointNameEdit") + " " + TextOf(dialog, "trackNameEdit") + " " +
                      TextOf(dialog, "routeNameEdit") + " " + TextOf(dialog, "maxNavPointsEdit") + " " +
                      (dialog->findChild<QCheckBox*>("extendedCharSetCheck")->isChecked() ? "ext" : "plain"))
                         .toStdString();
            dialog->reject();
        });
        return fields;
    }
    std::string LastBox() const
    {
        const auto requests = boxes.Requests();
        return requests.empty() ? std::string() : requests.back().caption + ": " + requests.back().text;
    }

    MessageBoxRecorder boxes;
    ViewWorld world;
    std::unique_ptr<GarminSimulator> unit;
};

TEST_F(SetFromGps, TheUnitsLimitsAreCopiedAndItsZerosKeepTheOptions)
{
    const SimUnit sim = FindSimUnit("D110");
    ReceiverEntry entry = SimTableEntry(sim);
    entry.columns = {{"ID", std::to_string(sim.profile.productId)},
                     {"Description", sim.profile.description},
                     {"Name", "Simulated"},
                     {"MaxPointName", "14"},
                     {"MaxTrackName", "0"},
                     {"MaxRouteName", "17"},
                     {"MaxRoutePoints", "125"},
                     {"ExtendedCharSet", "T"}};
    Connect(sim, entry);
    // The track name length typed in the page survives the unit's 0.
    const std::string fields = Press([](CTabbedOptionsDialog* dialog) { SetText(dialog, "trackNameEdit", "33"); });
    EXPECT_EQ(fields, "14 33 17 125 ext") << LastBox();
    // The dialog was cancelled: the view keeps its own.
    EXPECT_EQ(world.View().GetOptions().MaxPointName, 30);
}

TEST_F(SetFromGps, NmeaDoesNothing)
{
    const SimUnit sim = FindSimUnit("D110");
    Connect(sim, SimTableEntry(sim));
    const std::string fields = Press([](CTabbedOptionsDialog* dialog) { SetText(dialog, "protocolCombo", "NMEA"); });
    EXPECT_EQ(fields, "30 36 36 50 plain");
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(unit->HostPackets().empty());
}

TEST_F(SetFromGps, NoUnitIsReported)
{
    ASSERT_TRUE(WriteGpsProtocols(world.ProgramFolder(), {}));
    ASSERT_TRUE(tarnwick::WriteSettingsText("COM1", world.ProgramFolder() + "/no-such-port", "Machine"));
    const std::string fields = Press();
    EXPECT_EQ(LastBox(), "Error: Could not find GPS");
    EXPECT_EQ(fields, "30 36 36 50 plain");
}

TEST_F(SetFromGps, AUnitWithoutImportTagsIsUnsupported)
{
    const SimUnit sim = FindSimUnit("D110");
    ReceiverEntry entry = SimTableEntry(sim);
    entry.importTags.clear();
    Connect(sim, entry);
    const std::string fields = Press();
    EXPECT_EQ(LastBox(), "Error: Unsupported GPS");
    EXPECT_EQ(fields, "30 36 36 50 plain");
}

TEST_F(SetFromGps, ARefusedFieldStopsBeforeTheUnitIsAsked)
{
    const SimUnit sim = FindSimUnit("D110");
    Connect(sim, SimTableEntry(sim));
    Press([](CTabbedOptionsDialog* dialog) { SetText(dialog, "portCombo", "-5"); });
    EXPECT_EQ(LastBox(), "Error: Port must be numeric or USB,MASS,AUTO");
    EXPECT_TRUE(unit->HostPackets().empty());
}

// ---- Supported GPS's ----

std::vector<std::string> ListedReceivers(ViewWorld& world, bool* opened)
{
    std::vector<std::string> names;
    *opened = false;
    ModalDialogAnswerer<CSupportedGPSDialog> answerer([&](CSupportedGPSDialog* dialog) {
        *opened = true;
        names = dialog->GetListedNames();
        dialog->accept();
    });
    world.Frame().GetRouter()->Execute(kSupportedGpsCommand);
    return names;
}

TEST(SupportedGps, TheShippedTableIsListedInByteOrder)
{
    const std::string shipped = std::string(TARNWICK_SOURCE_DIR) + "/resources/GPSProtocols.xml";
    // The independent answer: xmllint's names through a stable byte-order sort.
    QProcess tools;
    tools.start("sh", {"-c", QString("xmllint --xpath '//GarminProtocols/GPS/Name/text()' '%1' | LC_ALL=C sort -s")
                                 .arg(QString::fromStdString(shipped))});
    ASSERT_TRUE(tools.waitForFinished(10000));
    std::vector<std::string> expected;
    for (const QString& line : QString::fromUtf8(tools.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        expected.push_back(line.toStdString());
    ASSERT_FALSE(expected.empty());

    ViewWorld world;
    world.Start();
    std::filesystem::copy_file(shipped, world.ProgramFolder() + "/GPSProtocols.xml",
                               std::filesystem::copy_options::overwrite_existing);
    bool opened = false;
    EXPECT_EQ(ListedReceivers(world, &opened), expected);
    EXPECT_TRUE(opened);

    ASSERT_TRUE(WriteGpsProtocols(world.ProgramFolder(), {}));
    EXPECT_TRUE(ListedReceivers(world, &opened).empty());
    EXPECT_TRUE(opened);

    std::filesystem::remove(world.ProgramFolder() + "/GPSProtocols.xml");
    ListedReceivers(world, &opened);
    EXPECT_FALSE(opened);
    world.Stop();
}

TEST(SupportedGps, NamesDifferingInCaseKeepByteOrder)
{
    ViewWorld world;
    world.Start();
    std::vector<ReceiverEntry> entries;
    for (const char* name : {"etrex", "GPS 12", "eTrex", "Zumo", "GPS 12"})
        entries.push_back(ReceiverEntry{{{"Name", name}}, {}, {}});
    ASSERT_TRUE(WriteGpsProtocols(world.ProgramFolder(), entries));
    bool opened = false;
    EXPECT_EQ(ListedReceivers(world, &opened),
              (std::vector<std::string>{"GPS 12", "GPS 12", "Zumo", "eTrex", "etrex"}));
    world.Stop();
}

} // namespace

} // namespace options_command_test
