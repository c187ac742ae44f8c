// The options dialog on its own: every field of the three pages reaches the
// options and shows again, refused values keep the dialog open with the
// field's prompt and focus, the page and position are remembered, Enter
// saves, F1 asks for the help of the page shown, and the port texts of the
// GPS page.
#include "app/options/3DOptionsDialog.h"
#include "app/options/OptionsDialog.h"
#include "app/options/TabbedOptionsDialog.h"
#include "editing/ColourSwatchButton.h"
#include "foundation/WinAppX.h"
#include "gps/GPSOptionsDialog.h"
#include "platform/Help.h"
#include "support/HelpRequestWindow.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"
#include "support/TempFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace options_dialog_test {

using tarnwick::ColourSwatchButton;

namespace {

// Finds a field by its object name anywhere below the dialog. A missing name fails the current
// test but still returns null, and the callers' qobject_casts turn a null into no action or an
// empty value.
QObject* FindField(QWidget& dialog, const std::string& name)
{
    QObject* field = dialog.findChild<QObject*>(QString::fromStdString(name));
    EXPECT_NE(field, nullptr) << name;
    return field;
}

// Puts the value into the field as a user would: text typed, an entry
// chosen by its text, a box ticked ("1") or not, a colour chosen (a number).
void SetField(QWidget& dialog, const std::string& name, const QString& value)
{
    // An editable combo takes the text as typed; a fixed one selects the entry with that text, and
    // findText's -1 for an unknown text leaves nothing selected. A colour is parsed with base 0,
    // so "0x112233" gives 1122867.
    QObject* field = FindField(dialog, name);
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->setText(value);
    else if (auto* combo = qobject_cast<QComboBox*>(field))
        combo->isEditable() ? combo->setCurrentText(value) : combo->setCurrentIndex(combo->findText(value));
    else if (auto* colour = qobject_cast<ColourSwatchButton*>(field))
        colour->SetColour(value.toInt(nullptr, 0));
    else if (auto* button = qobject_cast<QAbstractButton*>(field))
        button->setChecked(value == "1");
}

QString FieldValue(QWidget& dialog, const std::string& name)
{
    QObject* field = FindField(dialog, name);
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(field))
        return combo->currentText();
    if (auto* colour = qobject_cast<ColourSwatchButton*>(field))
        return QStringLiteral("0x%1").arg(colour->GetColour(), 6, 16, QLatin1Char('0'));
    if (auto* button = qobject_cast<QAbstractButton*>(field))
        return button->isChecked() ? "1" : "0";
    return {};
}

// The dialog up, as the view opens it, on a copy of the options.
struct OpenOptions {
    // Each instance gets its own dialog, loaded from a copy of the given options, or from the
    // defaults when none are passed.
    explicit OpenOptions(const CQuillonOptions& options = CQuillonOptions())
    {
        dialog = std::make_unique<CTabbedOptionsDialog>();
        dialog->SetOptions(options);
        // The dialog is shown so that visibility, focus and page can be checked as they would be
        // on screen.
        dialog->show();
    }
    std::unique_ptr<CTabbedOptionsDialog> dialog;
};

// An installed family other than the default face.
QString InstalledFamily()
{
    const QStringList families = QFontDatabase::families();
    // The last family in the list is used; with no families installed, the text is empty.
    return families.isEmpty() ? QString() : families.back();
}

// One field: its object name, the text put into it, how to read the stored member back out of the
// saved options as a string, and the string expected there.
struct FieldCase {
    std::string field;
    QString value;
    std::function<std::string(const CQuillonOptions&)> stored;
    std::string expected;
};

std::string Text(const CStringX& text)
{
    return std::string(text);
}

std::vector<FieldCase> EveryField()
{
    using O = const CQuillonOptions&;
    // Turns a pointer to a member into a reader that prints that member with std::to_string, so
    // the stored index or code can be compared as text.
    const auto number = [](auto member) { return [member](O o) { return std::to_string(o.*member); }; };
    // Combos store an index or a code rather than their text: " 300 %" is stored as 6, its place
    // in the list checked by the scale test; "USB" is stored as -1, the port that PortFromText
    // gives it; and the "scaleUseRadio" button gives method 2.
    return {
        // General
        {"mapPathEdit", "/maps/primary", [](O o) { return Text(o.MapPath); }, "/maps/primary"},
        {"secondaryMapPathEdit", "/maps/second", [](O o) { return Text(o.SecondaryMapPath); }, "/maps/second"},
        {"databasePathEdit", "/features", [](O o) { return Text(o.DatabasePath); }, "/features"},
        {"fontHeightEdit", "140", number(&CQuillonOptions::FeatureFontHeight), "140"},
        {"latLonFormatCombo", "DDDddddd", number(&CQuillonOptions::LatLonFormat), "1"},
        {"fontCombo", InstalledFamily(), [](O o) { return Text(o.FeatureFontName); }, InstalledFamily().toStdString()},
        {"fontStyleCombo", "Bold italic", number(&CQuillonOptions::FeatureFontStyle), "3"},
        {"printoutFeaturesCheck", "0", number(&CQuillonOptions::ShowUserFeaturesOnPrintout), "0"},
        {"screenFeaturesCheck", "0", number(&CQuillonOptions::ShowUserFeaturesOnScreen), "0"},
        {"popupDescriptionCheck", "1", number(&CQuillonOptions::ShowDescriptionOnPopups), "1"},
        {"ticksCheck", "1", number(&CQuillonOptions::TicksOnPrintout), "1"},
        {"dontAlignCheck", "1", number(&CQuillonOptions::DontAlignPrintoutOnGrid), "1"},
        {"addGridCheck", "1", number(&CQuillonOptions::AddGrid), "1"},
        {"addOverlayCheck", "1", number(&CQuillonOptions::AddOverlay), "1"},
        {"scaleUseRadio", "1", number(&CQuillonOptions::ScaleMethod), "2"},
        {"userScaleCombo", " 300 %", number(&CQuillonOptions::UserScale), "6"},
        {"lineStyleCombo", "Thick dashed", number(&CQuillonOptions::LineStyle), "6"},
        {"altitudeUnitsCombo", "Feet", number(&CQuillonOptions::AltitudeUnits), "1"},
        {"distanceUnitsCombo", "Statute", number(&CQuillonOptions::DistanceUnits), "2"},
        {"textColourButton", "0x112233", number(&CQuillonOptions::FeatureFontColor), std::to_string(0x112233)},
        {"trackColourButton", "0x0000ff", number(&CQuillonOptions::TrackColor), std::to_string(0x0000ff)},
        {"routeColourButton", "0x00ff00", number(&CQuillonOptions::RouteColor), std::to_string(0x00ff00)},
        {"pointColourButton", "0xff0000", number(&CQuillonOptions::PointColor), std::to_string(0xff0000)},
        // GPS
        {"protocolCombo", "NMEA", [](O o) { return Text(o.GPS); }, "NMEA"},
        {"portCombo", "USB", number(&CQuillonOptions::GPSComPort), "-1"},
        {"portSettingsEdit", "4800,N,8,1", [](O o) { return Text(o.GPSComPortSettings); }, "4800,N,8,1"},
        {"colourCombo", "Red", number(&CQuillonOptions::GPSColor), "9"},
        {"ageMarginEdit", "2.5", [](O o) { return std::to_string(o.AgeMargin); }, std::to_string(2.5)},
        {"capturePointerButton", "0x00ff00", number(&CQuillonOptions::CapturePointerColor), std::to_string(0x00ff00)},
        {"pointNameEdit", "12", number(&CQuillonOptions::MaxPointName), "12"},
        {"trackNameEdit", "14", number(&CQuillonOptions::MaxTrackName), "14"},
        {"routeNameEdit", "16", number(&CQuillonOptions::MaxRouteName), "16"},
        {"extendedCharSetCheck", "1", number(&CQuillonOptions::GPSExtendedCharSet), "1"},
        {"maxNavPointsEdit", "120", number(&CQuillonOptions::TrackConvertMaxPoints), "120"},
        {"targetDeviationEdit", "35", number(&CQuillonOptions::TrackConvertTargetDeviation), "35"},
        {"dubiousSpacingEdit", "65535", number(&CQuillonOptions::DubiousSpacing), "65535"},
        {"showDubiousSpacingCheck", "1", number(&CQuillonOptions::ShowDubiousSpacing), "1"},
        {"autoRemoveCheck", "0", number(&CQuillonOptions::AutoRemoveExcessPoints), "0"},
        // 3D
        {"pitchEdit", "90", number(&CQuillonOptions::FlyPitchAngle), "90"},
        {"clearanceEdit", "800", number(&CQuillonOptions::FlyClearance), "800"},
        {"speedEdit", "10000", number(&CQuillonOptions::FlySpeed), "10000"},
        {"restoreCheck", "1", number(&CQuillonOptions::RestoreStateAfterFly), "1"},
    };
}

TEST(OptionsDialog, EveryFieldReachesTheOptionsAndShowsAgain)
{
    MessageBoxRecorder boxes;
    const std::vector<FieldCase> cases = EveryField();
    OpenOptions open;
    // Every field is filled in before a single accept, so the cases also show that no value
    // overwrites another.
    for (const FieldCase& c : cases)
        SetField(*open.dialog, c.field, c.value);
    open.dialog->accept();
    EXPECT_EQ(open.dialog->result(), QDialog::Accepted);
    // No message box means that no value was refused.
    EXPECT_EQ(boxes.Count(), 0u);
    const CQuillonOptions saved = open.dialog->GetOptions();
    for (const FieldCase& c : cases)
        EXPECT_EQ(c.stored(saved), c.expected) << c.field;

    // A second dialog opened on the saved options has to show each field exactly as it was typed;
    // "2.5" and the padded scale text only come back if storing and showing agree.
    OpenOptions again(saved);
    for (const FieldCase& c : cases)
        EXPECT_EQ(FieldValue(*again.dialog, c.field), c.value) << c.field;
}

TEST(OptionsDialog, EachScaleButtonGivesItsMethod)
{
    const std::vector<std::pair<std::string, int>> cases = {
        {"scaleDontChangeRadio", 0}, {"scaleMatchRadio", 1}, {"scaleUseRadio", 2}, {"scaleRememberRadio", 3}};
    // Each radio button gets a fresh dialog, and checking one leaves the page's other buttons
    // unchecked.
    for (const auto& [radio, method] : cases) {
        OpenOptions open;
        SetField(*open.dialog, radio, "1");
        open.dialog->accept();
        EXPECT_EQ(open.dialog->GetOptions().ScaleMethod, method) << radio;
        OpenOptions again(open.dialog->GetOptions());
        EXPECT_EQ(FieldValue(*again.dialog, radio), "1") << radio;
    }
    // A method the page does not know shows as "Dont change scale".
    CQuillonOptions odd;
    // 9 matches none of the four methods listed above.
    odd.ScaleMethod = 9;
    OpenOptions open(odd);
    EXPECT_EQ(FieldValue(*open.dialog, "scaleDontChangeRadio"), "1");
}

TEST(OptionsDialog, ScalesAreListedPaddedAndNoneChosenSavesOneHundredPercent)
{
    OpenOptions open;
    auto* combo = open.dialog->findChild<QComboBox*>("userScaleCombo");
    ASSERT_NE(combo, nullptr);
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    // Each scale is right-aligned in four characters before " %", so the texts sort and line up as
    // shown.
    EXPECT_EQ(texts, (QStringList{"  33 %", "  50 %", "  75 %", " 100 %", " 150 %", " 200 %", " 300 %", " 400 %"}));
    EXPECT_EQ(combo->currentText(), " 100 %");
    // An index of -1 clears the choice; the dialog then saves 3, the place of " 100 %" in the
    // list.
    combo->setCurrentIndex(-1);
    open.dialog->accept();
    EXPECT_EQ(open.dialog->GetOptions().UserScale, 3);
}

TEST(OptionsDialog, AFaceNotInstalledIsListedFirstChosenAndKept)
{
    CQuillonOptions options;
    // The default face is "Arial"; if it is installed, a name that is not used instead, so that
    // the case of a missing face is tested either way.
    ASSERT_EQ(std::string(options.FeatureFontName), "Arial");
    if (QFontDatabase::families().contains("Arial"))
        options.FeatureFontName = "Tarnwick Missing Face";
    OpenOptions open(options);
    auto* combo = open.dialog->findChild<QComboBox*>("fontCombo");
    ASSERT_NE(combo, nullptr);
    // The face that is not installed is put first and chosen, which makes the list one longer than
    // the installed families.
    EXPECT_EQ(combo->itemText(0).toStdString(), std::string(options.FeatureFontName));
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->count(), QFontDatabase::families().size() + 1);
    open.dialog->accept();
    EXPECT_EQ(open.dialog->GetOptions().FeatureFontName, options.FeatureFontName);
}

TEST(OptionsDialog, AGpsColourOutOfRangeSelectsNothingAndSavesBlack)
{
    CQuillonOptions options;
    // The combo has 17 colours, 0 to 16, so 20 is out of range.
    options.GPSColor = 20;
    OpenOptions open(options);
    auto* combo = open.dialog->findChild<QComboBox*>("colourCombo");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->count(), 17);
    open.dialog->accept();
    // With nothing selected, the dialog saves colour 0.
    EXPECT_EQ(open.dialog->GetOptions().GPSColor, 0);
}

// One refused value: the field, the text typed, the page the field belongs to, and the caption and
// text the message box has to show.
struct RefusedCase {
    std::string field;
    QString text;
    int page;
    std::string caption;
    std::string prompt;
};

TEST(OptionsDialog, RefusedValuesKeepTheDialogOpenOnTheirFieldAndPage)
{
    // Every refused port text gets this same prompt.
    const std::string port = "Port must be numeric or USB,MASS,AUTO";
    // The captions differ by check: the general and GPS number checks say "Tarnwick", while the
    // port and the 3D page say "Error".
    const std::vector<RefusedCase> cases = {
        {"fontHeightEdit", "abc", CTabbedOptionsDialog::kGeneralPage, "Tarnwick", "Enter an integer."},
        {"ageMarginEdit", "1e", CTabbedOptionsDialog::kGpsPage, "Tarnwick", "Enter a number."},
        {"ageMarginEdit", "nan", CTabbedOptionsDialog::kGpsPage, "Tarnwick", "Enter a number."},
        {"ageMarginEdit", "inf", CTabbedOptionsDialog::kGpsPage, "Tarnwick", "Enter a number."},
        {"dubiousSpacingEdit", "65536", CTabbedOptionsDialog::kGpsPage, "Tarnwick",
         "Enter an integer between 0 and 65535."},
        {"portCombo", "usb", CTabbedOptionsDialog::kGpsPage, "Error", port},
        {"portCombo", "-5", CTabbedOptionsDialog::kGpsPage, "Error", port},
        {"portCombo", "99999999999", CTabbedOptionsDialog::kGpsPage, "Error", port},
        {"portCombo", "", CTabbedOptionsDialog::kGpsPage, "Error", port},
        // New features take these defaults, so what their dialogs refuse is
        // refused here with the same prompts: the text height of a point's
        // or a track's dialog, the waypoints and deviation of the conversion
        // to a navigation route, the flight of a track's dialog (a captured
        // track takes the options' flight; none of these may stay empty or 0).
        {"fontHeightEdit", "-100", CTabbedOptionsDialog::kGeneralPage, "Tarnwick",
         "Enter an integer between 30 and 500."},
        {"fontHeightEdit", "29", CTabbedOptionsDialog::kGeneralPage, "Tarnwick",
         "Enter an integer between 30 and 500."},
        {"fontHeightEdit", "501", CTabbedOptionsDialog::kGeneralPage, "Tarnwick",
         "Enter an integer between 30 and 500."},
        {"maxNavPointsEdit", "1", CTabbedOptionsDialog::kGpsPage, "Tarnwick", "Enter an integer between 2 and 1000."},
        {"maxNavPointsEdit", "1001", CTabbedOptionsDialog::kGpsPage, "Tarnwick",
         "Enter an integer between 2 and 1000."},
        {"targetDeviationEdit", "-5", CTabbedOptionsDialog::kGpsPage, "Tarnwick", "Enter a positive integer."},
        {"pitchEdit", "24", CTabbedOptionsDialog::k3DPage, "Error", "Value must be between 25 and 90"},
        {"pitchEdit", "0", CTabbedOptionsDialog::k3DPage, "Error", "Value must be between 25 and 90"},
        {"clearanceEdit", "699", CTabbedOptionsDialog::k3DPage, "Error", "Value must be between 700 and 10000"},
        {"clearanceEdit", "", CTabbedOptionsDialog::k3DPage, "Error", "Value must be between 700 and 10000"},
        {"speedEdit", "10001", CTabbedOptionsDialog::k3DPage, "Error", "Value must be between 100 and 10000"},
        {"speedEdit", "-150", CTabbedOptionsDialog::k3DPage, "Error", "Value must be between 100 and 10000"},
    };
    for (const RefusedCase& c : cases) {
        MessageBoxRecorder boxes;
        OpenOptions open;
        // Shown on another page than the field's, to see the field's page come up.
        open.dialog->ShowPage(c.page == 0 ? 2 : 0);
        SetField(*open.dialog, c.field, c.text);
        open.dialog->accept();
        EXPECT_TRUE(open.dialog->isVisible()) << c.field << " " << c.text.toStdString();
        // Exactly one box per refusal; a second box, or none, would mean the check ran more than
        // once or not at all.
        ASSERT_EQ(boxes.Count(), 1u) << c.field << " " << c.text.toStdString();
        EXPECT_EQ(boxes.Requests()[0].text, c.prompt) << c.field;
        EXPECT_EQ(boxes.Requests()[0].caption, c.caption) << c.field;
        // Accepting has to switch to the page of the refused field and leave it visible.
        EXPECT_EQ(open.dialog->GetCurrentPage(), c.page) << c.field;
        QWidget* focused = open.dialog->focusWidget();
        QObject* field = FindField(*open.dialog, c.field);
        // An editable combo's focus is its line edit's.
        EXPECT_TRUE(focused == field || (focused && focused->parent() == field))
            << c.field << " focus on " << (focused ? focused->objectName().toStdString() : "nothing");
    }
}

TEST(OptionsDialog, ThePortTextsGiveTheirPorts)
{
    // Each text is paired with the port it stands for: AUTO, USB and MASS give the codes -2, -1
    // and -3, and plain digits give their number, up to 2147483647.
    const std::vector<std::pair<QString, int>> cases = {
        {"AUTO", -2}, {"USB", -1}, {"MASS", -3}, {"7", 7}, {"19", 19}, {"2147483647", 2147483647}};
    for (const auto& [text, port] : cases) {
        EXPECT_EQ(CGPSOptionsDialog::PortFromText(text), port) << text.toStdString();
        OpenOptions open;
        SetField(*open.dialog, "portCombo", text);
        open.dialog->accept();
        EXPECT_EQ(open.dialog->GetOptions().GPSComPort, port) << text.toStdString();
        OpenOptions again(open.dialog->GetOptions());
        EXPECT_EQ(FieldValue(*again.dialog, "portCombo"), text);
    }
    // Refused are other letter cases, a sign, a space, a decimal point, the empty text, and
    // numbers above 2147483647 such as 4294967296; for each of them PortFromText gives no port.
    for (const char* refused : {"usb", "Mass", "-5", "+5", "4294967296", "99999999999", "1.5", " 5", ""})
        EXPECT_FALSE(CGPSOptionsDialog::PortFromText(refused)) << refused;
    OpenOptions open;
    auto* combo = open.dialog->findChild<QComboBox*>("portCombo");
    ASSERT_NE(combo, nullptr);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    // 22 entries in all: AUTO first, USB and MASS last, and nineteen between them.
    EXPECT_EQ(items.size(), 22);
    EXPECT_EQ(items.front(), "AUTO");
    EXPECT_EQ(items.mid(20), (QStringList{"USB", "MASS"}));
}

// The edges of what the feature dialogs take are taken too.
TEST(OptionsDialog, TheEdgesOfTheFeatureDialogsRangesPass)
{
    // The lowest and highest values the refused cases allow: 30 and 500, 2 and 1000, 0, 25, 700
    // and 100.
    const std::vector<std::pair<std::string, QString>> fields = {
        {"fontHeightEdit", "30"}, {"fontHeightEdit", "500"}, {"maxNavPointsEdit", "2"}, {"maxNavPointsEdit", "1000"},
        {"targetDeviationEdit", "0"}, {"pitchEdit", "25"}, {"clearanceEdit", "700"}, {"speedEdit", "100"}};
    for (const auto& [field, text] : fields) {
        MessageBoxRecorder boxes;
        OpenOptions open;
        SetField(*open.dialog, field, text);
        open.dialog->accept();
        EXPECT_EQ(open.dialog->result(), QDialog::Accepted) << field << " " << text.toStdString();
        EXPECT_EQ(boxes.Count(), 0u) << field;
        OpenOptions again(open.dialog->GetOptions());
        EXPECT_EQ(FieldValue(*again.dialog, field), text) << field;
    }
}

TEST(OptionsDialog, EnterInAPageSavesTheWholeDialog)
{
    OpenOptions open;
    open.dialog->ShowPage(CTabbedOptionsDialog::k3DPage);
    auto* pitch = open.dialog->findChild<QLineEdit*>("pitchEdit");
    ASSERT_NE(pitch, nullptr);
    pitch->setText("60");
    // Return in a field of a page accepts the whole tabbed dialog, not just that page, and the
    // pitch typed is saved.
    QTest::keyClick(pitch, Qt::Key_Return);
    EXPECT_FALSE(open.dialog->isVisible());
    EXPECT_EQ(open.dialog->result(), QDialog::Accepted);
    EXPECT_EQ(open.dialog->GetOptions().FlyPitchAngle, 60);
}

TEST(OptionsDialog, EscapeInAPageCancelsTheWholeDialog)
{
    OpenOptions open;
    auto* edit = open.dialog->findChild<QLineEdit*>("mapPathEdit");
    ASSERT_NE(edit, nullptr);
    // Escape in a page's field rejects the whole dialog and marks it as cancelled.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(open.dialog->isVisible());
    EXPECT_EQ(open.dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(open.dialog->IsCancelled());
}

TEST(OptionsDialog, ThePageShownAndThePositionAreRemembered)
{
    for (int page : {CTabbedOptionsDialog::k3DPage, CTabbedOptionsDialog::kGpsPage, CTabbedOptionsDialog::kGeneralPage}) {
        {
            OpenOptions open;
            open.dialog->ShowPage(page);
            // The position is worked out from the page number, so each round moves the dialog
            // somewhere different from the last.
            open.dialog->move(40 + page * 10, 30 + page * 5);
            // Only the GPS round is accepted and the other two are rejected, so the page and the
            // position have to be kept after either way of closing.
            page == CTabbedOptionsDialog::kGpsPage ? open.dialog->accept() : open.dialog->reject();
        }
        // The next dialog is opened with no memory given to it, so the page and position it shows
        // have to come from the one just closed.
        OpenOptions again;
        EXPECT_EQ(again.dialog->GetCurrentPage(), page);
        EXPECT_EQ(again.dialog->pos(), QPoint(40 + page * 10, 30 + page * 5));
    }
}

TEST(OptionsDialog, EachPageFocusesItsFirstField)
{
    const std::vector<std::pair<int, const char*>> cases = {
        {CTabbedOptionsDialog::kGeneralPage, "mapPathEdit"},
        {CTabbedOptionsDialog::kGpsPage, "protocolCombo"},
        {CTabbedOptionsDialog::k3DPage, "pitchEdit"}};
    OpenOptions open;
    auto* tabs = open.dialog->findChild<QTabWidget*>("tabWidget");
    ASSERT_NE(tabs, nullptr);
    for (const auto& [page, field] : cases) {
        // Changing the tab through the tab widget has to move the focus to the first field of the
        // page shown.
        tabs->setCurrentIndex(page);
        ASSERT_NE(open.dialog->focusWidget(), nullptr);
        EXPECT_EQ(open.dialog->focusWidget()->objectName().toStdString(), field);
    }
    EXPECT_EQ(tabs->tabText(0), "General");
    EXPECT_EQ(tabs->tabText(1), "GPS");
    EXPECT_EQ(tabs->tabText(2), "3D");
    EXPECT_EQ(open.dialog->windowTitle(), "Edit map options");
}

// F1 with the focus in a page asks for that page's help, on the tabs for the
// window's own: the window alone owns the key (were each page to own it too,
// the key would be ambiguous and nothing would run).
TEST(OptionsDialog, F1AsksForTheHelpOfThePageShown)
{
    // The help requests go to the application's main window, and HelpRequestWindow records each
    // context it is asked for.
    CWinAppX app;
    HelpRequestWindow main;
    app.SetMainWindow(&main);
    OpenOptions open;
    // Keys reach the dialog's shortcuts only once it is the active window, so the test waits for
    // that before pressing F1.
    QApplication::setActiveWindow(open.dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(open.dialog.get()));
    std::vector<uint32_t> expected;
    for (auto [page, templateId] : {std::pair{CTabbedOptionsDialog::kGeneralPage, COptionsDialog::kTemplate},
                                    std::pair{CTabbedOptionsDialog::kGpsPage, CGPSOptionsDialog::kTemplate},
                                    std::pair{CTabbedOptionsDialog::k3DPage, C3DOptionsDialog::kTemplate}}) {
        open.dialog->ShowPage(page);
        // F1 is sent to whichever field the page focused when it was shown.
        QTest::keyClick(open.dialog->focusWidget(), Qt::Key_F1);
        // Each help context is the base resource id plus the template id of the page shown.
        expected.push_back(tarnwick::kHelpIdBaseResource + templateId);
    }
    QTabBar* tabs = open.dialog->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    // With the focus on the tab bar, F1 asks for the tabbed dialog's own template.
    tabs->setFocus();
    QTest::keyClick(tabs, Qt::Key_F1);
    expected.push_back(tarnwick::kHelpIdBaseResource + CTabbedOptionsDialog::kTemplate);
    EXPECT_EQ(main.contexts, expected);
}

TEST(OptionsDialog, BrowseButtonsAskWithTheirTitlesAndTakeTheFolder)
{
    const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
        {"mapPathBrowse", "mapPathEdit", "Browse for map root folder"},
        {"secondaryMapPathBrowse", "secondaryMapPathEdit", "Browse for secondary map root folder"},
        {"databasePathBrowse", "databasePathEdit", "Browse for user feature database folder"}};
    TempFolder temp;
    const QString folder = QString::fromStdString((temp.Path() / "Maps").string());
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const auto& [button, edit, title] : cases) {
        OpenOptions open;
        QString asked;
        // The answerer acts on the file dialog once it opens modally: it records the title, points
        // the dialog at the Maps folder and accepts it.
        ModalDialogAnswerer<QFileDialog> answer([&](QFileDialog* dialog) {
            asked = dialog->windowTitle();
            dialog->setDirectory(folder);
            // The dialog's own slot, as its Choose button calls it.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        // Clicking Browse opens the folder dialog that the answerer handles.
        open.dialog->findChild<QPushButton*>(button)->click();
        EXPECT_EQ(asked.toStdString(), title);
        // The edit receives the chosen folder in the form QDir::cleanPath gives it.
        EXPECT_EQ(FieldValue(*open.dialog, edit), QDir::cleanPath(folder)) << button;
    }
}

} // namespace

} // namespace options_dialog_test
