// What the tests of pressing Import on a running view share: a running
// program on a real database file, the import window driven as a user
// drives it, the stored rows read by the test's own connection, and small
// GPX, feature-file and database fixtures placed about the fixture map.
#pragma once

#include "DialogDriving.h"
#include "FeatureEditFixture.h"
#include "MenuWalk.h"

#include "app/commands/CommandRouter.h"
#include "app/commands/CommandTable.h"
#include "app/shell/MainFrame.h"
#include "app/shell/QuillonDoc.h"
#include "app/windows/ProgressDialog.h"
#include "editing/UndoItem.h"
#include "editing/UndoStack.h"
#include "editing/FullImportDialog.h"
#include "editing/manage/ManageUserFeaturesDialog.h"
#include "editing/manage/SelectUserFeaturesDialog.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ListCtrlX.h"
#include "foundation/SQLiteDatabase.h"
#include "foundation/SQLiteDatabaseManager.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/QuillonDatabaseManager.h"
#include "platform/FileChooser.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"
#include "support/FitFileWriter.h"
#include "support/HeadingClick.h"
#include "support/SqliteCommandLine.h"
#include "support/TcxFileWriter.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace import_store_test {

using namespace featuretest;
using tarnwick::MessageAnswer;

constexpr int kImportFromFileCommand = 31845;
constexpr int kImportQuillonProCommand = 31831;
constexpr int kImportFromDatabaseCommand = 31843;
constexpr int kManageInBulk = 31823;

// Places about the fixture map's saved place, in degrees.
inline std::string At(double north, double east)
{
    return "lat=\"" + std::to_string(kSavedLatitude + north) + "\" lon=\"" + std::to_string(kSavedLongitude + east) +
           "\"";
}

inline std::string Gpx(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n" +
           body + "</gpx>\n";
}

inline std::string Waypoint(const std::string& name, double north, double east, const std::string& comment = "")
{
    return "<wpt " + At(north, east) + "><name>" + name + "</name>" +
           (comment.empty() ? "" : "<cmt>" + comment + "</cmt>") + "</wpt>\n";
}

// Three waypoints, a route through one of them and two points of its own
// (one without a name), and a track.

// Points a little north and east of the fixture map's saved place.
inline double LatitudeAt(double north)
{
    return kSavedLatitude + north;
}
inline double LongitudeAt(double east)
{
    return kSavedLongitude + east;
}

inline std::string FeatureFile(const std::string& rows)
{
    return "<?xml version=\"1.0\" ?>\r\n<Quillon>\r\n<UserFeatures>\r\n" + rows + "</UserFeatures>\r\n</Quillon>\r\n";
}

inline std::string FeatureRow(const std::string& type, const std::string& name, const std::string& inner)
{
    return "<UserFeature><Name>" + name + "</Name><Type>" + type + "</Type><Grid>WGS84</Grid>" + inner +
           "</UserFeature>\r\n";
}

inline std::string PointRow(double north, double east)
{
    return "<Point><LA>" + std::to_string(LatitudeAt(north)) + "</LA><LO>" + std::to_string(LongitudeAt(east)) +
           "</LO></Point>";
}

// A degree of latitude at the fixture's 41° S is 111,054 m (worked by hand:
// 111,132.95 - 559.82 cos 2φ + 1.18 cos 4φ), so these steps north are 30.0 m
// and 40.0 m; a stored place within 0.00001° (1.1 m) is the file's.
constexpr double k30Metres = 0.00027;
constexpr double k40Metres = 0.00036;
constexpr double kSamePlaceDegrees = 0.00001;

// One visit of a route: its point's name (none when empty) and place, in
// degrees north and east of the fixture's saved place.
struct Visit {
    std::string name;
    double north;
    double east;
};
struct RouteOfVisits {
    std::string name;
    std::vector<Visit> visits;
};

inline std::string GpxRoutes(const std::vector<RouteOfVisits>& routes)
{
    std::string body;
    for (const RouteOfVisits& route : routes) {
        body += "<rte><name>" + route.name + "</name>";
        for (const Visit& visit : route.visits)
            body += "<rtept " + At(visit.north, visit.east) + ">" +
                    (visit.name.empty() ? "" : "<name>" + visit.name + "</name>") + "</rtept>";
        body += "</rte>\n";
    }
    return body;
}

inline std::string FeatureFileRoutes(const std::vector<RouteOfVisits>& routes)
{
    std::string rows;
    for (const RouteOfVisits& route : routes) {
        std::string points;
        for (const Visit& visit : route.visits)
            points += FeatureRow("Place", visit.name, "<Root>" + PointRow(visit.north, visit.east) + "</Root>");
        rows += FeatureRow("Navigation route", route.name, "<NavigationPoints>" + points + "</NavigationPoints>");
    }
    return FeatureFile(rows);
}

// The routes with a prefix to their names and their points', and moved east.
inline std::vector<RouteOfVisits> Moved(std::vector<RouteOfVisits> routes, const std::string& prefix, double east)
{
    for (RouteOfVisits& route : routes) {
        route.name = prefix + route.name;
        for (Visit& visit : route.visits) {
            if (!visit.name.empty())
                visit.name = prefix + visit.name;
            visit.east += east;
        }
    }
    return routes;
}

inline bool IsAt(const CUserFeature& point, const Visit& visit)
{
    return std::fabs(tarnwick::SemicirclesToDegrees(point.RootRef().latitude) - (kSavedLatitude + visit.north)) <
               kSamePlaceDegrees &&
           std::fabs(tarnwick::SemicirclesToDegrees(point.RootRef().longitude) - (kSavedLongitude + visit.east)) <
               kSamePlaceDegrees;
}

// The ids of a stored route's points, in its order.
inline std::vector<uint32_t> ChildIds(CUserFeature& route)
{
    std::vector<uint32_t> ids;
    CDatabaseObjectCollection* children = route.GetChildren();
    for (int i = 0; i < children->GetCount(); ++i)
        ids.push_back(children->GetIdAt(i));
    return ids;
}

// The routes in another database, each point a row of its own that the
// route names by id; written before the program starts.
inline std::string DatabaseRoutes(const std::string& file, const std::vector<RouteOfVisits>& routes)
{
    std::vector<CUserFeature*> features;
    for (const RouteOfVisits& route : routes) {
        std::vector<CUserFeature*> points;
        for (const Visit& visit : route.visits) {
            CGeoPoint root;
            EXPECT_TRUE(tarnwick::DegreesToSemicircles(kSavedLatitude + visit.north, kSavedLongitude + visit.east,
                                                       &root.latitude, &root.longitude));
            auto* point = new CUserFeature;
            point->AddRef();
            point->SetName(visit.name);
            point->SetShortName(visit.name);
            point->SetRoot(root);
            points.push_back(point);
        }
        features.insert(features.end(), points.begin(), points.end());
        features.push_back(MakeNavRoute(route.name, points));
    }
    StoreBeforeStart(file, features);
    for (CUserFeature* feature : features)
        feature->Release();
    return file;
}

// The progress window of a press of Import, while it shows.
inline CProgressDialog* ShownProgressWindow()
{
    CProgressDialog* dialog = CProgressDialog::GetCurrent();
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

inline bool ShowsWaitCursor()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

// While it lives, each message box is answered as the function says and
// recorded with what the user sees beside it.
class BoxWatch {
public:
    struct Seen {
        std::string caption;
        std::string text;
        bool waitCursor;
        bool progressWindow;
    };

    explicit BoxWatch(std::function<MessageAnswer(const tarnwick::MessageBoxRequest&)> answer)
        : m_previous(tarnwick::SetMessageBoxHook([this, answer](const tarnwick::MessageBoxRequest& request) {
              seen.push_back({request.caption, request.text, ShowsWaitCursor(), ShownProgressWindow() != nullptr});
              return answer(request);
          }))
    {
    }
    ~BoxWatch() { tarnwick::SetMessageBoxHook(m_previous); }
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;

    std::vector<Seen> seen;

private:
    tarnwick::MessageBoxHook m_previous;
};

class ImportStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = DatabasePath(world.Environment());
        world.Start();
        ASSERT_TRUE(WaitUntil([&] { return View().GetUserFeaturesTable().GetColumnCount() == 18; }));
    }
    void TearDown() override { world.Stop(); }

    // Ends the run and starts another on the same database file, as a user
    // does; what is done meanwhile may give the next run another file.
    void Restart(const std::function<void()>& meanwhile = {})
    {
        world.Stop();
        if (meanwhile)
            meanwhile();
        world.Start();
        ASSERT_TRUE(WaitUntil([&] { return View().GetUserFeaturesTable().GetColumnCount() == 18; }));
    }
    // The next run starts on no database file, as in a fresh profile, or on a copy of the one given.
    void StartOn(const std::optional<std::string>& copy)
    {
        Restart([&] {
            for (const char* end : {"", "-journal", "-wal", "-shm"})
                std::filesystem::remove(path + end);
            if (copy)
                std::filesystem::copy_file(*copy, path);
        });
    }
    // User features › Manage in bulk on every feature (its selection window
    // answered OK), Ctrl+A in its list, then Action › Export to XML/GPX file
    // onto the file, and the window closed.
    void ExportAllThroughManage(const std::string& file)
    {
        WithDialog<CSelectUserFeaturesDialog>([&] { Choose(kManageInBulk); }, [](CSelectUserFeaturesDialog* dialog) {
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        auto* window = static_cast<CManageUserFeaturesDialog*>(View().GetManageFeaturesWindow());
        ASSERT_NE(window, nullptr);
        window->List()->setFocus();
        QTest::keyClick(window->List(), Qt::Key_A, Qt::ControlModifier);
        const tarnwick::SaveFileHook previous = tarnwick::SetSaveFileHook(
            [&](const tarnwick::SaveFileRequest&) { return std::optional<std::string>(file); });
        EXPECT_TRUE(menuwalk::ChooseFromMenuBar(*window->GetDialogMenu(), CManageUserFeaturesDialog::kExportToFile));
        tarnwick::SetSaveFileHook(previous);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CQuillonView& View() { return world.View(); }
    sqlite3* Connection()
    {
        return world.App().GetDocument()->GetDatabaseManager()->GetEngine()->GetDatabase()->GetConnection();
    }
    void Sql(const std::string& sql)
    {
        ASSERT_EQ(sqlite3_exec(Connection(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    std::string File(const std::string& text)
    {
        const std::string file = folder.File("import" + std::to_string(++files) + ".gpx");
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // Imports the file, the dialog driven by the test's hand, then closed.
    void Import(const std::string& file, const std::function<void(CFullImportDialog&)>& hand)
    {
        bool opened = false;
        ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
            opened = true;
            hand(*dialog);
            dialog->reject();
        });
        View().ImportGpxFile(file, false);
        EXPECT_TRUE(opened);
    }
    // Chooses the command in its menu, as a user does, once its update has enabled it.
    void Choose(int command) { world.Choose(command); }
    // The command in the User features menu on the file the open dialog
    // picks; the import window's rows of the names clicked (every row, by
    // Ctrl+A, when none is named) imported, then the window closed. The
    // names the window listed, as it shows them.
    std::vector<std::string> ImportThroughMenu(int command, const std::string& file,
                                               const std::vector<std::string>& picked = {})
    {
        return AnswerImportWindow(command, file, [&](CFullImportDialog& dialog) { PressImport(dialog, picked); });
    }
    // The command in the User features menu on the file the open dialog
    // picks, its import window answered by the hand, then closed; the names
    // the window listed first.
    std::vector<std::string> AnswerImportWindow(int command, const std::string& file,
                                                const std::function<void(CFullImportDialog&)>& hand)
    {
        const tarnwick::OpenFileHook previous =
            tarnwick::SetOpenFileHook([&](const tarnwick::OpenFileRequest&) { return std::optional<std::string>(file); });
        bool opened = false;
        std::vector<std::string> listed;
        ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
            opened = true;
            listed = Names(*dialog);
            hand(*dialog);
            dialog->reject();
        });
        Choose(command);
        tarnwick::SetOpenFileHook(previous);
        EXPECT_TRUE(opened) << file;
        return listed;
    }
    // The rows of the names clicked (every row, by Ctrl+A, when none is
    // named), then a click on Import.
    static void PressImport(CFullImportDialog& dialog, const std::vector<std::string>& picked)
    {
        if (picked.empty())
            SelectAllIn(&dialog, "candidateList");
        for (size_t n = 0; n < picked.size(); ++n)
            ClickRow(dialog, picked[n], n > 0);
        ClickButton(&dialog, "importButton");
    }
    // A click on the row that shows the name, as a user picks it; with Ctrl
    // held, to add it to the rows picked before.
    static void ClickRow(CFullImportDialog& dialog, const std::string& name, bool add)
    {
        CListCtrlX* list = dialog.GetList();
        for (int row = 0; row < dialog.GetRowCount(); ++row)
            if (dialog.GetRowText(row, CFullImportDialog::colName) == name) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, add ? Qt::ControlModifier : Qt::NoModifier,
                                  list->visualItemRect(list->topLevelItem(row)).center());
                return;
            }
        ADD_FAILURE() << "no row " << name;
    }
    // GPX waypoints and a route through them, imported through the menu in
    // one file, or the waypoints by an import before the route's.
    void ImportWaypointsAndRoute(bool sameFile, const std::string& waypoints, const std::string& route)
    {
        if (sameFile) {
            ImportThroughMenu(kImportFromFileCommand, File(Gpx(waypoints + route)));
        } else {
            ImportThroughMenu(kImportFromFileCommand, File(Gpx(waypoints)));
            ImportThroughMenu(kImportFromFileCommand, File(Gpx(route)));
        }
    }
    static void ImportAll(CFullImportDialog& dialog) { PressImport(dialog, {}); }
    std::vector<std::string> Names(CFullImportDialog& dialog)
    {
        std::vector<std::string> names;
        for (int row = 0; row < dialog.GetRowCount(); ++row)
            names.push_back(dialog.GetRowText(row, CFullImportDialog::colName));
        return names;
    }
    // The stored features, read from the test's own connection, by id.
    std::map<uint32_t, CUserFeature*> ById(std::vector<std::unique_ptr<CUserFeature>>& keep)
    {
        std::map<uint32_t, CUserFeature*> byId;
        for (auto& [id, feature] : StoredFeatures(path)) {
            byId[id] = feature.get();
            keep.push_back(std::move(feature));
        }
        return byId;
    }
    std::map<std::string, CUserFeature*> ByName(std::vector<std::unique_ptr<CUserFeature>>& keep)
    {
        std::map<std::string, CUserFeature*> byName;
        for (const auto& [id, feature] : ById(keep))
            byName[feature->GetName()] = feature;
        return byName;
    }

    ViewWorld world;
    TempFolder folder;
    MessageBoxRecorder boxes;
    std::string path;
    int files = 0;
};

} // namespace import_store_test
