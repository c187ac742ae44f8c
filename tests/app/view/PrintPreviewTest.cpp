// The view's print previews, progress window, page navigator and feature
// report on "PDF file" (600 dpi, 10 mm margins): previews against the
// printout read back by pdftoppm and pdftotext, the high-quality save, a
// preview closed by Escape, a cancelled printout (raster and vector),
// printing with no printer chosen, the navigator's pages, the wait cursor
// while previews render a vector map, and the report's pages.
#include "PrintFixture.h"

#include "app/commands/CommandRouter.h"
#include "app/shell/MainFrame.h"
#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "geodata/series/MapSegment.h"
#include "geodata/series/MapSegmentCache.h"
#include "platform/FileChooser.h"
#include "render/BaseQuillonViewPort.h"
#include "render/VectorMapViewPort.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"
#include "support/PdfPages.h"
#include "support/PlacementRecord.h"
#include "tools/print/AltPrintPreviewDialog.h"
#include "tools/print/PrintPreviewDialog.h"
#include "tools/print/PrintProgressDialog.h"
#include "tools/print/PrinterSetupDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QImageReader>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <mutex>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>

namespace print_preview_test {

namespace fs = std::filesystem;

namespace {

constexpr int kPrintMap = 31785;
constexpr int kPrintPreview = 31814;
constexpr int kPrintPreviewNavigator = 31917;
constexpr int kMapPrinterSetup = 31782;

template <typename Window>
Window* FindWindow(CMainFrame& frame, const QString& title = {})
{
    for (Window* window : frame.findChildren<Window*>())
        if (window->isVisible() && (title.isEmpty() || window->windowTitle() == title))
            return window;
    return nullptr;
}

// Answers every save dialog with the path, and counts the questions.
class SaveFileAnswer {
public:
    explicit SaveFileAnswer(std::optional<std::string> path)
        : m_previous(tarnwick::SetSaveFileHook([this, path](const tarnwick::SaveFileRequest& request) {
              m_requests.push_back(request);
              return path;
          }))
    {
    }
    ~SaveFileAnswer() { tarnwick::SetSaveFileHook(m_previous); }
    const std::vector<tarnwick::SaveFileRequest>& Requests() const { return m_requests; }

private:
    std::vector<tarnwick::SaveFileRequest> m_requests;
    tarnwick::SaveFileHook m_previous;
};

class PrintPreview : public ::testing::Test {
protected:
    PrintPreview() : world(Marks50k()) { world.UsePdfPrinter(QPageSize::A4, false); }

    CPrintPreviewDialog* OpenPreview()
    {
        MessageBoxRecorder boxes;
        EXPECT_TRUE(world.Execute(kPrintPreview));
        EXPECT_EQ(boxes.Count(), 0u);
        return FindWindow<CPrintPreviewDialog>(world.Frame(), "Print preview screen centered");
    }

    // The preview at the width; once it has settled, its painting.
    QImage PaintAtWidth(CPrintPreviewDialog& preview, int width)
    {
        preview.resize(width, preview.height());
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return preview.GetScreenViewPort()->GetViewRect().width() == width &&
                   preview.size() == preview.GetScreenViewPort()->GetViewRect().size();
        }));
        return preview.grab().toImage();
    }

    std::string PrintToPdf(const std::string& name, int command = kPrintMap)
    {
        const std::string pdf = files.File(name);
        PdfFileAnswer answer(pdf);
        MessageBoxRecorder boxes;
        EXPECT_TRUE(world.Execute(command));
        EXPECT_EQ(boxes.Count(), 0u);
        return pdf;
    }

    TempFolder files;
    PrintWorld world;
};

TEST_F(PrintPreview, ThePreviewShowsThePageAsItPrints)
{
    // A5: at an eighth of its pixels the page's window fits the offscreen
    // screen (800 x 800) whole, at the page's shape.
    world.UsePdfPrinter(QPageSize::A5, false);
    CPrintPreviewDialog* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    const QRect page = preview->GetPageViewPort()->GetViewRect();
    // An eighth of the page's pixels across: 75 dpi, what pdftoppm -r 75 gives.
    constexpr int kShrink = 8;
    constexpr int kDpi = 600 / kShrink;
    const QImage shown = PaintAtWidth(*preview, page.width() / kShrink);
    EXPECT_NEAR(shown.height(), page.height() / kShrink, 1) << "the window keeps the page's shape";
    const std::string pdf = PrintToPdf("page.pdf");
    const QImage printed = RenderFirstPage(files, pdf, kDpi);
    ASSERT_FALSE(printed.isNull());

    // The marks on the grid points one and three spacings in from the page's south-west corner.
    const MarkedSeries& series = Marks50k();
    const double spacing = series.grid / double(series.scale) * 1000 * kDpi / 25.4; // pixels at kDpi
    const QPointF origin(page.left() / double(kShrink), page.top() / double(kShrink));
    int compared = 0;
    for (int i : {1, 3})
        for (int j : {1, 3}) {
            const QPointF at(i * spacing, shown.height() - j * spacing);
            const QRect around(at.toPoint() - QPoint(8, 8), QSize(17, 17));
            const std::optional<QPointF> inPreview = DarkCentroidIn(shown, around);
            const std::optional<QPointF> onPaper = DarkCentroidIn(printed, around.translated(origin.toPoint()));
            ASSERT_TRUE(inPreview && onPaper) << i << " " << j;
            EXPECT_NEAR(inPreview->x() + origin.x(), onPaper->x(), 2);
            EXPECT_NEAR(inPreview->y() + origin.y(), onPaper->y(), 2);
            ++compared;
        }
    EXPECT_EQ(compared, 4);
    // The caption the preview shows is the printout's.
    const CStringX caption = preview->GetScreenViewPort()->GetCaption();
    const QString firstLine = QString::fromUtf8(caption.c_str()).section('\n', 0, 0);
    EXPECT_TRUE(PdfText(pdf).simplified().contains(firstLine.simplified())) << firstLine.toStdString();
}

// A window wider than a low screen lets the page be (the offscreen screen
// holds it lower than the page's shape asks) shows the page narrower, at one
// scale both ways, never squashed.
TEST_F(PrintPreview, AWindowTooLowForThePageKeepsThePagesShape)
{
    CPrintPreviewDialog* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    const CBaseQuillonViewPort& page = *preview->GetPageViewPort();
    const QRect before = preview->GetScreenViewPort()->GetViewRect();
    preview->resize(page.GetViewRect().width() / 3, preview->height());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QRect shown = preview->GetScreenViewPort()->GetViewRect();
        return (shown.height() > before.height() && shown.height() == preview->height()) ||
               (shown.width() == preview->width() && shown.width() > before.width());
    }));
    const QRect shown = preview->GetScreenViewPort()->GetViewRect();
    EXPECT_LE(shown.width(), preview->width());
    EXPECT_LE(shown.height(), preview->height());
    EXPECT_NEAR(double(shown.width()) / shown.height(),
                double(page.GetViewRect().width()) / page.GetViewRect().height(), 0.002);
    const CBaseQuillonViewPort& screen = *preview->GetScreenViewPort();
    EXPECT_NEAR(screen.GetXScale() / screen.GetYScale(), page.GetXScale() / page.GetYScale(), 0.002);
}

TEST_F(PrintPreview, SaveHighQualityWritesThePageAtThePrintersResolution)
{
    CPrintPreviewDialog* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    const QRect page = preview->GetPageViewPort()->GetViewRect();
    {
        SaveFileAnswer answer(files.File("page"));
        MessageBoxRecorder boxes;
        preview->OnSaveHighQuality();
        EXPECT_EQ(boxes.Count(), 0u);
        ASSERT_EQ(answer.Requests().size(), 1u);
        EXPECT_EQ(answer.Requests()[0].filters, std::vector<std::string>{"BMP files (*.bmp)"});
    }
    QImageReader::setAllocationLimit(1024);
    const QImage saved(QString::fromStdString(files.File("page.bmp")), "bmp");
    ASSERT_FALSE(saved.isNull()) << "a bare name gets .bmp";
    EXPECT_EQ(saved.size(), page.size());

    const std::string pdf = PrintToPdf("page.pdf");
    const MarkedSeries& series = Marks50k();
    const double spacing = series.grid / double(series.scale) * 1000 * 600 / 25.4;
    for (int i : {1, 4}) {
        const QPointF at(i * spacing, page.height() - i * spacing);
        const std::optional<QPointF> inImage =
            DarkCentroidIn(saved, QRect(at.toPoint() - QPoint(40, 40), QSize(81, 81)));
        const std::optional<QPointF> onPaper = DarkCentroid(files, pdf, (at + page.topLeft()).toPoint(), 40);
        ASSERT_TRUE(inImage && onPaper) << i;
        EXPECT_NEAR(inImage->x() + page.left(), onPaper->x(), 1);
        EXPECT_NEAR(inImage->y() + page.top(), onPaper->y(), 1);
    }
    // Cancelled: nothing.
    {
        SaveFileAnswer answer(std::nullopt);
        MessageBoxRecorder boxes;
        preview->OnSaveHighQuality();
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

TEST_F(PrintPreview, SaveHighQualityIntoAReadOnlyFolderSaysSo)
{
    CPrintPreviewDialog* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    // Nobody passes through the temporary folder to the locked one inside it.
    fs::permissions(files.Path(), fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    const fs::path folder = files.Path() / "locked";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const auto saveAndRecord = [&] {
        SaveFileAnswer answer((folder / "page.bmp").string());
        MessageBoxRecorder boxes;
        preview->OnSaveHighQuality();
        std::error_code missing;
        return boxes.Count() == 1 && boxes.Requests()[0].text == "Could not create file" &&
               boxes.Requests()[0].caption == "Error" && !fs::exists(folder / "page.bmp", missing) && !missing;
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(saveAndRecord());
        return;
    }
    // Root writes anywhere: the save runs as nobody in a child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool said = setgid(65534) == 0 && setuid(65534) == 0 && saveAndRecord();
        _exit(said ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PrintPreview, ThePreviewFollowsTheMapAndThePrinterAndReportsItsClosing)
{
    CPrintPreviewDialog* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    const double portrait = double(preview->height()) / preview->width();
    EXPECT_GT(portrait, 1.3);
    // Ctrl+T in the preview is the view's command, run once the preview's event is done.
    ASSERT_TRUE(preview->ExecuteCommand(CPrintPreviewDialog::kToggleOrientationCommand));
    EXPECT_FALSE(world.MapPrinter().m_landscape) << "queued";
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.MapPrinter().m_landscape; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->height() < preview->width(); }));
    EXPECT_NEAR(double(preview->width()) / preview->height(), portrait, 0.02) << "the landscape page's shape";
    // The map moves: the preview shows the new centre.
    const CGroundPoint before = preview->GetScreenViewPort()->GetCenter();
    world.View().GoToPosition(before.north + 3000, before.east + 3000, true);
    const CGroundPoint after = preview->GetScreenViewPort()->GetCenter();
    EXPECT_NEAR(after.north - before.north, 3000, 1000);
    EXPECT_NEAR(after.east - before.east, 3000, 1000);
    // Closed: the view forgets it and opens a new one next time.
    QPointer<CPrintPreviewDialog> closed = preview;
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_NE(OpenPreview(), nullptr);
}

// Escape closes a preview as its close button does: the view forgets it, and
// the placement of its page's shape is where the window was left.
TEST_F(PrintPreview, EscapeClosesAPreviewAsClosingItDoes)
{
    struct Case {
        const char* name;
        std::function<void(QWidget*)> close;
    };
    const Case cases[] = {
        {"close button", [](QWidget* window) { window->close(); }},
        {"Escape", [](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPrintPreviewDialog* preview = OpenPreview();
        ASSERT_NE(preview, nullptr);
        preview->move(preview->pos() + QPoint(20 + 10 * int(&c - cases), 15));
        const QPoint left = preview->geometry().topLeft();
        QPointer<CPrintPreviewDialog> closing = preview;
        c.close(preview);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(closing.isNull()) << "the view forgot it";
        CByteStream stored;
        CWinAppX::ReadSettingsBlob(CPrintPreviewDialog::PlacementName(false), stored);
        CParameterStreamer block(stored, CParameterStreamer::modeRead);
        EXPECT_EQ(QPoint(int32_t(block.GetUInt("L")), int32_t(block.GetUInt("T"))), left);
        CPrintPreviewDialog* again = OpenPreview();
        ASSERT_NE(again, nullptr);
        EXPECT_NE(again, closing.data());
        EXPECT_EQ(again->geometry().topLeft(), left);
        again->close();
    }
}

// With no printer chosen (a fresh settings folder), the printer the setup
// dialog shows is the one a preview and a printout use: "PDF file" without a
// system printer, else the first system printer.
TEST(PrintWithoutAPrinterChosen, ThePrinterTheSetupDialogShowsPrints)
{
    struct Case {
        const char* name;
        std::vector<std::string> systemPrinters;
        const char* shown;
    };
    const Case cases[] = {
        {"no system printer", {}, "PDF file"},
        {"two system printers", {"OfficeLaser", "PlanPrinter"}, "OfficeLaser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder files;
        FakePrinterSystem system(files.Path().string());
        for (const std::string& name : c.systemPrinters)
            system.AddPrinter({name});
        const std::string pdf = files.File("map.pdf");
        PrintWorld world(Marks50k());
        // After the start, which gives the program its own way of asking.
        PdfFileAnswer answer(pdf);
        tarnwick::CommandRouter* router = world.Frame().GetRouter();
        const auto trigger = [&](int command) {
            QAction* action = router->GetAction(command);
            router->UpdateAction(action);
            ASSERT_TRUE(action->isEnabled()) << command;
            action->trigger();
        };
        QString shown;
        {
            ModalDialogAnswerer<CPrinterSetupDialog> cancel([&](CPrinterSetupDialog* dialog) {
                shown = dialog->findChild<QComboBox*>("printerCombo")->currentText();
                dialog->reject();
            });
            trigger(kMapPrinterSetup);
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(world.MapPrinter().GetPrinterName().IsEmpty()) << "Cancel chose none";

        MessageBoxRecorder boxes;
        trigger(kPrintPreview);
        EXPECT_NE(FindWindow<CPrintPreviewDialog>(world.Frame(), "Print preview screen centered"), nullptr);
        trigger(kPrintMap);
        EXPECT_EQ(boxes.Count(), 0u);
        if (c.systemPrinters.empty()) {
            EXPECT_EQ(answer.Questions().size(), 1u);
            EXPECT_TRUE(fs::exists(pdf));
            EXPECT_TRUE(system.Jobs().empty());
        } else {
            EXPECT_TRUE(answer.Questions().empty());
            ASSERT_EQ(system.Jobs().size(), 1u);
            EXPECT_EQ(system.Jobs()[0].job.printer, c.shown);
        }
    }
}

// Print map on a printer of the system; the progress window's Cancel,
// clicked in the printout's first pump, cancels it: no job, no page counted,
// the window gone, and the next printout goes out.
void CancelPrintingThenPrintAgain(PrintWorld& world, const TempFolder& files)
{
    FakePrinterSystem system(files.Path().string());
    system.AddPrinter({"OfficeLaser"});
    world.MapPrinter().SetPrinterName("OfficeLaser");
    int clicks = 0;
    QPointer<CPrintProgressDialog> shown;
    // A zero-time timer: run in the first pump of the printout.
    QTimer::singleShot(0, [&] {
        shown = FindWindow<CPrintProgressDialog>(world.Frame());
        if (!shown)
            return;
        EXPECT_EQ(shown->windowTitle(), "Printing");
        EXPECT_EQ(shown->GetProgress(), 0);
        ++clicks;
        QTest::mouseClick(shown->GetCancelButton(), Qt::LeftButton);
    });
    MessageBoxRecorder boxes;
    ASSERT_TRUE(world.Execute(kPrintMap));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(world.MapPrinter().IsAborted());
    EXPECT_TRUE(system.Jobs().empty());
    EXPECT_EQ(world.View().GetPrintedPages().GetCount(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull()) << "the progress window is gone";
    // The next printout goes out.
    ASSERT_TRUE(world.Execute(kPrintMap));
    EXPECT_EQ(system.Jobs().size(), 1u);
    EXPECT_EQ(FindWindow<CPrintProgressDialog>(world.Frame()), nullptr);
}

TEST_F(PrintPreview, CancelPrintingLeavesNoFileNoJobAndTheNextPrints)
{
    CancelPrintingThenPrintAgain(world, files);
}

// A vector page renders its map at the printer's resolution, for seconds:
// meanwhile the progress window is drawn and its Cancel works.
TEST(VectorPrintout, CancelPrintingLeavesNoFileNoJobAndTheNextPrints)
{
    PrintWorld world(MarksVector());
    world.UsePdfPrinter(QPageSize::A4, false);
    TempFolder files;
    CancelPrintingThenPrintAgain(world, files);
}

// Presses the left button at one point, moves the mouse to the other with the
// button held and lets go there.
void DragWithTheMouse(QWidget& window, QPoint from, QPoint to)
{
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, window.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&window, &move);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, to);
}

class PageNavigator : public PrintPreview {
protected:
    CAltPrintPreviewDialog* OpenNavigator()
    {
        MessageBoxRecorder boxes;
        EXPECT_TRUE(world.Execute(kPrintPreviewNavigator));
        EXPECT_EQ(boxes.Count(), 0u);
        return FindWindow<CAltPrintPreviewDialog>(world.Frame());
    }
};

TEST_F(PageNavigator, TheFirstPageIsThePrintPageAndPrintsAsPrintMapDoes)
{
    const std::string byMenu = PrintToPdf("menu.pdf");
    CAltPrintPreviewDialog* navigator = OpenNavigator();
    ASSERT_NE(navigator, nullptr);
    EXPECT_EQ(navigator->windowTitle(), "Print map preview navigator");
    ASSERT_EQ(navigator->GetPlannedPages().GetCount(), 1);
    ASSERT_EQ(navigator->GetPrintedPages().GetCount(), 1) << "the page printed before";
    std::unique_ptr<CBaseQuillonViewPort> page = world.View().CreatePrintViewport(world.View().GetCentre());
    CMapRect ground;
    const QRect area = page->GetViewRect();
    page->ScreenRectToGround(&area, &ground);
    const CMapRect first = navigator->GetPlannedPages().GetAt(0)->GetRect();
    EXPECT_EQ(first.left, ground.left);
    EXPECT_EQ(first.bottom, ground.bottom);
    EXPECT_EQ(first.right, ground.right);
    EXPECT_EQ(first.top, ground.top);

    // Frame colours at the pixel: the printed page's yellow drawn after the
    // planned one's green, so over it where they meet; the green alone.
    // The frame's line runs down the page's left edge, its pen centred on it.
    const QRect frame = navigator->PageScreenRect(first).normalized();
    const QPoint onLine(frame.left(), frame.center().y());
    EXPECT_EQ(QColor(navigator->grab().toImage().pixel(onLine)).rgb(), QColor(255, 255, 0).rgb());
    const CMapRect printed = navigator->GetPrintedPages().GetAt(0)->GetRect();
    navigator->GetPrintedPages().GetAt(0)->SetRect(CMapRect{});
    EXPECT_EQ(QColor(navigator->grab().toImage().pixel(onLine)).rgb(), QColor(0, 255, 0).rgb());
    navigator->GetPrintedPages().GetAt(0)->SetRect(printed);

    // Print this: the page prints as Print map does at that centre.
    const std::string pdf = files.File("navigator.pdf");
    {
        PdfFileAnswer answer(pdf);
        MessageBoxRecorder boxes;
        navigator->SelectPage(0);
        navigator->OnPrintPage();
        EXPECT_EQ(boxes.Count(), 0u);
    }
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(PdfTitle(PdfInfo(pdf)), PdfTitle(PdfInfo(byMenu)));
    const QImage a = RenderFirstPage(files, pdf, 100);
    const QImage b = RenderFirstPage(files, byMenu, 100);
    EXPECT_EQ(DarkBounds(a), DarkBounds(b));
    EXPECT_EQ(navigator->GetPlannedPages().GetCount(), 0);
    EXPECT_EQ(navigator->GetPrintedPages().GetCount(), 2) << "the view added the page it printed";
    EXPECT_EQ(world.View().GetPrintedPages().GetCount(), 2);
}

TEST_F(PageNavigator, PagesAreAddedTurnedDraggedOntoTheGridDeletedAndPrintedLastToFirst)
{
    CAltPrintPreviewDialog* navigator = OpenNavigator();
    ASSERT_NE(navigator, nullptr);
    const CMapRect first = navigator->GetPlannedPages().GetAt(0)->GetRect();
    const int grid = Marks50k().grid;
    // A right-click beside the page offers New and Print all.
    const QRect frame = navigator->PageScreenRect(first).normalized();
    const QPoint beside(std::min(frame.right() + 20, navigator->width() - 2), frame.center().y());
    {
        std::unique_ptr<QMenu> menu = navigator->MakeContextMenu(beside);
        QStringList items;
        for (QAction* action : menu->actions())
            items << action->text();
        EXPECT_EQ(items, (QStringList{"New", "Print all"}));
    }
    navigator->OnNewPage();
    ASSERT_EQ(navigator->GetPlannedPages().GetCount(), 2);
    CMapRect added = navigator->GetPlannedPages().GetAt(1)->GetRect();
    EXPECT_EQ(added.right - added.left, first.right - first.left);
    EXPECT_EQ(added.left % grid, 0);
    EXPECT_EQ(added.bottom % grid, 0);
    // On a page: the page menu.
    {
        std::unique_ptr<QMenu> menu = navigator->MakeContextMenu(frame.center());
        QStringList items;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                items << action->text();
        EXPECT_EQ(items, (QStringList{"Toggle landscape / portrait", "Delete", "Preview this", "Print this",
                                      "Print all"}));
        EXPECT_EQ(navigator->GetSelectedPage(), 0);
    }
    // Turned about its south-west corner, and back.
    navigator->OnTogglePageOrientation();
    const CMapRect turned = navigator->GetPlannedPages().GetAt(0)->GetRect();
    EXPECT_EQ(turned.left, first.left);
    EXPECT_EQ(turned.bottom, first.bottom);
    EXPECT_EQ(turned.right - turned.left, first.top - first.bottom);
    EXPECT_TRUE(navigator->GetPlannedPages().GetAt(0)->IsLandscape());
    navigator->OnTogglePageOrientation();
    const CMapRect back = navigator->GetPlannedPages().GetAt(0)->GetRect();
    EXPECT_EQ(back.right, first.right);
    EXPECT_EQ(back.top, first.top);

    // Previewed, then dragged: the page keeps its size, its corner goes on the
    // grid, and the preview from the navigator shows it where it went.
    navigator->SelectPage(0);
    navigator->OnPreviewPage();
    auto* preview = FindWindow<CPrintPreviewDialog>(world.Frame(), "Print preview from navigator");
    ASSERT_NE(preview, nullptr);
    const CGroundPoint previewed = preview->GetPageViewPort()->GetCenter();
    const QPoint start = frame.center();
    const QPoint end = start + QPoint(frame.width() / 3, -frame.height() / 4);
    DragWithTheMouse(*navigator, start, end);
    const CMapRect dragged = navigator->GetPlannedPages().GetAt(0)->GetRect();
    EXPECT_EQ(dragged.left % grid, 0);
    EXPECT_EQ(dragged.bottom % grid, 0);
    EXPECT_EQ(dragged.right - dragged.left, first.right - first.left);
    EXPECT_EQ(dragged.top - dragged.bottom, first.top - first.bottom);
    EXPECT_GT(dragged.left, first.left);
    EXPECT_GT(dragged.bottom, first.bottom - grid);
    const CGroundPoint moved = preview->GetPageViewPort()->GetCenter();
    EXPECT_GT(moved.east, previewed.east) << "the preview followed the page";

    // Delete closes the page's preview.
    QPointer<CPrintPreviewDialog> open = preview;
    navigator->SelectPage(0);
    navigator->OnDeletePage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());
    ASSERT_EQ(navigator->GetPlannedPages().GetCount(), 1);

    // Print all: last to first, the plan empty afterwards.
    navigator->OnNewPage();
    ASSERT_EQ(navigator->GetPlannedPages().GetCount(), 2);
    const CMapRect last = navigator->GetPlannedPages().GetAt(1)->GetRect();
    {
        PdfFileAnswer answer(files.File("all.pdf"));
        navigator->OnPrintAllPages();
    }
    EXPECT_EQ(navigator->GetPlannedPages().GetCount(), 0);
    ASSERT_EQ(world.View().GetPrintedPages().GetCount(), 2);
    const CMapRect firstPrinted = world.View().GetPrintedPages().GetAt(0)->GetRect();
    EXPECT_EQ(firstPrinted.GetCenter(), last.GetCenter());
}

TEST_F(PageNavigator, AnotherPrintScaleResizesThePlannedPages)
{
    CAltPrintPreviewDialog* navigator = OpenNavigator();
    ASSERT_NE(navigator, nullptr);
    const CMapRect before = navigator->GetPlannedPages().GetAt(0)->GetRect();
    world.View().SetZoom(5); // 200 %
    const CMapRect after = navigator->GetPlannedPages().GetAt(0)->GetRect();
    EXPECT_NEAR(after.right - after.left, (before.right - before.left) / 2.0, 2);
    EXPECT_NEAR(after.top - after.bottom, (before.top - before.bottom) / 2.0, 2);
    EXPECT_NEAR(after.GetCenter().east, before.GetCenter().east, Marks50k().grid) << "about its centre";
}

TEST_F(PageNavigator, RefusalsAndTheStoredRectangle)
{
    // Below 75 %.
    world.View().SetZoom(1);
    {
        MessageBoxRecorder boxes;
        world.Execute(kPrintPreviewNavigator);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, "Scale must be at least 75% for preview navigator");
    }
    world.View().SetZoom(3);
    // A stored right edge of 30 opens at 500.
    CWinAppX::WriteSettingsBlob(CAltPrintPreviewDialog::kSettingsName, PlacementRecord(QRect(10, 20, 20, 280)));
    CAltPrintPreviewDialog* navigator = OpenNavigator();
    ASSERT_NE(navigator, nullptr);
    // The rectangle is the window's own area, as stored.
    EXPECT_EQ(navigator->geometry().left() + navigator->width(), 500);
    EXPECT_EQ(navigator->width(), navigator->height()) << "square";
    // Closing tells the view.
    navigator->close();
    EXPECT_TRUE(world.World().Access().Navigator().isNull());
}

// Right-clicks the window at the point and picks the item from the menu
// that opens there, as the user does; false when the menu has no such item.
bool PickFromContextMenu(QWidget& window, QPoint at, const QString& item)
{
    bool picked = false;
    // Runs once the menu is open, in its own event loop.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            if (action->text() == item && action->isEnabled()) {
                action->trigger();
                picked = true;
            }
        menu->close();
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, window.mapToGlobal(at));
    QApplication::sendEvent(&window, &click);
    return picked;
}

// At 1:250,000 and 400 % an A4 page covers about 11.9 by 17.3 km, and the
// 10 km grid is more than half its width: as Print map does, the navigator
// leaves such pages where the user puts them. New centres the page on the
// click, a drag moves it by the mouse's way, a turn keeps its south-west
// corner and a new print scale its centre; snapped, each would have moved it
// by up to 5 km.
TEST(PageNavigatorOnAWideGrid, PagesStayWhereTheUserPutsThem)
{
    const MarkedSeries& series = Marks250k();
    PrintWorld world(series);
    world.UsePdfPrinter(QPageSize::A4, false);
    world.View().SetZoom(7); // 400 %
    world.View().GoToPosition(series.centre.north, series.centre.east, true);
    ASSERT_TRUE(NearGround(world.View().GetCentre(), series.centre, 1));
    {
        MessageBoxRecorder boxes;
        ASSERT_TRUE(world.Execute(kPrintPreviewNavigator));
        ASSERT_EQ(boxes.Count(), 0u);
    }
    CAltPrintPreviewDialog* navigator = FindWindow<CAltPrintPreviewDialog>(world.Frame());
    ASSERT_NE(navigator, nullptr);

    // Worked by hand: inside 10 mm margins A4 is 190 by 277 mm, at 1:62,500
    // 11,875 by 17,312.5 m; the navigator spans three page heights of ground
    // across its width, centred on the page, which is centred on the screen's centre.
    constexpr double kPageWidth = 11875;
    constexpr double kPageHeight = 17312.5;
    const CMapRect first = navigator->GetPlannedPages().GetAt(0)->GetRect();
    // (Device pixels cut the page a few metres short.)
    ASSERT_NEAR(first.right - first.left, kPageWidth, 15);
    ASSERT_NEAR(first.top - first.bottom, kPageHeight, 15);
    ASSERT_EQ(navigator->width(), navigator->height());
    const double metresPerPixel = 3 * kPageHeight / navigator->width();
    const QPoint middle(navigator->width() / 2, navigator->height() / 2);
    const auto groundAt = [&](QPoint pixel) {
        return QPointF(series.centre.east + (pixel.x() - middle.x()) * metresPerPixel,
                       series.centre.north - (pixel.y() - middle.y()) * metresPerPixel);
    };
    const auto centreOf = [](const CMapRect& rect) {
        return QPointF((rect.left + rect.right) / 2.0, (rect.bottom + rect.top) / 2.0);
    };
    // Within a pixel of the navigator and a metre, along both axes.
    const auto expectNear = [&](QPointF found, QPointF expected, const char* what) {
        EXPECT_NEAR(found.x(), expected.x(), metresPerPixel + 1) << what << " east";
        EXPECT_NEAR(found.y(), expected.y(), metresPerPixel + 1) << what << " north";
    };

    // New, off the page: the click 20 km east and 5.3 km south of the centre,
    // which puts a snapped page's corner 4 km off the grid both ways.
    const QPoint click = middle + QPoint(static_cast<int>(std::lround(19937.5 / metresPerPixel)),
                                         static_cast<int>(std::lround(5343.75 / metresPerPixel)));
    ASSERT_TRUE(navigator->rect().contains(click));
    ASSERT_TRUE(PickFromContextMenu(*navigator, click, "New"));
    ASSERT_EQ(navigator->GetPlannedPages().GetCount(), 2);
    const CMapRect added = navigator->GetPlannedPages().GetAt(1)->GetRect();
    EXPECT_EQ(added.right - added.left, first.right - first.left);
    EXPECT_EQ(added.top - added.bottom, first.top - first.bottom);
    expectNear(centreOf(added), groundAt(click), "New");

    // Dragged 40 pixels west and south, about 4.2 km each way.
    const QPoint grip = navigator->PageScreenRect(added).normalized().center();
    const QPoint way(-40, 40);
    DragWithTheMouse(*navigator, grip, grip + way);
    const CMapRect dragged = navigator->GetPlannedPages().GetAt(1)->GetRect();
    EXPECT_EQ(dragged.right - dragged.left, added.right - added.left);
    expectNear(centreOf(dragged), centreOf(added) + QPointF(way.x() * metresPerPixel, -way.y() * metresPerPixel),
               "dragged");

    // Turned from its menu: about its south-west corner, exactly.
    ASSERT_TRUE(PickFromContextMenu(*navigator, navigator->PageScreenRect(dragged).normalized().center(),
                                    "Toggle landscape / portrait"));
    const CMapRect turned = navigator->GetPlannedPages().GetAt(1)->GetRect();
    EXPECT_EQ(turned.left, dragged.left);
    EXPECT_EQ(turned.bottom, dragged.bottom);
    EXPECT_EQ(turned.right - turned.left, dragged.top - dragged.bottom);
    EXPECT_EQ(turned.top - turned.bottom, dragged.right - dragged.left);

    // At 300 % the page grows by a third about its centre; the grid is still
    // more than half its width.
    world.View().SetZoom(6);
    const CMapRect scaled = navigator->GetPlannedPages().GetAt(1)->GetRect();
    EXPECT_NEAR(scaled.right - scaled.left, (turned.right - turned.left) * 4.0 / 3, 2);
    EXPECT_NEAR(centreOf(scaled).x(), centreOf(turned).x(), 2);
    EXPECT_NEAR(centreOf(scaled).y(), centreOf(turned).y(), 2);
}

// The column where a header cell starts in pdftotext's layout: on one line,
// or begun on one line and ended on the next at the same column; -1 if not there.
int HeaderCellColumn(const QStringList& lines, const QString& cell)
{
    const QString whole = QString(cell).remove(' ');
    for (int row = 0; row < lines.size(); ++row)
        for (qsizetype shown = cell.size(); shown > 0; --shown) {
            const qsizetype column = lines[row].indexOf(cell.left(shown));
            if (column < 0)
                continue;
            if (shown == cell.size())
                return int(column);
            const QString below = row + 1 < lines.size() ? lines[row + 1].mid(column).trimmed().section(' ', 0, 0) : "";
            if (QString(cell.left(shown) + below).remove(' ') == whole)
                return int(column);
        }
    return -1;
}

// Counts the segment loads and those that ran under the wait cursor,
// wherever they run (the view's thread or its loaders).
class LoadCursorRecorder {
public:
    LoadCursorRecorder()
    {
        CMapSegment::SetLoadHook([this](const CMapSegment&) {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            std::lock_guard lock(m_mutex);
            ++m_loads;
            m_underWait += cursor && cursor->shape() == Qt::WaitCursor ? 1 : 0;
        });
    }
    ~LoadCursorRecorder() { CMapSegment::SetLoadHook({}); }
    LoadCursorRecorder(const LoadCursorRecorder&) = delete;
    LoadCursorRecorder& operator=(const LoadCursorRecorder&) = delete;

    // The loads since the last call, and how many of them the wait cursor covered.
    std::pair<int, int> Take()
    {
        std::lock_guard lock(m_mutex);
        return {std::exchange(m_loads, 0), std::exchange(m_underWait, 0)};
    }

private:
    std::mutex m_mutex;
    int m_loads = 0;
    int m_underWait = 0;
};

// A vector map is rendered whenever a window shows it anew, which at a
// printer's resolution or a large window takes seconds: the preview, the page
// navigator and "Save high quality" render under the wait cursor, and it goes
// once they are done. The preview holds no page at the printer's resolution
// until a save asks for one.
TEST(VectorPreviews, TheWaitCursorShowsWhileTheMapIsRendered)
{
    PrintWorld world(MarksVector());
    world.UsePdfPrinter(QPageSize::A4, false);
    TempFolder files;
    // The view has drawn and prefetched the ring around it: no load of its
    // own runs in the background meanwhile.
    world.View().repaint();
    auto* view = dynamic_cast<CVectorMapViewPort*>(world.View().GetViewPort());
    ASSERT_NE(view, nullptr);
    view->GetSegmentCache()->WaitForPrefetch();
    LoadCursorRecorder loads;
    const auto renderedUnderTheWaitCursor = [&](const char* what) {
        const auto [count, underWait] = loads.Take();
        EXPECT_GT(count, 0) << what << " rendered nothing";
        EXPECT_EQ(underWait, count) << what;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << what << " left its cursor";
    };

    MessageBoxRecorder boxes;
    ASSERT_TRUE(world.Execute(kPrintPreview));
    auto* preview = FindWindow<CPrintPreviewDialog>(world.Frame(), "Print preview screen centered");
    ASSERT_NE(preview, nullptr);
    preview->grab();
    renderedUnderTheWaitCursor("the preview");
    const auto* page = dynamic_cast<const CVectorMapViewPort*>(preview->GetPageViewPort());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->GetDisplayLayer().isNull()) << "the page at 600 dpi is made for a save only";

    {
        SaveFileAnswer answer(files.File("page.bmp"));
        ASSERT_TRUE(PickFromContextMenu(*preview, preview->rect().center(), "Save high quality"));
    }
    renderedUnderTheWaitCursor("Save high quality");
    EXPECT_TRUE(fs::exists(files.File("page.bmp")));

    ASSERT_TRUE(world.Execute(kPrintPreviewNavigator));
    auto* navigator = FindWindow<CAltPrintPreviewDialog>(world.Frame());
    ASSERT_NE(navigator, nullptr);
    navigator->grab();
    renderedUnderTheWaitCursor("the navigator");
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(FeatureReport, PrintsOneRowPerFeatureInPrintOrder)
{
    PrintWorld world(Marks50k());
    TempFolder files;
    CPrinter& printer = world.View().GetReportPrinter();
    printer.SetPrinterName("PDF file");
    printer.SetFaceName("DejaVu Sans");
    const PrinterDriverSettings driver = A4AtSixHundred();
    printer.SetDevMode(&driver);
    printer.SetOutputFile(files.File("report.pdf"));
    CDatabaseObjectCollection features(&CUserFeature::ClassInfo, nullptr);
    for (auto [name, order] : {std::pair{"Third hut", 3}, std::pair{"First hut", 1}, std::pair{"Second hut", 2}}) {
        auto* feature = new CUserFeature();
        feature->SetType(uftPlace);
        feature->SetName(name);
        feature->SetShortName("S");
        feature->SetReportPrintOrder(order);
        features.Add(feature);
    }
    MessageBoxRecorder boxes;
    world.View().PrintFeatureReport(&features);
    EXPECT_EQ(boxes.Count(), 0u);
    const QString text = PdfText(files.File("report.pdf"), true);
    // Narrow header cells wrap on A4, even within a word ("Lengt" over "h"):
    // each cell reads down its column, and the cells run in their order.
    const QStringList lines = text.split('\n');
    int lastColumn = -1;
    for (const QString cell : {"Name (Short name)", "Group 1", "Position", "Length", "Description"}) {
        const int column = HeaderCellColumn(lines, cell);
        EXPECT_GT(column, lastColumn) << cell.toStdString() << "\n" << text.toStdString();
        lastColumn = column;
    }
    const int first = text.indexOf("First hut"), second = text.indexOf("Second hut"), third = text.indexOf("Third hut");
    EXPECT_TRUE(first >= 0 && first < second && second < third);
    EXPECT_TRUE(text.contains("Tarnwick user feature report "));
    // A report printer that does not open says what to do.
    printer.SetPrinterName("No such printer");
    printer.SetOutputFile("");
    world.View().PrintFeatureReport(&features);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Could not print report - possibly due to incorrect or missing printer "
                                        "setup\nUse 'File/Report printer setup' to set up report printer");
}

} // namespace

} // namespace print_preview_test
