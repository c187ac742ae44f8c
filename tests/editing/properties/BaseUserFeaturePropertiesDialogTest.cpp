// The common properties dialog of a user feature, driven through its
// widgets under the offscreen platform: what it shows, what typing does,
// what OK writes and records, and that Cancel and refused input leave the
// feature as it was. The host stands in for the map view: options, a real
// memory table and the undo steps asked for.
#include "editing/BaseUserFeaturePropertiesDialog.h"
#include "editing/photos/ChoosePhotosDialog.h"
#include "support/ModalDialogAnswerer.h"

#include "FakeFeatureDialogHost.h"
#include "FeatureTableFixture.h"
#include "editing/ColourSwatchButton.h"
#include "editing/FeatureDialogHost.h"
#include "foundation/DialogPrompts.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/QuillonOptions.h"
#include "foundation/WinAppX.h"
#include "geodata/features/UserFeature.h"
#include "platform/SettingsStore.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace base_user_feature_properties_dialog_test {

namespace {

std::string RecordOf(const CUserFeature& feature)
{
    // The feature's stored bytes, compared to prove that a feature is byte for byte unchanged.
    return RecordBytesOf(feature);
}

using FakeHost = FakeFeatureDialogHost;

// The base as a derived dialog uses it: the points to show set before
// loading, and optionally a check of its own that fails after the base's.
class PropertiesDialog : public CBaseUserFeaturePropertiesDialog {
public:
    using CBaseUserFeaturePropertiesDialog::CBaseUserFeaturePropertiesDialog;

    // On loading, the start and end points are set to the feature's root before the base reads
    // them; on saving, the base's checks run first, and only if they pass does the check of its
    // own get its turn.
    bool UpdateData(bool saveAndValidate) override
    {
        // False is the loading direction, as in the base.
        if (!saveAndValidate && GetFeature())
            m_StartPoint = m_EndPoint = GetFeature()->GetRoot();
        if (!CBaseUserFeaturePropertiesDialog::UpdateData(saveAndValidate))
            return false;
        if (saveAndValidate && failOwnCheck) {
            // Fails on the link field, which adds one message box for each Save while the flag is
            // set.
            tarnwick::FailField(Edit("urlEdit"), "Its own check failed.");
            return false;
        }
        return true;
    }

    void WriteFeature() override
    {
        // Counts each time the base reached writing, so a test can tell a refused OK from one that
        // wrote.
        CBaseUserFeaturePropertiesDialog::WriteFeature();
        ++ownWrites;
    }

    QLineEdit* Edit(const char* name) { return findChild<QLineEdit*>(name); }
    QComboBox* Combo(const char* name) { return findChild<QComboBox*>(name); }
    QCheckBox* Check(const char* name) { return findChild<QCheckBox*>(name); }
    QPushButton* Button(const char* name) { return findChild<QPushButton*>(name); }
    tarnwick::ColourSwatchButton* Swatch(const char* name) { return findChild<tarnwick::ColourSwatchButton*>(name); }
    QPlainTextEdit* Description() { return findChild<QPlainTextEdit*>("descriptionEdit"); }

    bool failOwnCheck = false;
    int ownWrites = 0;
};

// A feature the test holds one reference to, as the view's cache would.
struct HeldFeature {
    // The test's own reference, so the count is 1 with no dialog open and the dialog must give
    // back whatever it takes.
    HeldFeature() : feature(new CUserFeature) { feature->AddRef(); }
    ~HeldFeature() { feature->Release(); }
    CUserFeature* operator->() const { return feature; }
    CUserFeature* feature;
};

class BaseDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings go to a temporary folder, so records such as the new-feature data and the
        // dialog position start empty in each test.
        tarnwick::RedirectSettingsFolder(settings.Path().string());
        // Short-name limits per kind of feature: 6 for points, 10 for tracks, 8 for routes, as the
        // limit tests below rely on.
        host.options.MaxPointName = 6;
        host.options.MaxTrackName = 10;
        host.options.MaxRouteName = 8;
        // Two table rows whose group columns fill the group lists.
        ASSERT_TRUE(LoadFeatureTable(host.table, {{"A", "Huts", "Tramping", 0}, {"B", "Hutt Valley", "", 18}}));
        Stored(hut);
    }

    // A stored hut with every field set; id 17 is what the undo step must carry, layout 2 shows as
    // "Right down", and the description keeps CR LF line ends.
    static void Stored(HeldFeature& f)
    {
        f->SetId(17);
        f->SetType(uftHut);
        f->SetName("Hut on the hill");
        f->SetShortName("HUTHIL");
        f->SetGroup1("Huts");
        f->SetGroup2("");
        f->SetDescription("Line one\r\nLine two");
        f->SetLink("https://example.org/hut");
        f->SetDontShowName(false);
        f->SetHideOnScreen(true);
        f->SetHideOnPrintout(false);
        f->SetFontColor(0x0000FF);
        f->SetTrackColor(0x00FF00);
        f->SetFontSize(120);
        f->SetReportPrintOrder(3);
        f->SetLayout(2);
        f->SetAlpha(40);
        f->SetPhotoPaths(CStringXVector{"/photos/hut/front.jpg", "/photos/hut/inside.jpg"});
        f->SetRoot(CGeoPoint(-41 * 11930465, 175 * 11930465, 500, 0.0));
    }

    std::unique_ptr<PropertiesDialog> Open(HeldFeature& f, uint32_t templateId = CBaseUserFeaturePropertiesDialog::kPointTemplate)
    {
        // The template chooses the point, track or navigation-route form of the dialog.
        auto dialog = std::make_unique<PropertiesDialog>(templateId);
        dialog->SetFeature(f.feature);
        dialog->SetHost(&host);
        dialog->show();
        // The window is made active and waited for, so key clicks reach it and focus can be
        // checked under the offscreen platform.
        QApplication::setActiveWindow(dialog.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }

    // Key by key; characters beyond ASCII come as the text of a key event.
    static void Type(QWidget* widget, const QString& text)
    {
        for (QChar ch : text) {
            // Characters such as "Ō" have no key of their own, so they arrive as the text of an
            // unknown key instead.
            if (ch.unicode() < 128)
                QTest::keyClicks(widget, QString(ch));
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }

    static void Retype(QLineEdit* edit, const QString& text)
    {
        // Selecting all and pressing Delete clears the field through key events, so the edit's own
        // handling, limits and the short name that follows included, sees each key.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        Type(edit, text);
    }

    static void Toggle(QCheckBox* check)
    {
        check->setFocus();
        QTest::keyClick(check, Qt::Key_Space);
    }

    // An editable combo is retyped through its line edit.
    static void Retype(QComboBox* combo, const QString& text) { Retype(combo->lineEdit(), text); }

    // Clicking the real button runs the dialog's own handler, checks and all, rather than calling
    // accept directly.
    static void Save(PropertiesDialog& dialog) { QTest::mouseClick(dialog.Button("saveButton"), Qt::LeftButton); }
    static void Cancel(PropertiesDialog& dialog)
    {
        QTest::mouseClick(dialog.Button("cancelButton"), Qt::LeftButton);
    }

    // The record "NewUserFeatureData" as its three keys.
    static std::vector<std::string> NewFeatureData()
    {
        CByteStream stream;
        // Reads the record the dialog writes on OK and Cancel; the test checks all three keys.
        CWinAppX::ReadSettingsBlob(CBaseUserFeaturePropertiesDialog::kNewFeatureRecord, stream);
        CParameterStreamer block(stream, CParameterStreamer::modeRead);
        return {block.GetString("Group1"), block.GetString("Group2"), block.GetString("GPSSymbol")};
    }

    static void WriteNewFeatureData(const char* group1, const char* group2, const char* symbol)
    {
        CByteStream stream;
        {
            CParameterStreamer block(stream, CParameterStreamer::modeWrite);
            block.PutString("Group1", group1);
            block.PutString("Group2", group2);
            block.PutString("GPSSymbol", symbol);
        }
        // Written through the same settings call the dialog reads, so the dialog finds it when it
        // opens.
        CWinAppX::WriteSettingsBlob(CBaseUserFeaturePropertiesDialog::kNewFeatureRecord, stream);
    }

    TempFolder settings;
    CWinAppX app;
    FakeHost host;
    // Records every message box for the whole test and answers it, so a refusal never blocks.
    MessageBoxRecorder boxes;
    HeldFeature hut;
};

TEST_F(BaseDialog, ShowsEveryFieldOfTheFeature)
{
    auto dialog = Open(hut);
    // The title is the name of the feature's type.
    EXPECT_EQ(dialog->windowTitle(), "Hut");
    EXPECT_EQ(dialog->Edit("nameEdit")->text(), "Hut on the hill");
    EXPECT_EQ(dialog->Edit("shortNameEdit")->text(), "HUTHIL") << "the stored short name, not the name's";
    EXPECT_EQ(dialog->Combo("group1Combo")->currentText(), "Huts");
    EXPECT_EQ(dialog->Combo("group2Combo")->currentText(), "");
    // Stored with CR LF, shown with a plain line break.
    EXPECT_EQ(dialog->Description()->toPlainText(), "Line one\nLine two");
    EXPECT_EQ(dialog->Edit("urlEdit")->text(), "https://example.org/hut");
    EXPECT_FALSE(dialog->Check("dontShowNameCheck")->isChecked());
    EXPECT_TRUE(dialog->Check("hideOnScreenCheck")->isChecked());
    EXPECT_FALSE(dialog->Check("hideOnPrintoutCheck")->isChecked());
    EXPECT_EQ(dialog->Edit("textHeightEdit")->text(), "120");
    EXPECT_EQ(dialog->Edit("alphaEdit")->text(), "40");
    EXPECT_EQ(dialog->Edit("printOrderEdit")->text(), "3");
    EXPECT_EQ(dialog->Combo("namePositionCombo")->currentText(), "Right down");
    // Only the file names are shown, joined by commas, in a field that cannot be typed into; the
    // button is the way to change them.
    EXPECT_EQ(dialog->Edit("photosEdit")->text(), "front.jpg,inside.jpg");
    EXPECT_FALSE(dialog->Edit("photosEdit")->isEnabled());
    EXPECT_TRUE(dialog->Button("photosButton")->isEnabled());
    EXPECT_EQ(dialog->Swatch("textColourButton")->GetColour(), 0x0000FF);
    EXPECT_EQ(dialog->Swatch("trackColourButton")->GetColour(), 0x00FF00);
    // The expected text uses the root as both points, matching what the derived UpdateData sets
    // before loading.
    EXPECT_EQ(dialog->findChild<QLabel*>("coordinatesLabel")->text().toStdString(),
              hut->GetCoordinateTextFor(hut->GetRoot(), hut->GetRoot(), true, 0));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(BaseDialog, PhotosButtonEditsACopyThatTheFeatureGetsOnSave)
{
    auto dialog = Open(hut);
    const CStringXVector stored = hut->GetPhotoPaths();
    {
        // Cancel in the chooser leaves the list.
        ModalDialogAnswerer<CChoosePhotosDialog> answer([](CChoosePhotosDialog* chooser) {
            // An added path followed by reject must not reach the dialog.
            chooser->m_PhotoPaths.push_back("/photos/ignored.jpg");
            chooser->reject();
        });
        QTest::mouseClick(dialog->Button("photosButton"), Qt::LeftButton);
    }
    EXPECT_EQ(dialog->Edit("photosEdit")->text(), "front.jpg,inside.jpg");
    {
        ModalDialogAnswerer<CChoosePhotosDialog> answer([&](CChoosePhotosDialog* chooser) {
            // The chooser starts from a copy equal to the stored list.
            EXPECT_EQ(chooser->m_PhotoPaths, stored) << "a copy of the list";
            // Dropping "front.jpg" and adding "back.jpg" shows as "inside.jpg,back.jpg".
            chooser->m_PhotoPaths.erase(chooser->m_PhotoPaths.begin());
            chooser->m_PhotoPaths.push_back("/photos/back.jpg");
            chooser->accept();
        });
        QTest::mouseClick(dialog->Button("photosButton"), Qt::LeftButton);
    }
    EXPECT_EQ(dialog->Edit("photosEdit")->text(), "inside.jpg,back.jpg");
    // The feature keeps its paths until Save writes them.
    EXPECT_EQ(hut->GetPhotoPaths(), stored) << "not before Save";
    Save(*dialog);
    ASSERT_EQ(hut->GetPhotoPaths().size(), 2u);
    EXPECT_EQ(hut->GetPhotoPaths()[1], "/photos/back.jpg");
}

TEST_F(BaseDialog, EachFieldChangesAsTypedAndOKRecordsOneEditStepFirst)
{
    // Taken before opening, to compare with the undo step's copy of the feature.
    const std::string before = RecordOf(*hut.feature);
    auto dialog = Open(hut);
    Retype(dialog->Edit("nameEdit"), "Top hut");
    Retype(dialog->Edit("shortNameEdit"), "TOPHT");
    Retype(dialog->Combo("group1Combo"), "Alpine");
    Retype(dialog->Combo("group2Combo"), "Old huts");
    dialog->Description()->setFocus();
    dialog->Description()->selectAll();
    // Typing over the whole selection replaces the two stored lines.
    QTest::keyClicks(dialog->Description(), "Four bunks");
    Retype(dialog->Edit("urlEdit"), "https://example.org/top");
    Toggle(dialog->Check("dontShowNameCheck"));
    Toggle(dialog->Check("hideOnScreenCheck"));
    Toggle(dialog->Check("hideOnPrintoutCheck"));
    Retype(dialog->Edit("textHeightEdit"), "240");
    Retype(dialog->Edit("alphaEdit"), "255");
    Retype(dialog->Edit("printOrderEdit"), "-12");
    // "Left up" is stored as layout 6, as checked after Save.
    dialog->Combo("namePositionCombo")->setCurrentText("Left up");
    EXPECT_TRUE(hut->GetName() == "Hut on the hill") << "nothing written before OK";

    Save(*dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->IsCancelled());
    EXPECT_EQ(boxes.Count(), 0u);
    // Exactly one step, for feature 17, holding the bytes taken before the dialog opened.
    ASSERT_EQ(host.steps.size(), 1u);
    EXPECT_EQ(host.steps[0].kind, 4);
    EXPECT_EQ(host.steps[0].id, 17u);
    EXPECT_EQ(host.steps[0].before, before) << "the step holds the feature as it was";
    // The derived write ran once, after the base's.
    EXPECT_EQ(dialog->ownWrites, 1);

    EXPECT_EQ(hut->GetName(), "Top hut");
    EXPECT_EQ(hut->GetShortName(), "TOPHT");
    EXPECT_EQ(hut->GetGroup1(), "Alpine");
    EXPECT_EQ(hut->GetGroup2(), "Old huts");
    EXPECT_EQ(hut->GetDescription(), "Four bunks");
    EXPECT_EQ(hut->GetLink(), "https://example.org/top");
    EXPECT_TRUE(hut->GetDontShowName());
    EXPECT_FALSE(hut->GetHideOnScreen());
    EXPECT_TRUE(hut->GetHideOnPrintout());
    EXPECT_EQ(hut->GetFontSize(), 240);
    EXPECT_EQ(hut->GetAlpha(), 255);
    EXPECT_EQ(hut->GetReportPrintOrder(), -12);
    EXPECT_EQ(hut->GetLayout(), 6);
    EXPECT_EQ(hut->GetFontColor(), 0x0000FF);
    EXPECT_EQ(hut->GetTrackColor(), 0x00FF00);
    EXPECT_EQ(hut->GetPhotoPaths().size(), 2u);
    // The dialog's reference was taken while it was open and released on closing.
    EXPECT_EQ(hut->GetRefCount(), 1) << "the dialog let its reference go";
    // Saving an existing feature keeps its new groups and an empty symbol.
    EXPECT_EQ(NewFeatureData(), (std::vector<std::string>{"Alpine", "Old huts", ""}));
    // OK also stores the dialog's position.
    EXPECT_FALSE(tarnwick::ReadSettingsBytes(CBaseUserFeaturePropertiesDialog::kPositionRecord).empty());
}

TEST_F(BaseDialog, OKWithoutChangesWritesTheSameRecord)
{
    const std::string before = RecordOf(*hut.feature);
    auto dialog = Open(hut);
    Save(*dialog);
    EXPECT_FALSE(dialog->isVisible());
    // An unchanged OK writes the same bytes back, CR LF included, even though the field showed
    // plain line breaks.
    EXPECT_EQ(RecordOf(*hut.feature), before) << "CR LF line ends of the description kept too";
}

TEST_F(BaseDialog, CancelAfterEditsAndAFailedOKLeavesTheFeatureAndRewritesTheLoadedGroups)
{
    // A kept record is present but an existing feature must not take it.
    WriteNewFeatureData("Elsewhere", "Other", "8255");
    const std::string before = RecordOf(*hut.feature);
    auto dialog = Open(hut);
    Retype(dialog->Edit("nameEdit"), "Changed");
    Retype(dialog->Combo("group1Combo"), "Changed group");
    // 29 is below the 30 allowed, so Save is refused with one box and the dialog stays open.
    Retype(dialog->Edit("textHeightEdit"), "29");
    Save(*dialog);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(dialog->isVisible());
    Cancel(*dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->IsCancelled());
    EXPECT_EQ(RecordOf(*hut.feature), before);
    EXPECT_TRUE(host.steps.empty());
    EXPECT_EQ(dialog->ownWrites, 0);
    EXPECT_EQ(hut->GetRefCount(), 1);
    // An existing feature: its own groups, and no symbol.
    EXPECT_EQ(NewFeatureData(), (std::vector<std::string>{"Huts", "", ""}));
}

TEST_F(BaseDialog, RefusedInputSaysWhyFocusesTheFieldAndChangesNothing)
{
    struct Case {
        const char* field;
        QString text;
        const char* prompt;
    };
    // Text height must lie in 30..500 and alpha in 0..255; print order takes any integer but "1.5"
    // is none, and 99999999999 is past an int's range.
    const Case cases[] = {
        {"textHeightEdit", "29", "Enter an integer between 30 and 500."},
        {"textHeightEdit", "501", "Enter an integer between 30 and 500."},
        {"textHeightEdit", "abc", "Enter an integer."},
        {"textHeightEdit", "", "Enter an integer."},
        {"alphaEdit", "-1", "Enter an integer between 0 and 255."},
        {"alphaEdit", "256", "Enter an integer between 0 and 255."},
        {"printOrderEdit", "1.5", "Enter an integer."},
        {"printOrderEdit", "99999999999", "Enter an integer."},
    };
    const std::string before = RecordOf(*hut.feature);
    for (const Case& c : cases) {
        // Each case is named by its field and text in failure output.
        SCOPED_TRACE(std::string(c.field) + " \"" + c.text.toStdString() + "\"");
        auto dialog = Open(hut);
        const size_t boxesBefore = boxes.Count();
        // The name is changed too, to show that one refused field keeps every field from being
        // written.
        Retype(dialog->Edit("nameEdit"), "Not to be kept");
        Retype(dialog->Edit(c.field), c.text);
        Save(*dialog);
        ASSERT_EQ(boxes.Count(), boxesBefore + 1);
        EXPECT_EQ(boxes.Requests().back().text, c.prompt);
        EXPECT_EQ(boxes.Requests().back().caption, "Tarnwick");
        // Focus goes back to the refused field.
        EXPECT_EQ(QApplication::focusWidget(), dialog->Edit(c.field));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(host.steps.empty());
        EXPECT_EQ(RecordOf(*hut.feature), before);
        // Closed before the next case opens its own dialog.
        dialog->reject();
    }
}

TEST_F(BaseDialog, AStoredNameOverTheLimitIsShownWholeAndOKAsksToShortenIt)
{
    // "Long name " six times is 60 characters, over the limit of 49.
    const QString sixty = QString("Long name ").repeated(6);
    hut->SetName(sixty.toStdString());
    const std::string before = RecordOf(*hut.feature);
    auto dialog = Open(hut);
    QLineEdit* name = dialog->Edit("nameEdit");
    EXPECT_EQ(name->text(), sixty);
    name->setFocus();
    // The caret goes to the end, so a typed character would be appended.
    name->end(false);
    QTest::keyClicks(name, "x");
    // A longer stored name is loaded whole, but typing cannot lengthen it further.
    EXPECT_EQ(name->text(), sixty) << "typing adds nothing past the limit";
    Save(*dialog);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Enter no more than 49 characters.");
    EXPECT_EQ(QApplication::focusWidget(), name);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(host.steps.empty());
    EXPECT_EQ(RecordOf(*hut.feature), before);

    // Shortened by the user, it is taken.
    name->setText(sixty.left(49));
    // Cut to exactly 49 characters by the user, the name passes and one step is recorded.
    Save(*dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(hut->GetName(), sixty.left(49).toStdString());
    EXPECT_EQ(host.steps.size(), 1u);
}

TEST_F(BaseDialog, TypingANameStopsAtFortyNineCharacters)
{
    auto dialog = Open(hut);
    // 60 characters typed, 49 kept.
    Retype(dialog->Edit("nameEdit"), QString(60, 'n'));
    EXPECT_EQ(dialog->Edit("nameEdit")->text(), QString(49, 'n'));
}

TEST_F(BaseDialog, AFailedCheckOfTheDerivedDialogWritesAndRecordsNothing)
{
    const std::string before = RecordOf(*hut.feature);
    auto dialog = Open(hut);
    dialog->failOwnCheck = true;
    Retype(dialog->Edit("nameEdit"), "Half edited");
    // Two refused Saves, two boxes: the base checks pass but the derived check fails each time.
    Save(*dialog);
    Save(*dialog);
    EXPECT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(host.steps.empty()) << "a failed OK leaves no step behind";
    EXPECT_EQ(RecordOf(*hut.feature), before);
    Cancel(*dialog);
    EXPECT_EQ(RecordOf(*hut.feature), before);

    // Failed twice, then passed: one step.
    auto again = Open(hut);
    // The same feature reopened, since Cancel above left it as before.
    again->failOwnCheck = true;
    Save(*again);
    again->failOwnCheck = false;
    Save(*again);
    // Refused Saves leave no step behind, so the one that passes records only one.
    EXPECT_EQ(host.steps.size(), 1u);
}

TEST_F(BaseDialog, TheShortNameFollowsTheNameWithinThePointLimit)
{
    auto dialog = Open(hut);
    QLineEdit* name = dialog->Edit("nameEdit");
    QLineEdit* shortName = dialog->Edit("shortNameEdit");
    name->setFocus();
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Delete);
    // "Ō" is not ASCII, so it is typed through the text path of Type.
    const QString typed = QString::fromUtf8("Ōhau Hut");
    for (int i = 0; i < typed.size(); ++i) {
        Type(name, typed.mid(i, 1));
        // After each key the short name must equal MakeGpsName of the name typed so far, within
        // the point limit of 6.
        const CStringX expected = CUserFeature::MakeGpsName(typed.left(i + 1).toStdString(), 6, false);
        EXPECT_EQ(shortName->text().toStdString(), expected) << "after " << i + 1 << " keys";
        EXPECT_LE(shortName->text().size(), 6);
    }
    // Macrons made plain, upper case, then vowels dropped from the end.
    EXPECT_EQ(shortName->text(), "OHA HT");

    // Typed directly, it is cut back with the caret at its end.
    Retype(shortName, "ABCDEFGHIJ");
    // Ten letters typed are cut to the six allowed, with the caret left at 6.
    EXPECT_EQ(shortName->text(), "ABCDEF");
    EXPECT_EQ(shortName->cursorPosition(), 6);
}

TEST_F(BaseDialog, TheLimitOfTheShortNameFollowsTheType)
{
    struct Case {
        int type;
        uint32_t templateId;
        int limit;
    };
    // A navigation route takes the point limit here, not the route limit.
    const Case cases[] = {
        {uftHut, CBaseUserFeaturePropertiesDialog::kPointTemplate, 6},
        {uftNavigationRoute, CBaseUserFeaturePropertiesDialog::kNavigationRouteTemplate, 6},
        {uftTrack, CBaseUserFeaturePropertiesDialog::kTrackTemplate, 10},
        {uftRoute, CBaseUserFeaturePropertiesDialog::kTrackTemplate, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The same feature object is reused, so the type and the over-long short name are set
        // again for each case.
        hut->SetType(c.type);
        hut->SetShortName("ABCDEFGHIJKLMNOP");
        auto dialog = Open(hut, c.templateId);
        // A stored 16-character short name is cut to the limit when shown.
        EXPECT_EQ(dialog->Edit("shortNameEdit")->text().size(), c.limit) << "a longer stored one is cut as shown";
        Retype(dialog->Edit("shortNameEdit"), "QRSTUVWXYZQRSTUV");
        EXPECT_EQ(dialog->Edit("shortNameEdit")->text().size(), c.limit);
        dialog->reject();
    }
}

TEST_F(BaseDialog, GroupListsHoldEachGroupOnceAndTheFieldsTheStoredTextExactly)
{
    // The table is emptied and refilled with spellings that differ only in case or by a macron.
    host.table.Clear();
    ASSERT_TRUE(LoadFeatureTable(host.table, {{"a", "Hutt Valley", "x", 0},
                                              {"b", "hut", "", 0},
                                              {"c", "Hut", "X", 0},
                                              {"d", "HUT", "", 0},
                                              {"e", "Huts", "", 0},
                                              {"f", "Ōhau", "", 0},
                                              {"g", "ōhau", "", 0},
                                              {"h", "", "", 0},
                                              {"i", "Zulu", "", 0},
                                              {"j", "Ēketahuna", "", 0},
                                              {"k", "enzo", "", 0},
                                              {"l", "Echo", "", 0}}));
    hut->SetGroup1("Hut");
    hut->SetGroup2("");
    auto dialog = Open(hut);
    QComboBox* group1 = dialog->Combo("group1Combo");
    QStringList items;
    for (int i = 0; i < group1->count(); ++i)
        items << group1->itemText(i);
    // "ōhau" is "Ōhau" without regard to case, as "Hut" is "hut". A letter with
    // a macron stands beside its plain letter: the order of
    // `LC_ALL=de_DE.UTF-8 sort` (glibc's table).
    EXPECT_EQ(items, (QStringList{"Echo", QString::fromUtf8("Ēketahuna"), "enzo", "hut", "Huts", "Hutt Valley",
                                  QString::fromUtf8("Ōhau"), "Zulu"}));
    QComboBox* group2 = dialog->Combo("group2Combo");
    // Only the first spelling of a group in table order is kept: "x" from row a over "X" from row
    // c, and likewise "hut" over "Hut" and "HUT" in the first list; empty groups are left out.
    ASSERT_EQ(group2->count(), 1);
    EXPECT_EQ(group2->itemText(0), "x");
    // The field shows the stored "Hut" exactly, though the list holds "hut".
    EXPECT_EQ(group1->currentText(), "Hut");
    EXPECT_EQ(group2->currentText(), "");
    // Typing a prefix of an entry keeps what was typed.
    Retype(group2, "X");
    // "X" is a case-blind prefix of "x", yet it is saved as typed, not completed to "x".
    Save(*dialog);
    EXPECT_EQ(hut->GetGroup1(), "Hut");
    EXPECT_EQ(hut->GetGroup2(), "X");
}

TEST_F(BaseDialog, NamePositionsFollowTheTemplateAndUnknownLayoutsShowNone)
{
    struct Case {
        uint32_t templateId;
        int layout;
        const char* first;
        const char* shown;
        const char* colourLabel;
    };
    const Case cases[] = {
        {CBaseUserFeaturePropertiesDialog::kPointTemplate, 0, "Centre down", "Right level", "Colour"},
        {CBaseUserFeaturePropertiesDialog::kNavigationRouteTemplate, 7, "Centre down", "Left down", "Track colour"},
        {CBaseUserFeaturePropertiesDialog::kTrackTemplate, 3, "Right level", "Centre up", "Track colour"},
        {CBaseUserFeaturePropertiesDialog::kPointTemplate, 9, "Centre down", "", "Colour"},
        {CBaseUserFeaturePropertiesDialog::kPointTemplate, -1, "Centre down", "", "Colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.templateId) + " layout " + std::to_string(c.layout));
        hut->SetLayout(c.layout);
        auto dialog = Open(hut, c.templateId);
        QComboBox* positions = dialog->Combo("namePositionCombo");
        // Every template offers eight positions, but the first differs: the track template begins
        // with "Right level".
        ASSERT_EQ(positions->count(), 8);
        EXPECT_EQ(positions->itemText(0), c.first);
        EXPECT_EQ(positions->currentText(), c.shown);
        // The colour label reads "Colour" on the point template and "Track colour" on the others.
        EXPECT_EQ(dialog->findChild<QLabel*>("trackColourLabel")->text(), c.colourLabel);
        // Layouts 9 and -1 match no position, so none is shown and Save stores layout 0.
        Save(*dialog);
        // No position picked is saved as the first layout.
        EXPECT_EQ(hut->GetLayout(), *c.shown ? c.layout : 0);
    }
}

TEST_F(BaseDialog, AChosenColourReachesTheFeatureAndACancelledOneNothing)
{
    auto dialog = Open(hut);
    {
        ModalDialogAnswerer<QColorDialog> answer([](QColorDialog* colours) {
            // Answers the modal colour dialog while the swatch's click waits on it.
            colours->setCurrentColor(QColor(10, 20, 30));
            colours->accept();
        });
        QTest::mouseClick(dialog->Swatch("textColourButton"), Qt::LeftButton);
    }
    {
        ModalDialogAnswerer<QColorDialog> answer([](QColorDialog* colours) {
            colours->setCurrentColor(QColor(200, 100, 50));
            colours->reject();
        });
        QTest::mouseClick(dialog->Swatch("trackColourButton"), Qt::LeftButton);
    }
    EXPECT_EQ(hut->GetFontColor(), 0x0000FF) << "nothing before OK";
    Save(*dialog);
    // QColor(10, 20, 30) is stored with red in the low byte: 0x1E is 30 blue, 0x14 is 20 green,
    // 0x0A is 10 red.
    EXPECT_EQ(hut->GetFontColor(), 0x1E140A);
    // The rejected colour dialog leaves the track colour unchanged.
    EXPECT_EQ(hut->GetTrackColor(), 0x00FF00);
}

TEST_F(BaseDialog, ATypeOutsideTheListIsTitledUnassigned)
{
    // 42 is not among the types offered, so the title falls back to "Unassigned".
    hut->SetType(42);
    auto dialog = Open(hut);
    EXPECT_EQ(dialog->windowTitle(), "Unassigned");
    hut->SetType(uftGeocache);
    auto geocache = Open(hut);
    EXPECT_EQ(geocache->windowTitle(), "Geocache");
}

TEST_F(BaseDialog, ANewFeatureStartsWithTheGroupsAndSymbolLastKeptAndRecordsNoStep)
{
    // The kept record holds groups and a symbol for the next new feature.
    WriteNewFeatureData("Tramping", "Huts", "8255");
    HeldFeature fresh;
    fresh->SetName("Z1");
    fresh->SetShortName("Z1");
    // A group already on the new feature is replaced by the kept one.
    fresh->SetGroup1("ignored");
    auto dialog = Open(fresh);
    EXPECT_EQ(dialog->Combo("group1Combo")->currentText(), "Tramping");
    EXPECT_EQ(dialog->Combo("group2Combo")->currentText(), "Huts");
    EXPECT_EQ(dialog->GetGpsSymbolText(), "8255");
    Retype(dialog->Combo("group2Combo"), "Bivvies");
    Save(*dialog);
    EXPECT_FALSE(dialog->isVisible());
    // No step on OK, since a new feature is recorded when it is made.
    EXPECT_TRUE(host.steps.empty()) << "a new feature is recorded when it is created";
    EXPECT_EQ(fresh->GetGroup1(), "Tramping");
    EXPECT_EQ(fresh->GetGroup2(), "Bivvies");
    // The record now holds the group typed here and the kept symbol.
    EXPECT_EQ(NewFeatureData(), (std::vector<std::string>{"Tramping", "Bivvies", "8255"}));
}

TEST_F(BaseDialog, WithoutAKeptRecordANewFeatureKeepsItsOwnGroups)
{
    HeldFeature fresh;
    fresh->SetGroup1("Own");
    auto dialog = Open(fresh);
    // With no record kept, the new feature's own group is shown and the symbol is empty.
    EXPECT_EQ(dialog->Combo("group1Combo")->currentText(), "Own");
    EXPECT_EQ(dialog->GetGpsSymbolText(), "");
    Cancel(*dialog);
    // Even Cancel writes the record, with the groups as loaded.
    EXPECT_EQ(NewFeatureData(), (std::vector<std::string>{"Own", "", ""}));
}

TEST_F(BaseDialog, ThePositionIsKeptBetweenRuns)
{
    auto first = Open(hut);
    // The frame's position after the move is what the next dialog must open at.
    first->move(first->pos() + QPoint(37, 23));
    const QPoint moved = first->frameGeometry().topLeft();
    // Cancel still stores the position, which the second dialog reads on opening.
    Cancel(*first);
    auto second = Open(hut);
    EXPECT_EQ(second->frameGeometry().topLeft(), moved);
}

} // namespace

} // namespace base_user_feature_properties_dialog_test
