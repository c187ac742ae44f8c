// What a press of Import shows on a running view while it stores: the wait
// cursor from the press to its report and, once the store has run the view's
// progress delay (shortened here, never waited for), the progress window over
// every window, its bar following the rows as they are stored; clicks and
// keys at the import window meanwhile reach nothing.
#include "ImportStoreFixture.h"

#include "geodata/tables/MemoryTable.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <chrono>

namespace import_wait_test {

using import_store_test::BoxWatch;
using import_store_test::ImportStore;
using import_store_test::kImportFromFileCommand;
using import_store_test::ShownProgressWindow;
using import_store_test::ShowsWaitCursor;
using namespace std::chrono_literals;

namespace {

// What the user sees each time the press writes a row of the "User features" table.
class RowWatch : public tarnwick::ITableRowListener {
public:
    struct Seen {
        bool waitCursor;
        bool progressWindow;
        bool modal;
        int bar;
    };

    RowWatch(CMemoryTable& table, std::function<void()> atRow) : m_table(table), m_atRow(std::move(atRow))
    {
        m_table.AddRowListener(this);
    }
    ~RowWatch() override { m_table.RemoveRowListener(this); }
    RowWatch(const RowWatch&) = delete;
    RowWatch& operator=(const RowWatch&) = delete;

    void OnRowAdded(int) override { See(); }
    void OnRowChanged(int) override { See(); }
    void OnRowDeleted(int) override {}
    void OnRowsReset() override {}

    std::vector<Seen> seen;

private:
    void See()
    {
        CProgressDialog* progress = ShownProgressWindow();
        seen.push_back({ShowsWaitCursor(), progress != nullptr,
                        progress && progress->windowModality() == Qt::ApplicationModal,
                        progress ? progress->GetPosition() : -1});
        m_atRow();
    }

    CMemoryTable& m_table;
    std::function<void()> m_atRow;
};

// Three waypoints and a route through the first of them and two points of
// its own: six features, seven rows written (the waypoint the route visits
// is written again).
std::string SmallFile(const std::string& prefix)
{
    namespace fixture = import_store_test;
    return fixture::Gpx(fixture::Waypoint(prefix + "HUT", 0.001, 0.001) +
                        fixture::Waypoint(prefix + "TARN", 0.002, 0.001) +
                        fixture::Waypoint(prefix + "PEAK", 0.003, 0.001) +
                        fixture::GpxRoutes({{prefix + "Loop",
                                             {{prefix + "HUT", 0.001, 0.001},
                                              {prefix + "SADDLE", 0.001, 0.003},
                                              {prefix + "SPUR", 0.002, 0.004}}}}));
}

} // namespace

// With the delay the store outlasts (none) the progress window is up from
// the first row, over everything, its bar rising; with one it does not
// reach (an hour) there is none. Either way the wait cursor shows at every
// row and is gone, as is the window, when the report comes up; a click on
// Import and Escape at the import window during the store do nothing.
TEST_F(ImportStore, APressShowsTheWaitCursorToItsReportAndTheProgressWindowOnceItRunsLong)
{
    struct Case {
        const char* prefix;
        std::chrono::milliseconds delay;
        bool progressWindow;
    };
    const std::vector<Case> cases = {{"A", 0ms, true}, {"B", 1h, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        View().SetImportProgressDelay(c.delay);
        CFullImportDialog* window = nullptr;
        bool tried = false;
        RowWatch watch(View().GetUserFeaturesTable(), [&] {
            // What a user does at the import window while the store runs.
            if (tried || !window)
                return;
            tried = true;
            auto* import = window->findChild<QPushButton*>("importButton");
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                              import->mapTo(window, import->rect().center()));
            QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        });
        const int rowsBefore = View().GetUserFeaturesTable().GetRowCount();
        bool openAfterPress = false;
        int listedAfterPress = 0;
        std::vector<BoxWatch::Seen> atBoxes;
        {
            BoxWatch boxWatch([](const tarnwick::MessageBoxRequest& request) {
                return tarnwick::DefaultAnswer(request.buttons);
            });
            AnswerImportWindow(kImportFromFileCommand, File(SmallFile(c.prefix)), [&](CFullImportDialog& dialog) {
                window = &dialog;
                ImportAll(dialog);
                openAfterPress = dialog.isVisible();
                listedAfterPress = dialog.GetRowCount();
            });
            atBoxes = boxWatch.seen;
        }

        ASSERT_FALSE(watch.seen.empty());
        for (const RowWatch::Seen& seen : watch.seen) {
            EXPECT_TRUE(seen.waitCursor);
            EXPECT_EQ(seen.progressWindow, c.progressWindow);
            EXPECT_EQ(seen.modal, c.progressWindow);
        }
        if (c.progressWindow) {
            std::vector<int> bar;
            for (const RowWatch::Seen& seen : watch.seen)
                bar.push_back(seen.bar);
            EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
            EXPECT_EQ(bar.front(), 0);
            // It moves with each point of the route: 3, 4, 5 and 6 of the 7 rows written.
            EXPECT_GE(std::set<int>(bar.begin(), bar.end()).size(), 4u);
        }
        EXPECT_TRUE(tried);
        ASSERT_EQ(atBoxes.size(), 1u);
        EXPECT_EQ(atBoxes[0].caption, "Information");
        EXPECT_FALSE(atBoxes[0].waitCursor);
        EXPECT_FALSE(atBoxes[0].progressWindow);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(openAfterPress);
        EXPECT_EQ(listedAfterPress, 4);
        EXPECT_EQ(View().GetUserFeaturesTable().GetRowCount(), rowsBefore + 6);
    }
    EXPECT_EQ(View().GetUndoStack().GetCount(), 2);
}

} // namespace import_wait_test
