// The question the "PDF file" printer asks as a printout starts, as the
// started program puts it: a save dialog in the user's documents folder
// offering the document's name with ".pdf"; cancelling it chooses nothing.
#include "ShellFixture.h"

#include "app/shell/PdfFileDialog.h"
#include "platform/Printers.h"
#include "support/ModalDialogAnswerer.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <filesystem>

namespace pdf_file_dialog_test {

namespace {

struct Seen {
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QString folder;
    QString proposed;
};

// Answers the dialog: the name typed, then accepted, or cancelled when none.
ModalDialogAnswerer<QFileDialog> Answer(Seen& seen, std::optional<QString> typed)
{
    return ModalDialogAnswerer<QFileDialog>([&seen, typed](QFileDialog* dialog) {
        seen.mode = dialog->acceptMode();
        seen.folder = dialog->directory().absolutePath();
        const QStringList selected = dialog->selectedFiles();
        seen.proposed = selected.isEmpty() ? QString() : QFileInfo(selected.first()).fileName();
        if (!typed) {
            dialog->reject();
            return;
        }
        // Typed into the name field, as the user would: the field is what a save dialog takes.
        QLineEdit* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(*typed);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides it
    });
}

TEST(PdfFileQuestion, TheStartedProgramAsksInTheDocumentsFolder)
{
    ShellEnvironment world;
    std::filesystem::create_directories(world.Documents());
    // The chooser the tests after this one expect comes back at the end.
    const tarnwick::PdfFileChooser before = tarnwick::SetPdfFileChooser(nullptr);
    auto app = StartShell();
    ASSERT_NE(app->GetMainFrame(), nullptr);
    {
        // The program's own chooser is the one the PDF printer asks.
        Seen seen;
        auto answer = Answer(seen, QString("Tararua sheet"));
        const std::optional<std::string> file = tarnwick::ChoosePdfFile("BQ31 Tararua/Ruahine: 2009");
        EXPECT_EQ(seen.mode, QFileDialog::AcceptSave);
        EXPECT_EQ(seen.folder.toStdString(), std::filesystem::canonical(world.Documents()).string());
        EXPECT_EQ(seen.proposed, "BQ31 TararuaRuahine 2009.pdf") << "the document's name, kept to safe characters";
        ASSERT_TRUE(file);
        EXPECT_EQ(*file, world.Documents() + "/Tararua sheet.pdf") << "\".pdf\" added to a bare name";
    }
    {
        Seen seen;
        auto answer = Answer(seen, std::nullopt);
        EXPECT_EQ(tarnwick::ChoosePdfFile("Legend"), std::nullopt);
        EXPECT_EQ(seen.proposed, "Legend.pdf");
    }
    {
        // A name with nothing usable in it is offered as "Map".
        Seen seen;
        auto answer = Answer(seen, std::nullopt);
        EXPECT_EQ(tarnwick::AskForPdfFile("//:"), std::nullopt);
        EXPECT_EQ(seen.proposed, "Map.pdf");
    }
    EXPECT_TRUE(StopShell(*app));
    tarnwick::SetPdfFileChooser(before);
}

} // namespace

} // namespace pdf_file_dialog_test
