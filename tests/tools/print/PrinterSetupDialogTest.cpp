// The printer setup dialog on fake printers (unprintable edges of 4.2 mm at
// the sides and 5.5 mm at the top and bottom of the upright paper), driven
// through its controls offscreen, message boxes recorded.
#include "tools/print/PrinterSetupDialog.h"

#include "foundation/AppStateData.h"
#include "editing/ColourSwatchButton.h"
#include "foundation/ParameterStreamer.h"
#include "support/FakePrinterSystem.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"
#include "support/TempFolder.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QFontDatabase>
#include <QPageSetupDialog>
#include <QTest>
#include <gtest/gtest.h>

namespace printer_setup_dialog_test {

using tarnwick::MessageAnswer;

namespace {

// The dialog's controls, found by their names in its form.
struct Controls {
    // Each control is found by its object name; a missing one fails the test with that name but
    // leaves a null pointer instead of stopping the constructor.
    explicit Controls(const QWidget* dialog)
        : printerCombo(Find<QComboBox>(dialog, "printerCombo")), fontCombo(Find<QComboBox>(dialog, "fontCombo")),
          propertiesButton(Find<QPushButton>(dialog, "propertiesButton")),
          portraitRadio(Find<QRadioButton>(dialog, "portraitRadio")),
          landscapeRadio(Find<QRadioButton>(dialog, "landscapeRadio")), leftEdit(Find<QLineEdit>(dialog, "leftEdit")),
          rightEdit(Find<QLineEdit>(dialog, "rightEdit")), topEdit(Find<QLineEdit>(dialog, "topEdit")),
          bottomEdit(Find<QLineEdit>(dialog, "bottomEdit")), sizeEdit(Find<QLineEdit>(dialog, "sizeEdit")),
          boldCheck(Find<QCheckBox>(dialog, "boldCheck")), italicCheck(Find<QCheckBox>(dialog, "italicCheck")),
          colourButton(Find<tarnwick::ColourSwatchButton>(dialog, "colourButton"))
    {
    }
    // EXPECT rather than ASSERT: gtest's ASSERT macros return void and cannot be used in a
    // function that returns a value.
    template <typename Widget> static Widget* Find(const QWidget* dialog, const char* name)
    {
        auto* widget = dialog->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QComboBox* printerCombo;
    QComboBox* fontCombo;
    QPushButton* propertiesButton;
    QRadioButton* portraitRadio;
    QRadioButton* landscapeRadio;
    QLineEdit* leftEdit;
    QLineEdit* rightEdit;
    QLineEdit* topEdit;
    QLineEdit* bottomEdit;
    QLineEdit* sizeEdit;
    QCheckBox* boldCheck;
    QCheckBox* italicCheck;
    tarnwick::ColourSwatchButton* colourButton;
};

class PrinterSetup : public ::testing::Test {
protected:
    // jobs is declared before system, and members are built in declaration order, so the folder
    // exists when system is made from its path.
    PrinterSetup() : system(jobs.Path().string())
    {
        // OfficeLaser keeps the default paper, which later tests show is A4; PlanPrinter gets A3.
        system.AddPrinter({"OfficeLaser"});
        FakePrinterSystem::Printer plan;
        plan.name = "PlanPrinter";
        plan.paper = QPageSize::A3;
        system.AddPrinter(plan);
        printer.SetPrinterName("OfficeLaser");
        printer.SetFaceName("DejaVu Sans");
        printer.m_fontHeight = 10;
        // Loads the driver settings for OfficeLaser, which the dialog's copy is compared against.
        printer.LoadDevMode();
    }

    // The dialog on the printer, shown without blocking.
    std::unique_ptr<CPrinterSetupDialog> Open()
    {
        auto dialog = std::make_unique<CPrinterSetupDialog>();
        dialog->SetAppState(&appState);
        dialog->SetPrinter(&printer);
        // Shown without exec, so each test drives the controls and calls accept or reject itself.
        dialog->show();
        return dialog;
    }

    static void SetMargins(CPrinterSetupDialog& dialog, const char* left, const char* right, const char* top,
                           const char* bottom)
    {
        const Controls ui(&dialog);
        // Only the texts are set; nothing is checked until accept.
        ui.leftEdit->setText(left);
        ui.rightEdit->setText(right);
        ui.topEdit->setText(top);
        ui.bottomEdit->setText(bottom);
    }

    static QStringList Items(QComboBox* combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

    TempFolder jobs;
    FakePrinterSystem system;
    CAppStateData appState;
    CPrinter printer;
};

TEST_F(PrinterSetup, ShowsThePrinterItEdits)
{
    // Margins are stored in tenths of a millimetre and shown in whole millimetres, cut down: 125
    // shows as 12.
    printer.m_leftMargin = 125; // whole millimetres shown: 12
    printer.m_bold = true;
    printer.m_colour = 0x00336699;
    auto dialog = Open();
    const Controls ui(dialog.get());
    EXPECT_EQ(ui.leftEdit->text(), "12");
    // The right margin left at its start value of 100 tenths shows as 10.
    EXPECT_EQ(ui.rightEdit->text(), "10");
    EXPECT_EQ(ui.sizeEdit->text(), "10");
    EXPECT_TRUE(ui.boldCheck->isChecked());
    EXPECT_FALSE(ui.italicCheck->isChecked());
    EXPECT_TRUE(ui.portraitRadio->isChecked());
    EXPECT_EQ(ui.colourButton->GetColour(), 0x00336699);
    // The two printers of the printer system, then the PDF entry the dialog adds last.
    EXPECT_EQ(Items(ui.printerCombo), (QStringList{"OfficeLaser", "PlanPrinter", "PDF file"}));
    EXPECT_EQ(ui.printerCombo->currentText(), "OfficeLaser");
    EXPECT_TRUE(ui.propertiesButton->isEnabled());
    // Every font family installed on the system is listed.
    EXPECT_EQ(ui.fontCombo->count(), QFontDatabase::families().size());
    EXPECT_EQ(ui.fontCombo->currentText(), "DejaVu Sans");
    ASSERT_TRUE(dialog->GetDriverSettings());
    // The dialog edits a copy of the driver settings that equals the printer's at the start.
    EXPECT_EQ(*dialog->GetDriverSettings(), *printer.GetDevMode());
}

TEST_F(PrinterSetup, FacesAndPrintersArePickedByTheStartOfTheirName)
{
    // The face is found as a prefix regardless of case.
    printer.SetFaceName("dejavu s"); // found as a list finds a typed prefix
    {
        auto dialog = Open();
        EXPECT_EQ(Controls(dialog.get()).fontCombo->currentText().left(8), "DejaVu S");
    }
    // A stored name the system does not know as such lists no faces, but
    // picks the printer it begins, which OK then takes.
    printer.SetPrinterName("plan");
    auto dialog = Open();
    const Controls ui(dialog.get());
    EXPECT_EQ(ui.printerCombo->currentText(), "PlanPrinter");
    EXPECT_EQ(ui.fontCombo->count(), 0);
    // OK stores the full name of the matched printer but keeps the face name as typed, since no
    // face was picked.
    dialog->accept();
    EXPECT_EQ(printer.GetPrinterName(), "PlanPrinter");
    EXPECT_EQ(printer.GetFaceName(), "dejavu s");
}

// Margins against the unprintable edges: 4.2 mm rounds to 4, 5.5 mm to 6,
// and in landscape the paper's sides are its top and bottom.
TEST_F(PrinterSetup, MarginsNarrowerThanThePrintableAreaAskFirst)
{
    struct Case {
        const char* name;
        bool landscape;
        const char* left;
        const char* top;
        const char* warning; // empty: none
        MessageAnswer answer;
        bool accepted;
    };
    // Portrait minima are 4 at the sides and 6 at top and bottom, landscape swaps them to 6 and 4:
    // a top of 5 warns in portrait with "(4, 6)", a left of 5 warns in landscape with "(6, 4)",
    // while left 6 and top 4 in landscape pass.
    const Case cases[] = {
        {"TenMillimetres", false, "10", "10", "", MessageAnswer::Yes, true},
        {"LeastMargins", false, "4", "6", "", MessageAnswer::Yes, true},
        {"TopFiveSaidNo", false, "10", "5", "Margins are outside the printable area (4, 6)\nContinue?",
         MessageAnswer::No, false},
        {"TopFiveSaidYes", false, "10", "5", "Margins are outside the printable area (4, 6)\nContinue?",
         MessageAnswer::Yes, true},
        {"LandscapeLeftFive", true, "5", "10", "Margins are outside the printable area (6, 4)\nContinue?",
         MessageAnswer::No, false},
        {"LandscapeTopFour", true, "6", "4", "", MessageAnswer::Yes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from portrait with 10 mm margins, so nothing carries over between
        // cases.
        printer.m_landscape = false;
        printer.m_leftMargin = printer.m_topMargin = 100;
        auto dialog = Open();
        SetMargins(*dialog, c.left, "10", c.top, "10");
        if (c.landscape)
            QTest::mouseClick(Controls(dialog.get()).landscapeRadio, Qt::LeftButton);
        // The recorder answers the warning with the case's button.
        MessageBoxRecorder boxes(c.answer);
        dialog->accept();
        const auto requests = boxes.Requests();
        if (*c.warning) {
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].text, c.warning);
            EXPECT_EQ(requests[0].caption, "Warning");
            EXPECT_EQ(requests[0].buttons, tarnwick::MessageButtons::YesNo);
        } else {
            EXPECT_TRUE(requests.empty());
        }
        EXPECT_EQ(dialog->isVisible(), !c.accepted);
        if (c.accepted) {
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            // Typed millimetres are stored as tenths: "4" becomes 40.
            EXPECT_EQ(printer.m_leftMargin, std::stoi(c.left) * 10);
            EXPECT_EQ(printer.m_topMargin, std::stoi(c.top) * 10);
            EXPECT_EQ(printer.m_landscape, c.landscape);
            // The orientation also goes into the driver settings, as 1 for landscape.
            EXPECT_EQ(printer.GetDevMode()->landscape, c.landscape ? 1 : 0);
        } else {
            EXPECT_EQ(printer.m_leftMargin, 100) << "the printer is left alone";
            EXPECT_EQ(printer.m_topMargin, 100);
            EXPECT_FALSE(printer.m_landscape);
            EXPECT_EQ(Controls(dialog.get()).topEdit->text(), c.top) << "the values stay as typed";
        }
    }
}

TEST_F(PrinterSetup, OkStoresEverythingAndCancelNothing)
{
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        printer.m_leftMargin = printer.m_rightMargin = printer.m_topMargin = printer.m_bottomMargin = 100;
        printer.SetPrinterName("OfficeLaser");
        printer.m_fontHeight = 10;
        printer.m_italic = false;
        printer.LoadDevMode();
        auto dialog = Open();
        const Controls ui(dialog.get());
        SetMargins(*dialog, "12", "13", "14", "15");
        ui.sizeEdit->setText("12");
        ui.italicCheck->setChecked(true);
        ui.printerCombo->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt sends only for a choice made by the
        // user, so it is emitted by hand to make the dialog switch printers.
        emit ui.printerCombo->activated(1);
        ok ? dialog->accept() : dialog->reject();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->IsCancelled(), !ok);
        if (ok) {
            EXPECT_EQ(printer.m_leftMargin, 120);
            EXPECT_EQ(printer.m_rightMargin, 130);
            EXPECT_EQ(printer.m_topMargin, 140);
            EXPECT_EQ(printer.m_bottomMargin, 150);
            EXPECT_EQ(printer.m_fontHeight, 12);
            EXPECT_TRUE(printer.m_italic);
            EXPECT_EQ(printer.GetPrinterName(), "PlanPrinter");
            EXPECT_EQ(printer.GetFaceName(), "DejaVu Sans");
            ASSERT_NE(printer.GetDevMode(), nullptr);
            // The paper follows the newly chosen printer; 600 is the resolution its driver
            // settings report.
            EXPECT_EQ(printer.GetDevMode()->pageSizeId, QPageSize::A3) << "the new printer's own paper";
            EXPECT_EQ(printer.GetDevMode()->resolution, 600);
        } else {
            EXPECT_EQ(printer.m_leftMargin, 100);
            EXPECT_EQ(printer.m_fontHeight, 10);
            EXPECT_FALSE(printer.m_italic);
            EXPECT_EQ(printer.GetPrinterName(), "OfficeLaser");
            // Cancel leaves OfficeLaser with its A4 paper.
            EXPECT_EQ(printer.GetDevMode()->pageSizeId, QPageSize::A4);
        }
        // The position is kept either way.
        CByteStream* position = appState.GetStream(CPrinterSetupDialog::kSettingsName);
        ASSERT_NE(position, nullptr);
        position->SetPosition(0);
        CParameterStreamer block(*position, CParameterStreamer::modeRead);
        EXPECT_EQ(static_cast<int>(block.GetUInt("L")), dialog->geometry().left());
        EXPECT_EQ(static_cast<int>(block.GetUInt("T")), dialog->geometry().top());
    }
}

TEST_F(PrinterSetup, ThePositionIsRestored)
{
    {
        auto dialog = Open();
        dialog->move(140, 90);
        // Reject stores the position, and the dialog is destroyed when the block ends.
        dialog->reject();
    }
    auto dialog = Open();
    // The frame's corner, title bar included, is where move put it.
    EXPECT_EQ(dialog->frameGeometry().topLeft(), QPoint(140, 90));
}

TEST_F(PrinterSetup, FieldsThatAreNoIntegersAreRefusedBeforeAnyCheck)
{
    struct Case {
        const char* text;
        const char* prompt;
    };
    // Tenths of a millimetre must fit in 32 bits, so a margin may be at most 214748364 mm.
    for (const Case& c : {Case{"abc", "Enter an integer."}, Case{"", "Enter an integer."},
                          Case{"1.5", "Enter an integer."}, Case{"99999999999", "Enter an integer."},
                          Case{"214748365", "Enter an integer between -214748364 and 214748364."},
                          Case{"-214748365", "Enter an integer between -214748364 and 214748364."}}) {
        SCOPED_TRACE(c.text);
        auto dialog = Open();
        // The dialog is made active so that the refused field can take focus and focusWidget shows
        // it.
        QApplication::setActiveWindow(dialog.get());
        // Also far too narrow: the refusal comes before the margin check.
        SetMargins(*dialog, "0", "0", c.text, "0");
        MessageBoxRecorder boxes(MessageAnswer::Yes);
        dialog->accept();
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, c.prompt);
        EXPECT_EQ(boxes.Requests()[0].caption, "Tarnwick");
        EXPECT_TRUE(dialog->isVisible());
        // Focus goes back to the refused field, and the printer keeps its 100.
        EXPECT_EQ(dialog->focusWidget(), Controls(dialog.get()).topEdit);
        EXPECT_EQ(printer.m_topMargin, 100);
    }
    auto dialog = Open();
    // The font size is checked the same way.
    Controls(dialog.get()).sizeEdit->setText("ten");
    MessageBoxRecorder boxes;
    dialog->accept();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Enter an integer.");
    EXPECT_TRUE(dialog->isVisible());
    // The largest margin that fits ten times in 32 bits is taken.
    SetMargins(*dialog, "214748364", "-214748364", "10", "10");
    // Blanks around the number and a plus sign are accepted: " +11 " gives 11.
    Controls(dialog.get()).sizeEdit->setText(" +11 ");
    // The negative right margin lies under the printable edge, so a warning comes, and Yes lets
    // the values through.
    boxes.SetAnswer(MessageAnswer::Yes);
    dialog->accept();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(printer.m_leftMargin, 2147483640);
    EXPECT_EQ(printer.m_rightMargin, -2147483640);
    EXPECT_EQ(printer.m_fontHeight, 11);
}

TEST_F(PrinterSetup, DriverSettingsBelongToThePrinterTheyWereMadeFor)
{
    auto dialog = Open();
    // OK in the driver's page setup replaces the settings being edited.
    {
        // The answerer handles the page setup when it opens modally: it picks A5 and presses OK.
        ModalDialogAnswerer<QPageSetupDialog> answer([](QPageSetupDialog* setup) {
            auto* sizes = setup->findChild<QComboBox*>("pageSizeCombo");
            ASSERT_NE(sizes, nullptr);
            sizes->setCurrentIndex(sizes->findText("A5", Qt::MatchStartsWith));
            setup->accept();
        });
        QTest::mouseClick(Controls(dialog.get()).propertiesButton, Qt::LeftButton);
    }
    ASSERT_TRUE(dialog->GetDriverSettings());
    // The new paper lands in the dialog's own driver settings; the printer gets them only on OK.
    EXPECT_EQ(dialog->GetDriverSettings()->pageSizeId, QPageSize::A5);
    EXPECT_EQ(dialog->GetDriverSettings()->resolution, 600);
    // Cancel there keeps them, and the page setup starts from them.
    {
        QPageSize::PageSizeId shown = QPageSize::Custom;
        ModalDialogAnswerer<QPageSetupDialog> answer([&](QPageSetupDialog* setup) {
            shown = setup->printer()->pageLayout().pageSize().id();
            setup->reject();
        });
        // OnProperties opens the same page setup as the button.
        dialog->OnProperties();
        EXPECT_EQ(shown, QPageSize::A5);
    }
    EXPECT_EQ(dialog->GetDriverSettings()->pageSizeId, QPageSize::A5);
    // Another printer starts from its own driver's settings.
    Controls(dialog.get()).printerCombo->setCurrentIndex(1);
    emit Controls(dialog.get()).printerCombo->activated(1);
    // Choosing another printer drops the edited settings, so the page setup then starts from
    // PlanPrinter's own A3.
    EXPECT_FALSE(dialog->GetDriverSettings());
    {
        QPageSize::PageSizeId shown = QPageSize::Custom;
        ModalDialogAnswerer<QPageSetupDialog> answer([&](QPageSetupDialog* setup) {
            shown = setup->printer()->pageLayout().pageSize().id();
            setup->reject();
        });
        dialog->OnProperties();
        EXPECT_EQ(shown, QPageSize::A3);
    }
    EXPECT_FALSE(dialog->GetDriverSettings());
    // The PDF printer has a page setup too.
    Controls(dialog.get()).printerCombo->setCurrentIndex(2);
    // Index 2 is the PDF entry.
    emit Controls(dialog.get()).printerCombo->activated(2);
    {
        ModalDialogAnswerer<QPageSetupDialog> answer([](QPageSetupDialog* setup) {
            auto* sizes = setup->findChild<QComboBox*>("pageSizeCombo");
            ASSERT_NE(sizes, nullptr);
            sizes->setCurrentIndex(sizes->findText("A3", Qt::MatchStartsWith));
            setup->accept();
        });
        dialog->OnProperties();
    }
    ASSERT_TRUE(dialog->GetDriverSettings());
    EXPECT_EQ(dialog->GetDriverSettings()->pageSizeId, QPageSize::A3);
    MessageBoxRecorder boxes;
    dialog->accept();
    EXPECT_EQ(printer.GetPrinterName(), "PDF file");
    EXPECT_EQ(printer.GetDevMode()->pageSizeId, QPageSize::A3);
    // OK stores the settings edited in the page setup, and the printer reports its driver settings
    // as coming from a record.
    EXPECT_TRUE(printer.IsDevModeFromRecord());
}

TEST_F(PrinterSetup, APrinterTheSystemDoesNotKnow)
{
    // Kept by name, its faces not listed, its margins unchecked (nothing to check them by).
    printer.SetPrinterName("Gone");
    printer.m_topMargin = 0;
    auto dialog = Open();
    const Controls ui(dialog.get());
    // A name the system does not know selects no entry.
    EXPECT_EQ(ui.printerCombo->currentIndex(), -1);
    EXPECT_EQ(ui.fontCombo->count(), 0);
    // The properties button stays enabled, but pressing it opens no page setup.
    EXPECT_TRUE(ui.propertiesButton->isEnabled());
    {
        bool asked = false;
        ModalDialogAnswerer<QPageSetupDialog> answer([&](QPageSetupDialog* setup) {
            asked = true;
            setup->reject();
        });
        dialog->OnProperties();
        // The wait lets any queued dialog appear before asked is checked.
        QTest::qWait(30);
        EXPECT_FALSE(asked);
    }
    MessageBoxRecorder boxes;
    // A top margin of 0 passes without a warning, since there are no printable edges to check it
    // against.
    dialog->accept();
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(printer.GetPrinterName(), "Gone");
    EXPECT_EQ(printer.GetFaceName(), "DejaVu Sans");
}

// A printer with no name chosen prints on the first of the list: the dialog
// shows that one, with its properties and fonts, and OK chooses it.
TEST_F(PrinterSetup, WithoutAPrinterNameTheFirstPrinterIsShownAndOkChoosesIt)
{
    // A printer with no name, and no app state given to the dialog.
    CPrinter fresh;
    auto dialog = std::make_unique<CPrinterSetupDialog>();
    dialog->SetPrinter(&fresh);
    dialog->show();
    EXPECT_EQ(Controls(dialog.get()).printerCombo->currentText(), "OfficeLaser");
    EXPECT_TRUE(Controls(dialog.get()).propertiesButton->isEnabled());
    EXPECT_GT(Controls(dialog.get()).fontCombo->count(), 0);
    dialog->accept();
    EXPECT_EQ(std::string(fresh.GetPrinterName()), "OfficeLaser");
}

TEST_F(PrinterSetup, TheColourButton)
{
    // SwatchRect is checked on two button sizes before the painted swatch is tested.
    EXPECT_EQ(CPrinterSetupDialog::SwatchRect(QRect(0, 0, 36, 24)), QRect(4, 4, 16, 16));
    EXPECT_EQ(CPrinterSetupDialog::SwatchRect(QRect(10, 5, 50, 31)), QRect(15, 10, 20, 21));

    auto dialog = Open();
    tarnwick::ColourSwatchButton* button = Controls(dialog.get()).colourButton;
    // The swatch is painted in the colour.
    button->SetColour(0x000000FF);
    const QImage face = button->grab().toImage();
    const QRect swatch = CPrinterSetupDialog::SwatchRect(button->rect());
    // The grabbed image is in device pixels, so the swatch centre is scaled by the ratio.
    EXPECT_EQ(face.pixelColor(swatch.center() * face.devicePixelRatio()), QColor(Qt::red));
    {
        ModalDialogAnswerer<QColorDialog> answer([](QColorDialog* colours) {
            colours->setCurrentColor(QColor(0x10, 0x80, 0x40));
            colours->accept();
        });
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // QColor(0x10, 0x80, 0x40) is stored as 0x00408010: red lowest, blue highest.
    EXPECT_EQ(button->GetColour(), 0x00408010);
    {
        ModalDialogAnswerer<QColorDialog> answer([](QColorDialog* colours) {
            colours->setCurrentColor(Qt::white);
            // Reject in the colour dialog leaves the earlier colour.
            colours->reject();
        });
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(button->GetColour(), 0x00408010);
    MessageBoxRecorder boxes;
    dialog->accept();
    // OK copies the button's colour into the printer.
    EXPECT_EQ(printer.m_colour, 0x00408010u);
}

} // namespace

} // namespace printer_setup_dialog_test
