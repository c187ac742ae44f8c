// The view's print commands around the page: refusals and their messages,
// abandoned printouts, the commands held and the program kept while a page
// prints, a printout waiting for its PDF file's name giving way to a close,
// the legend page, the printer setup and orientation commands, user features on
// printouts and the page navigator's print request.
#include "PrintFixture.h"

#include "app/commands/CommandRouter.h"
#include "app/commands/CommandTable.h"
#include "app/shell/QuillonDoc.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "render/BaseQuillonViewPort.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"
#include "support/PdfPages.h"
#include "support/TableFileWriter.h"
#include "tools/print/AltPrintPreviewDialog.h"
#include "tools/print/PrinterSetupDialog.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace print_commands_test {

namespace fs = std::filesystem;
using tarnwick::MessageAnswer;

namespace {

constexpr int kMapPrinterSetup = 31782;
constexpr int kReportPrinterSetup = 31852;
constexpr int kPrintMap = 31785;
constexpr int kPrintLegend = 32017;
constexpr int kToggleLandscape = 31886;
constexpr int kUserFeaturesOnPrintout = 31909;
constexpr int kPrintPreview = 31814;
constexpr int kPrintPreviewNavigator = 31917;

const char* const kNoPageMessage = "Could not print map - possibly due to incorrect or missing printer setup\n"
                                   "Use 'File/Map printer setup' to set up map printer";
const char* const kMemoryMessage =
    "Could not print map - possibly due to insufficient printer memory\nTry a different scale or restart Tarnwick";
const char* const kNoLegendMessage = "Could not print legend - possibly due to incorrect or missing printer setup\n"
                                     "Use 'File/Map printer setup' to set up map printer";

// Stands for the page navigator: records the pages the view adds to it.
class FakeNavigator : public QWidget {
    Q_OBJECT
public:
    struct Page {
        CMapRect rect;
        bool landscape;
    };
    std::vector<Page> pages;

public slots:
    void AddPrintedPage(int left, int top, int right, int bottom, bool landscape)
    {
        CMapRect rect;
        rect.left = left;
        rect.top = top;
        rect.right = right;
        rect.bottom = bottom;
        pages.push_back({rect, landscape});
    }
};

bool IsLandscape(const std::string& pdf)
{
    const QSizeF points = PdfPageSizePoints(PdfInfo(pdf));
    return points.width() > points.height();
}

// Gives the view the feature, held by the document, with its row of bounds
// (semicircles) in the "User features" table, read from a file in the folder.
bool AddUserFeature(PrintWorld& world, CUserFeature* feature, int left, int top, int right, int bottom,
                    const TempFolder& folder)
{
    world.View().GetDocument()->AddToCache(feature);
    TableFileWriter rows({{3, "Id"}, {3, "Left"}, {3, "Top"}, {3, "Right"}, {3, "Bottom"}});
    rows.Int(static_cast<int>(feature->GetId())).Int(left).Int(top).Int(right).Int(bottom);
    const std::string file = folder.File("UserFeatures.dat");
    return rows.Save(file) && world.View().GetUserFeaturesTable().LoadFromFile(file, nullptr);
}

class PrintCommands : public ::testing::Test {
protected:
    PrintCommands() : world(Marks50k()) {}

    // Prints the map with the file answered and the message boxes recorded;
    // the texts of the messages shown.
    std::vector<std::string> PrintMap(std::optional<std::string> file, int command = kPrintMap)
    {
        PdfFileAnswer answer(std::move(file));
        MessageBoxRecorder boxes;
        world.Execute(command);
        std::vector<std::string> texts;
        for (const auto& request : boxes.Requests())
            texts.push_back(request.text);
        return texts;
    }

    TempFolder files;
    PrintWorld world;
};

TEST_F(PrintCommands, RefusedPrintoutsSayWhyAndPrintNothing)
{
    // A printer chosen that the system does not have (with none chosen, the
    // first of the list prints).
    world.MapPrinter().SetPrinterName("NoSuchPrinter");
    EXPECT_EQ(PrintMap(files.File("none.pdf")), std::vector<std::string>{kNoPageMessage});
    // 150 mm side margins leave no page on A4.
    world.UsePdfPrinter(QPageSize::A4, false);
    world.MapPrinter().m_leftMargin = world.MapPrinter().m_rightMargin = 1500;
    EXPECT_EQ(PrintMap(files.File("narrow.pdf")), std::vector<std::string>{kNoPageMessage});
    // A PDF in a folder that does not exist cannot be started.
    world.UsePdfPrinter(QPageSize::A4, false);
    EXPECT_EQ(PrintMap(files.File("no-such-folder/map.pdf")), std::vector<std::string>{kMemoryMessage});
    // No PDF file chosen: nothing, and nothing said.
    EXPECT_TRUE(PrintMap(std::nullopt).empty());
    EXPECT_TRUE(fs::is_empty(files.Path()));
    EXPECT_EQ(world.View().GetPrintedPages().GetCount(), 0);
    EXPECT_FALSE(world.MapPrinter().IsOpen());
    // And the next printout is fine.
    EXPECT_TRUE(PrintMap(files.File("map.pdf")).empty());
    EXPECT_TRUE(fs::exists(files.File("map.pdf")));
    EXPECT_EQ(world.View().GetPrintedPages().GetCount(), 1);
}

// The system's printers through CUPS, which every test program points at a
// socket that is not there: a printer the system no longer knows is kept by
// name, and "PDF file" still prints.
TEST_F(PrintCommands, APrinterCupsDoesNotKnowIsKeptByName)
{
    CPrinter& printer = world.MapPrinter();
    world.UsePdfPrinter(QPageSize::A4, false);
    printer.SetPrinterName("OfficeLaser");
    PrinterDriverSettings driver;
    driver.pageSizeId = QPageSize::A4;
    printer.SetDevMode(&driver); // settings from the record: the metrics of the PDF printer remain
    ASSERT_GT(printer.GetHorizontalResolution(), 0);
    EXPECT_EQ(PrintMap(files.File("laser.pdf")), std::vector<std::string>{kNoPageMessage});
    EXPECT_EQ(printer.GetPrinterName(), "OfficeLaser");
    EXPECT_FALSE(fs::exists(files.File("laser.pdf")));
    printer.SetPrinterName("PDF file");
    EXPECT_TRUE(PrintMap(files.File("map.pdf")).empty());
    EXPECT_TRUE(fs::exists(files.File("map.pdf")));
}

TEST_F(PrintCommands, APrintoutCancelledWhileItPrintsLeavesNothingAndTheNextPrints)
{
    FakePrinterSystem system(files.Path().string());
    system.AddPrinter({"OfficeLaser"});
    for (const char* name : {"PDF file", "OfficeLaser"}) {
        SCOPED_TRACE(name);
        world.UsePdfPrinter(QPageSize::A4, false);
        world.MapPrinter().SetPrinterName(name);
        const std::string pdf = files.File(std::string(name) + ".pdf");
        // The progress window's Cancel, at the first chance the printout gives it.
        QTimer::singleShot(0, [&] { world.MapPrinter().SetAborted(true); });
        EXPECT_TRUE(PrintMap(pdf).empty());
        EXPECT_FALSE(fs::exists(pdf));
        EXPECT_TRUE(system.Jobs().empty());
        EXPECT_EQ(world.View().GetPrintedPages().GetCount(), 0);
    }
    // The next printout on the system printer: a job with its paper, orientation and sides.
    world.MapPrinter().m_landscape = true;
    world.MapPrinter().UpdateMetrics();
    EXPECT_TRUE(PrintMap(files.File("unused.pdf")).empty());
    ASSERT_EQ(system.Jobs().size(), 1u);
    const tarnwick::PrintJob& job = system.Jobs()[0].job;
    EXPECT_EQ(job.printer, "OfficeLaser");
    EXPECT_EQ(job.media, "A4");
    EXPECT_TRUE(job.landscape);
    EXPECT_EQ(job.sides, "one-sided");
    EXPECT_TRUE(IsLandscape(system.Jobs()[0].copy));
    const CGroundPoint centre = world.View().GetCentre();
    EXPECT_EQ(job.title, world.View().GetSheetDescription(centre.north, centre.east));
    EXPECT_EQ(world.View().GetPrintedPages().GetCount(), 1);
}

// A job the printer's queue refuses is no printed page: the user is told why.
TEST_F(PrintCommands, AJobTheQueueRefusesIsReported)
{
    FakePrinterSystem system(files.Path().string());
    system.AddPrinter({"OfficeLaser"});
    world.UsePdfPrinter(QPageSize::A4, false);
    world.MapPrinter().SetPrinterName("OfficeLaser");
    system.RefuseJobs("printer is stopped");
    for (int command : {kPrintMap, kPrintLegend})
        EXPECT_EQ(PrintMap(std::nullopt, command),
                  std::vector<std::string>{"The printout could not be sent to the printer: printer is stopped"});
    EXPECT_TRUE(system.Jobs().empty());
    EXPECT_EQ(world.View().GetPrintedPages().GetCount(), 0);
    EXPECT_FALSE(world.MapPrinter().IsOpen());
    system.RefuseJobs("");
    EXPECT_TRUE(PrintMap(std::nullopt).empty());
    EXPECT_EQ(system.Jobs().size(), 1u);
    EXPECT_EQ(world.View().GetPrintedPages().GetCount(), 1);
}

// While the page prints its tiles pump messages: no command may run then
// (a new map, a map reload or another series would free the series under
// the page), and the window does not close, not for the user nor for a new
// instance of the program.
TEST_F(PrintCommands, EveryCommandWaitsWhileAPagePrints)
{
    world.UsePdfPrinter(QPageSize::A4, false);
    tarnwick::CommandRouter& router = *world.Frame().GetRouter();
    QAction* mapItem = router.FindMenu("Map")->actions().value(0);
    ASSERT_NE(mapItem, nullptr);
    struct Seen {
        bool printing = false;
        bool newRan = true;
        bool printEnabled = true;
        bool exitEnabled = true;
        bool mapItemEnabled = true;
        bool closeAllowed = true;
        std::optional<tarnwick::InstanceAnswer> newInstanceAnswer;
        bool stillOpen = false;
    } seen;
    bool checked = false;
    const auto look = [&] {
        if (checked || !world.View().IsPrinting())
            return;
        checked = true;
        seen.printing = true;
        seen.newRan = router.Execute(tarnwick::ID_FILE_NEW);
        router.UpdateAction(router.GetAction(kPrintMap));
        seen.printEnabled = router.GetAction(kPrintMap)->isEnabled();
        router.UpdateAction(router.GetAction(tarnwick::ID_APP_EXIT));
        seen.exitEnabled = router.GetAction(tarnwick::ID_APP_EXIT)->isEnabled();
        router.UpdateAction(mapItem);
        seen.mapItemEnabled = mapItem->isEnabled();
        seen.closeAllowed = world.Frame().IsCloseAllowed();
        seen.newInstanceAnswer = AskClose();
        world.Frame().close();
        seen.stillOpen = world.Frame().isVisible();
    };
    for (const char* how : {"printed", "cancelled", "refused"}) {
        SCOPED_TRACE(how);
        const std::string what = how;
        checked = false;
        seen = Seen();
        std::optional<std::string> file = files.File(what + ".pdf");
        if (what == "refused") {
            // Nothing is drawn: the document cannot start.
            file = files.File("no-such-folder/refused.pdf");
        } else {
            QTimer::singleShot(0, [&, what] {
                look();
                if (what == "cancelled")
                    world.MapPrinter().SetAborted(true);
            });
        }
        PrintMap(file);
        if (what != "refused") {
            ASSERT_TRUE(checked) << "the page pumped messages";
            EXPECT_FALSE(seen.newRan);
            EXPECT_FALSE(seen.printEnabled);
            EXPECT_FALSE(seen.exitEnabled);
            EXPECT_FALSE(seen.mapItemEnabled);
            EXPECT_FALSE(seen.closeAllowed);
            EXPECT_EQ(seen.newInstanceAnswer, tarnwick::InstanceAnswer::Refused);
            EXPECT_TRUE(seen.stillOpen);
        }
        EXPECT_EQ(fs::exists(files.File(what + ".pdf")), what == "printed");
        // All as it was, however the printout ended.
        EXPECT_FALSE(world.View().IsPrinting());
        EXPECT_TRUE(world.Frame().IsCloseAllowed());
        router.UpdateAction(router.GetAction(kPrintMap));
        EXPECT_TRUE(router.GetAction(kPrintMap)->isEnabled());
        router.UpdateAction(mapItem);
        EXPECT_TRUE(mapItem->isEnabled());
        EXPECT_TRUE(world.View().IsMapLoaded());
    }
}

// Chooses the item of the navigator's context menu at the point, as a user does.
// The page navigator opened by its menu item, with a second page added
// beside the first from its context menu; null when it did not open.
CAltPrintPreviewDialog* OpenNavigatorOfTwoPages(PrintWorld& world)
{
    if (!world.Execute(kPrintPreviewNavigator))
        return nullptr;
    auto* navigator = qobject_cast<CAltPrintPreviewDialog*>(world.World().Access().Navigator().data());
    if (!navigator)
        return nullptr;
    ChooseInNavigatorMenu(*navigator, PlannedPageRect(*navigator, 0).bottomRight() + QPoint(10, 10), "New");
    EXPECT_EQ(navigator->GetPlannedPages().GetCount(), 2);
    return navigator;
}

// Print all, from the context menu of the navigator's first page.
void PrintAllPages(CAltPrintPreviewDialog& navigator)
{
    ChooseInNavigatorMenu(navigator, PlannedPageRect(navigator, 0).center(), "Print all");
}

// The page navigator's Print all while its first page is written: a new
// instance's close request is refused and the program goes on. The request
// still closes the navigator first (the previews close with any request),
// and the navigator outlives the pages it was printing.
TEST(PrintWritingFromTheNavigator, KeepsTheProgramAndTheNavigatorOutlivesItsPrintout)
{
    TempFolder files;
    PrintWorld world(Marks50k());
    world.UsePdfPrinter(QPageSize::A4, false);
    QPointer<CAltPrintPreviewDialog> navigator = OpenNavigatorOfTwoPages(world);
    ASSERT_NE(navigator, nullptr);
    std::optional<tarnwick::InstanceAnswer> answer;
    QTimer whileWriting;
    whileWriting.setInterval(0);
    QObject::connect(&whileWriting, &QTimer::timeout, [&] {
        if (!world.View().IsPrinting() || !world.MapPrinter().IsDocumentStarted())
            return;
        whileWriting.stop();
        answer = AskClose();
    });
    whileWriting.start();
    PdfFileAnswer pdf(files.File("pages.pdf"));
    PrintAllPages(*navigator);
    EXPECT_EQ(answer, tarnwick::InstanceAnswer::Refused);
    EXPECT_TRUE(world.Frame().isVisible());
    EXPECT_TRUE(fs::exists(files.File("pages.pdf")));
    EXPECT_FALSE(world.View().IsPrinting());
    EXPECT_TRUE(world.Frame().IsCloseAllowed());
    ASSERT_FALSE(navigator.isNull());
    EXPECT_FALSE(navigator->isVisible());
}

// Until its document starts, a printout on the "PDF file" printer waits for
// the user to say where it goes: the program may close meanwhile, as with
// any question open. A new instance's close request is carried out; the
// chooser closes as a cancel, nothing is written, and a printout of several
// pages asks no more.
TEST(PrintWaitingForItsPdfFile, GivesWayToANewInstance)
{
    const std::pair<const char*, std::function<void(PrintWorld&)>> printouts[] = {
        {"File > Print map", [](PrintWorld& world) { world.Execute(kPrintMap); }},
        {"File > Print legend", [](PrintWorld& world) { world.Execute(kPrintLegend); }},
        {"the page navigator's Print all, of two pages",
         [](PrintWorld& world) {
             CAltPrintPreviewDialog* navigator = OpenNavigatorOfTwoPages(world);
             ASSERT_NE(navigator, nullptr);
             PrintAllPages(*navigator);
         }},
    };
    for (const auto& [name, print] : printouts) {
        SCOPED_TRACE(name);
        PrintWorld world(Marks50k());
        world.UsePdfPrinter(QPageSize::A4, false);
        int asked = 0;
        std::optional<tarnwick::InstanceAnswer> answer;
        // Each time the chooser is up: the first time a new instance asks the
        // program to close; a chooser still open then, the user cancels.
        QTimer chooser;
        chooser.setInterval(10);
        QObject::connect(&chooser, &QTimer::timeout, [&] {
            QPointer<QFileDialog> dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            EXPECT_EQ(dialog->windowTitle(), "Print to PDF file");
            if (++asked == 1)
                answer = AskClose();
            if (dialog && dialog->isVisible())
                dialog->reject();
        });
        chooser.start();
        MessageBoxRecorder boxes;
        print(world);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(answer, tarnwick::InstanceAnswer::Done);
        EXPECT_FALSE(world.Frame().isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the chooser closed with the program";
        EXPECT_FALSE(world.View().IsPrinting());
        EXPECT_FALSE(world.MapPrinter().IsOpen());
        EXPECT_EQ(boxes.Count(), 0u);
        EXPECT_EQ(world.View().GetPrintedPages().GetCount(), 0);
        for (const auto& entry : fs::recursive_directory_iterator(world.World().Environment().Root()))
            EXPECT_NE(entry.path().extension(), ".pdf") << entry.path();
    }
}

TEST_F(PrintCommands, TheLegendFillsItsBoxInsideTheMargins)
{
    for (bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape: full height" : "portrait: full width");
        world.UsePdfPrinter(QPageSize::A4, landscape);
        world.MapPrinter().m_leftMargin = world.MapPrinter().m_rightMargin = 400;
        const std::string pdf = files.File(landscape ? "legend-l.pdf" : "legend-p.pdf");
        EXPECT_TRUE(PrintMap(pdf, kPrintLegend).empty());
        const QString info = PdfInfo(pdf);
        EXPECT_EQ(PdfTitle(info), "Legend");
        EXPECT_EQ(IsLandscape(pdf), landscape);
        // At 254 dpi a pixel is 0.1 mm.
        const QImage page = RenderFirstPage(files, pdf, 254);
        const QRect ink = DarkBounds(page);
        ASSERT_FALSE(ink.isNull());
        EXPECT_GE(ink.left(), 400 - 2);
        EXPECT_GE(ink.top(), 100 - 2);
        EXPECT_LE(page.width() - 1 - ink.right(), landscape ? 2970 : 2100);
        EXPECT_GE(page.width() - 1 - ink.right(), 400 - 2);
        EXPECT_GE(page.height() - 1 - ink.bottom(), 100 - 2);
        EXPECT_NEAR(ink.width() / double(ink.height()), 128.0 / 235.0, 0.01);
        if (landscape) {
            EXPECT_NEAR(ink.height(), 2100 - 200, 3) << "as high as the margins allow";
            EXPECT_NEAR(ink.left() + ink.width() / 2.0, 2970 / 2.0, 3) << "centred across the paper";
        } else {
            EXPECT_NEAR(ink.width(), 2100 - 800, 3) << "as wide as the margins allow";
            EXPECT_NEAR(ink.top(), 100, 2) << "at the top";
        }
    }
    EXPECT_EQ(world.View().GetPrintedPages().GetCount(), 0) << "a legend is no map page";
}

TEST(PrintLegend, WithoutALegendSeriesThereIsNoLegendPage)
{
    TempFolder files;
    // The series that names no legend, and the one whose legend is not there.
    for (auto [series, withLegend] : {std::pair{&Marks250k(), true}, std::pair{&Marks50k(), false}}) {
        SCOPED_TRACE(series->name);
        PrintWorld world(*series, withLegend);
        ASSERT_EQ(world.View().GetCurrentMap(), series->name);
        world.UsePdfPrinter(QPageSize::A4, false);
        PdfFileAnswer answer(files.File("legend.pdf"));
        MessageBoxRecorder boxes;
        world.Execute(kPrintLegend);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, kNoLegendMessage);
        EXPECT_FALSE(fs::exists(files.File("legend.pdf")));
    }
}

TEST_F(PrintCommands, CtrlTTurnsTheNextPage)
{
    tarnwick::CommandRouter& router = *world.Frame().GetRouter();
    router.UpdateAction(router.GetAction(kToggleLandscape));
    EXPECT_FALSE(router.GetAction(kToggleLandscape)->isEnabled()) << "no printer named";
    world.UsePdfPrinter(QPageSize::A4, false);
    router.UpdateTimedActions();
    world.Frame().activateWindow();
    QTest::keyClick(&world.Frame(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(world.MapPrinter().m_landscape);
    EXPECT_GT(world.MapPrinter().GetPrintableWidth(), world.MapPrinter().GetPrintableHeight());
    EXPECT_TRUE(PrintMap(files.File("turned.pdf")).empty());
    EXPECT_TRUE(IsLandscape(files.File("turned.pdf")));
    EXPECT_TRUE(world.View().GetPrintedPages().GetAt(0)->IsLandscape());
    ASSERT_TRUE(world.Execute(kToggleLandscape));
    EXPECT_TRUE(PrintMap(files.File("upright.pdf")).empty());
    EXPECT_FALSE(IsLandscape(files.File("upright.pdf")));
}

TEST_F(PrintCommands, UserFeaturesOnPrintoutsFollowTheOption)
{
    // A track across the page between the grid points' marks, in the "User features" table.
    const CGroundPoint centre = world.View().GetCentre();
    auto* track = new CUserFeature();
    track->SetId(41);
    track->SetName("Ridge track");
    track->SetType(uftTrack);
    track->SetTrackColor(0);
    CGeoPath path(csNZTM);
    for (int east : {centre.east - 3000, centre.east + 3000}) {
        CGeoPoint point;
        ASSERT_TRUE(point.SetFromGrid(east, centre.north + 500, 0, 0, csNZTM));
        path.GetPoints().push_back(point);
    }
    track->SetPath(path);
    track->SetRoot(path.GetAt(0));
    ASSERT_TRUE(AddUserFeature(world, track, path.GetAt(0).longitude,
                               std::max(path.GetAt(0).latitude, path.GetAt(1).latitude), path.GetAt(1).longitude,
                               std::min(path.GetAt(0).latitude, path.GetAt(1).latitude), files));

    tarnwick::CommandRouter& router = *world.Frame().GetRouter();
    QAction* option = router.GetAction(kUserFeaturesOnPrintout);
    world.UsePdfPrinter(QPageSize::A4, false);
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "on" : "off");
        router.UpdateAction(option);
        EXPECT_EQ(option->isChecked(), shown);
        EXPECT_EQ(world.View().GetOptions().ShowUserFeaturesOnPrintout, shown);
        const std::string pdf = files.File(shown ? "with.pdf" : "without.pdf");
        EXPECT_TRUE(PrintMap(pdf).empty());
        std::unique_ptr<CBaseQuillonViewPort> page = world.View().CreatePrintViewport(centre);
        ASSERT_NE(page, nullptr);
        const QPoint onTrack = page->GroundToScreen(centre.north + 500, centre.east + 300);
        EXPECT_EQ(DarkCentroid(files, pdf, onTrack, 15).has_value(), shown);
        world.MapPrinter().Close();
        ASSERT_TRUE(world.Execute(kUserFeaturesOnPrintout));
    }
    router.UpdateAction(option);
    EXPECT_TRUE(option->isChecked());
}

// The longest run of columns without ink (grey below 160) between the first
// and the last column with ink in the image; -1 without ink.
int LongestBlankBetweenInk(const QImage& image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    std::vector<bool> inked(grey.width(), false);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            inked[x] = inked[x] || grey.constScanLine(y)[x] < 160;
    const auto first = std::find(inked.begin(), inked.end(), true);
    if (first == inked.end())
        return -1;
    const auto last = std::find(inked.rbegin(), inked.rend(), true).base();
    int longest = 0, run = 0;
    for (auto it = first; it != last; ++it) {
        run = *it ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

// A point's label with letters its font lacks prints them from the font the
// system falls back to, as the screen shows them: on the raster series as
// text (pdftotext reads it), on the vector one as outlines, where the two
// characters would otherwise leave a blank two characters wide.
TEST(PrintedLabels, CharactersTheFontLacksPrintFromTheFallbackFont)
{
    const QString name = QString::fromUtf8("\xC5\x8Ctira-\xE6\x97\xA5\xE6\x9C\xAC-A"); // Ōtira-日本-A
    for (const MarkedSeries* series : {&Marks50k(), &MarksVector()}) {
        SCOPED_TRACE(series->name);
        PrintWorld world(*series);
        TempFolder files;
        // Half way between the grid points' marks, so that nothing else inks the label's band.
        const CGroundPoint centre = world.View().GetCentre();
        const CGroundPoint at{centre.north + 500, centre.east + 500};
        auto* point = new CUserFeature();
        point->SetId(42);
        point->SetName(name.toStdString());
        point->SetType(uftPlace);
        CGeoPoint position;
        ASSERT_TRUE(position.SetFromGrid(at.east, at.north, 0, 0, csNZTM));
        CGeoPath path(csNZTM);
        path.GetPoints().push_back(position);
        point->SetPath(path);
        point->SetRoot(position);
        ASSERT_TRUE(AddUserFeature(world, point, position.longitude, position.latitude, position.longitude,
                                   position.latitude, files));

        world.UsePdfPrinter(QPageSize::A4, false);
        const std::string pdf = files.File("page.pdf");
        {
            PdfFileAnswer answer(pdf);
            MessageBoxRecorder boxes;
            ASSERT_TRUE(world.Execute(kPrintMap));
            ASSERT_EQ(boxes.Count(), 0u);
        }
        if (!series->packed)
            EXPECT_TRUE(PdfText(pdf).contains(name)) << PdfText(pdf).toStdString();
        // The label's band on paper, worked by hand from the page's south-west
        // corner at 1:50,000 and 600 dpi: the label starts at the point and is
        // shorter than 560 pixels; the marks are 500 m (236 pixels) above and below.
        const QRect area = world.MapPrinter().GetMarginRect();
        const CGroundPoint origin = world.View().CreatePrintViewport(centre)->GetOrigin();
        const double pixelsPerMetre = 600 / 25.4 / 50;
        const QPoint onPaper(area.left() + static_cast<int>((at.east - origin.east) * pixelsPerMetre),
                             area.bottom() - static_cast<int>((at.north - origin.north) * pixelsPerMetre));
        const QImage band = RenderPageRegion(files, pdf, 600, QRect(onPaper - QPoint(40, 120), QSize(600, 240)));
        ASSERT_FALSE(band.isNull());
        // The widest gap of a whole label here is about 13 pixels (between the
        // point's symbol and its first letter); the two characters left blank
        // would leave about 50.
        const int blank = LongestBlankBetweenInk(band);
        EXPECT_GE(blank, 0) << "no label";
        EXPECT_LT(blank, 30);
    }
}

TEST_F(PrintCommands, PrinterSetupEditsEachPrinter)
{
    world.UsePdfPrinter(QPageSize::A4, false);
    const auto setLeftMargin = [](const char* millimetres, bool ok) {
        return ModalDialogAnswerer<CPrinterSetupDialog>([=](CPrinterSetupDialog* dialog) {
            dialog->findChild<QLineEdit*>("leftEdit")->setText(millimetres);
            ok ? dialog->accept() : dialog->reject();
        });
    };
    {
        auto answer = setLeftMargin("25", true);
        ASSERT_TRUE(world.Execute(kMapPrinterSetup));
    }
    EXPECT_EQ(world.MapPrinter().m_leftMargin, 250);
    {
        auto answer = setLeftMargin("30", false);
        ASSERT_TRUE(world.Execute(kMapPrinterSetup));
    }
    EXPECT_EQ(world.MapPrinter().m_leftMargin, 250);
    {
        auto answer = setLeftMargin("12", true);
        ASSERT_TRUE(world.Execute(kReportPrinterSetup));
    }
    EXPECT_EQ(world.View().GetReportPrinter().m_leftMargin, 120);
    EXPECT_EQ(world.MapPrinter().m_leftMargin, 250);
}

TEST_F(PrintCommands, TheNavigatorsPagesPrintInTheirOwnOrientation)
{
    world.UsePdfPrinter(QPageSize::A4, false);
    CPreviewRectangles pages;
    const CGroundPoint centre = world.View().GetCentre();
    CMapRect rect;
    rect.left = centre.east - 4000;
    rect.right = centre.east + 4000;
    rect.top = centre.north + 3000;
    rect.bottom = centre.north - 3000;
    pages.Add(rect, csNZTM, true);
    // Without an open navigator its messages do nothing.
    world.View().OnNavigatorPrint(*pages.GetAt(0));
    EXPECT_EQ(world.View().GetPrintedPages().GetCount(), 0);

    FakeNavigator navigator;
    world.World().Access().Navigator() = &navigator;
    // A printout from the menu asks first while the navigator is open.
    {
        PdfFileAnswer answer(files.File("asked.pdf"));
        MessageBoxRecorder boxes(MessageAnswer::No);
        world.Execute(kPrintMap);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Requests()[0].caption, "Warning");
        EXPECT_FALSE(fs::exists(files.File("asked.pdf")));
    }
    PdfFileAnswer answer(files.File("page.pdf"));
    world.View().OnNavigatorPrint(*pages.GetAt(0));
    ASSERT_TRUE(fs::exists(files.File("page.pdf")));
    EXPECT_TRUE(IsLandscape(files.File("page.pdf")));
    EXPECT_FALSE(world.MapPrinter().m_landscape) << "the printer's own orientation is back";
    EXPECT_LT(world.MapPrinter().GetPrintableWidth(), world.MapPrinter().GetPrintableHeight());
    ASSERT_EQ(world.View().GetPrintedPages().GetCount(), 1);
    const CMapRect printed = world.View().GetPrintedPages().GetAt(0)->GetRect();
    EXPECT_TRUE(world.View().GetPrintedPages().GetAt(0)->IsLandscape());
    EXPECT_NEAR((printed.left + printed.right) / 2, centre.east, 1000);
    // The open navigator shows the page among those printed.
    ASSERT_EQ(navigator.pages.size(), 1u);
    EXPECT_EQ(navigator.pages[0].rect.left, printed.left);
    EXPECT_EQ(navigator.pages[0].rect.top, printed.top);
    EXPECT_EQ(navigator.pages[0].rect.right, printed.right);
    EXPECT_EQ(navigator.pages[0].rect.bottom, printed.bottom);
    EXPECT_TRUE(navigator.pages[0].landscape);
    world.View().OnNavigatorClosed();
    EXPECT_EQ(world.World().Access().Navigator(), nullptr);
}

} // namespace

} // namespace print_commands_test

#include "PrintCommandsTest.moc"
