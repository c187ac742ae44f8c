// The bulk properties dialog's widgets over features held in memory (no id:
// changed in place, outside any step): what each field shows for the values
// the features share or not, the type lists offered, and what OK applies.
#include "editing/BulkUserFeaturesPropertiesDialog.h"

#include "FakeFeatureDialogHost.h"
#include "FeatureTableFixture.h"
#include "editing/ColourSwatchButton.h"
#include "editing/FlyParametersGroup.h"
#include "editing/GarminSymbolComboBox.h"
#include "editing/GarminSymbolStatic.h"
#include "editing/GpsColourCombo.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/WinAppX.h"
#include "geodata/features/GarminSymbols.h"
#include "platform/SettingsStore.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace bulk_properties_dialog_test {

namespace {

using Dialog = CBulkUserFeaturesPropertiesDialog;

// Collects every item text in order, so a whole list can be compared in one check.
QStringList Items(QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

class BulkDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings are redirected into the temporary folder before the feature table is loaded.
        tarnwick::RedirectSettingsFolder(settings.Path().string());
        ASSERT_TRUE(LoadFeatureTable(host.table, {{"A", "Huts", "Tramping", 18}, {"B", "huts", "", 0}}));
    }
    CUserFeature* Add(int type, const std::string& name)
    {
        auto* feature = new CUserFeature;
        feature->SetType(type);
        feature->SetName(name);
        // Works like the other test's helper but uses the host's options, so every added feature
        // starts with an automatic short name; the feature goes into the fixture's collection.
        feature->SetShortName(CUserFeature::MakeGpsName(name, tarnwick::BulkGpsNameLimit(type, host.options), false));
        features.Add(feature);
        return feature;
    }
    // Opens the dialog on the features; the answer drives it while it is up.
    void Open(const std::function<void(Dialog&)>& answer)
    {
        // A new dialog for each Open, so it reads the features' current values every time; it is
        // destroyed when Open returns.
        Dialog dialog;
        dialog.SetHost(&host);
        dialog.SetFeatures(&features);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // If the window never becomes active, ASSERT returns from Open before the answer runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        answer(dialog);
        // Rejecting a dialog the answer left open closes it before it goes out of scope.
        if (dialog.isVisible())
            dialog.reject();
    }
    // findChild gives null when no child with that object name and type exists.
    template <typename W> static W* Find(Dialog& dialog, const char* name) { return dialog.findChild<W*>(name); }
    static void Click(Dialog& dialog, const char* name) { QTest::mouseClick(Find<QPushButton>(dialog, name), Qt::LeftButton); }

    TempFolder settings;
    CWinAppX app;
    MessageBoxRecorder boxes;
    FakeFeatureDialogHost host;
    CDatabaseObjectCollection features{&CUserFeature::ClassInfo, nullptr};
};

} // namespace

TEST_F(BulkDialog, TheTypeListFollowsWhatTheFeaturesAre)
{
    struct Case {
        std::vector<int> types;
        QStringList offered;
        QString selected;
    };
    const Case cases[] = {
        {{uftTrack, uftRoute}, {"Route", "Track", "**don't change**"}, "**don't change**"},
        {{uftTrack, uftTrack}, {"Route", "Track", "**don't change**"}, "Track"},
        {{uftHut, uftHut},
         {"Bivvy rock", "Bridge", "Camp site", "Geocache", "Hut", "Information", "Place", "River crossing",
          "**don't change**"},
         "Hut"},
        {{uftTrack, uftHut}, {"**don't change**"}, "**don't change**"},
        {{uftNavigationRoute, uftHut}, {"**don't change**"}, "**don't change**"},
    };
    for (const Case& c : cases) {
        // Clears the previous case's features, so each case opens on its own types only.
        features.RemoveAll();
        for (int type : c.types)
            Add(type, "F");
        Open([&](Dialog& dialog) {
            EXPECT_EQ(Items(Find<QComboBox>(dialog, "typeCombo")), c.offered);
            EXPECT_EQ(Find<QComboBox>(dialog, "typeCombo")->currentText(), c.selected);
        });
    }
}

TEST_F(BulkDialog, FieldsShowTheSharedValuesAndTheDontChangeFormsWhereTheFeaturesDiffer)
{
    CUserFeature* first = Add(uftHut, "Kime Hut");
    CUserFeature* second = Add(uftHut, "Field Hut");
    for (CUserFeature* f : {first, second}) {
        f->SetFontSize(120);
        f->SetTrackColor(0x00FF00);
        f->SetGpsColor(15); // White: not offered
        f->SetHideOnScreen(true);
        f->SetLineStyle(3);
    }
    first->SetGroup1("Huts");
    second->SetGroup1("huts");
    first->SetFontColor(1);
    second->SetFontColor(2);
    first->SetSymbol(18);
    second->SetSymbol(8255);
    // Only the second hut has an own short name, which leaves the remake box partially checked.
    second->SetShortName("OWN");
    second->SetPresentPoint(true);
    Open([&](Dialog& dialog) {
        EXPECT_EQ(Items(Find<QComboBox>(dialog, "group1Combo")), (QStringList{"Huts", "**don't change**"}))
            << "one entry for both spellings";
        EXPECT_EQ(Find<QComboBox>(dialog, "group1Combo")->currentText(), "**don't change**");
        EXPECT_EQ(Find<QComboBox>(dialog, "group2Combo")->currentText(), "") << "both empty";
        EXPECT_EQ(Find<QLineEdit>(dialog, "textHeightEdit")->text(), "120");
        // Alpha is never set, so both features have 0 and it shows.
        EXPECT_EQ(Find<QLineEdit>(dialog, "alphaEdit")->text(), "0");
        EXPECT_EQ(Find<CGarminSymbolComboBox>(dialog, "symbolCombo")->currentText(), "**don't change**");
        // Symbols 18 and 8255 differ, so the list holds every symbol plus "**don't change**" and
        // shows the latter.
        EXPECT_EQ(Find<CGarminSymbolComboBox>(dialog, "symbolCombo")->count(), kGarminSymbolCount + 1);
        auto* colours = Find<tarnwick::GpsColourCombo>(dialog, "gpsColourCombo");
        EXPECT_EQ(colours->count(), 16) << "Black to Cyan and don't change";
        EXPECT_EQ(colours->currentIndex(), -1) << "White is not offered";
        EXPECT_EQ(Find<QComboBox>(dialog, "lineStyleCombo")->currentText(), "Extra thick");
        EXPECT_FALSE(Find<tarnwick::ColourSwatchButton>(dialog, "trackColourButton")->IsUnset());
        // Text colours 1 and 2 differ, so the swatch shows as unset.
        EXPECT_TRUE(Find<tarnwick::ColourSwatchButton>(dialog, "textColourButton")->IsUnset()) << "a cross";
        EXPECT_EQ(Find<QCheckBox>(dialog, "hideOnScreenCheck")->checkState(), Qt::Checked);
        EXPECT_EQ(Find<QCheckBox>(dialog, "hideOnPrintoutCheck")->checkState(), Qt::Unchecked);
        EXPECT_EQ(Find<QCheckBox>(dialog, "presentPointCheck")->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(Find<QCheckBox>(dialog, "remakeShortNameCheck")->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(Find<QCheckBox>(dialog, "clearDescriptionsCheck")->checkState(), Qt::Unchecked);
        // The pitch is never set, and the shared 0 shows as empty text.
        EXPECT_EQ(Find<tarnwick::FlyParametersGroup>(dialog, "flyGroup")->PitchEdit()->text(), "");
    });
    // A shared symbol shows its code and its picture.
    second->SetSymbol(18);
    Open([&](Dialog& dialog) {
        EXPECT_EQ(Find<CGarminSymbolComboBox>(dialog, "symbolCombo")->currentText(), "18");
        // The preview row is the index found from the shared code.
        EXPECT_EQ(Find<CGarminSymbolStatic>(dialog, "symbolPreview")->GetPreviewRow(), GarminSymbolIndexFromCode(18));
    });
}

TEST_F(BulkDialog, SaveAppliesTheChosenFieldsToFeaturesHeldInMemory)
{
    CUserFeature* first = Add(uftTrack, "Ridge");
    CUserFeature* second = Add(uftRoute, "Valley");
    first->SetFontSize(100);
    second->SetFontSize(200);
    first->SetDescription("One");
    first->SetGpsColor(3);
    second->SetGpsColor(4);
    Open([&](Dialog& dialog) {
        EXPECT_EQ(Find<QLineEdit>(dialog, "textHeightEdit")->text(), "") << "the heights differ";
        Find<QLineEdit>(dialog, "alphaEdit")->setText("255");
        Find<tarnwick::FlyParametersGroup>(dialog, "flyGroup")->SpeedEdit()->setText("150");
        auto* colours = Find<tarnwick::GpsColourCombo>(dialog, "gpsColourCombo");
        // Choosing "Red" stores colour 9 in every feature, as checked below.
        colours->setCurrentIndex(colours->findText("Red"));
        Find<QCheckBox>(dialog, "clearDescriptionsCheck")->setChecked(true);
        // Saving with valid fields closes the dialog with Accepted.
        Click(dialog, "saveButton");
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    for (CUserFeature* f : {first, second}) {
        EXPECT_EQ(f->GetAlpha(), 255);
        EXPECT_EQ(f->GetFlySpeed(), 150);
        EXPECT_EQ(f->GetGpsColor(), 9);
        EXPECT_EQ(f->GetDescription(), "");
    }
    EXPECT_EQ(first->GetFontSize(), 100) << "left as each had it";
    EXPECT_EQ(second->GetFontSize(), 200);
    EXPECT_EQ(first->GetType(), uftTrack);
    EXPECT_EQ(second->GetType(), uftRoute);
    // Features held in memory are changed in place: no step is recorded and no message box
    // appears.
    EXPECT_TRUE(host.steps.empty());
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(BulkDialog, RefusedFieldsSayWhyAndApplyNothing)
{
    CUserFeature* hut = Add(uftHut, "Hut");
    hut->SetFontSize(120);
    CUserFeature before;
    before.CopyFrom(hut);
    struct Case {
        const char* field;
        const char* text;
        const char* prompt;
    };
    const Case cases[] = {
        {"textHeightEdit", "abc", "Enter an integer."},
        {"textHeightEdit", "29", "Enter an integer between 30 and 500."},
        {"alphaEdit", "300", "Enter an integer between 0 and 255."},
        {"proximityEdit", "65636", "Enter an integer between 0 and 65635."},
        {"pitchEdit", "95", "Value must be between 25 and 90"},
        {"clearanceEdit", "-1", "Value must be between 700 and 10000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const size_t boxesBefore = boxes.Count();
        Open([&](Dialog& dialog) {
            QLineEdit* edit = Find<QLineEdit>(dialog, c.field);
            edit->setText(c.text);
            // Every field except alpha itself gets a valid alpha of 7, so a refused save that
            // still applied something would change the hut and fail IsSame.
            Find<QLineEdit>(dialog, "alphaEdit")->setText(std::string(c.field) == "alphaEdit" ? c.text : "7");
            Click(dialog, "saveButton");
            EXPECT_TRUE(dialog.isVisible());
            // A refused save keeps the dialog open and puts focus on the field in error.
            EXPECT_EQ(dialog.focusWidget(), edit);
        });
        // Each refusal shows exactly one message box, with the prompt for that field.
        ASSERT_EQ(boxes.Count(), boxesBefore + 1);
        EXPECT_EQ(boxes.Requests().back().text, c.prompt);
        // The hut still matches its snapshot, so a refused save applies nothing.
        EXPECT_TRUE(hut->IsSame(before));
    }
    // A symbol that is no number.
    Open([&](Dialog& dialog) {
        Find<CGarminSymbolComboBox>(dialog, "symbolCombo")->setEditText("abc");
        Click(dialog, "saveButton");
        EXPECT_TRUE(dialog.isVisible());
    });
    EXPECT_EQ(boxes.Requests().back().text, "Numeric value required");
    // A non-numeric symbol is refused with an "Error" caption.
    EXPECT_EQ(boxes.Requests().back().caption, "Error");
    // Emptied fields leave every feature's own value.
    Open([&](Dialog& dialog) {
        for (const char* field : {"textHeightEdit", "alphaEdit", "proximityEdit"})
            Find<QLineEdit>(dialog, field)->setText(" ");
        Click(dialog, "saveButton");
    });
    EXPECT_TRUE(hut->IsSame(before));
}

} // namespace bulk_properties_dialog_test
