// The photo viewer on a real desktop: an X display with the openbox window
// manager (CTest's desktop_window_manager, through tests/desktop_session.sh),
// on the xcb platform. A viewer stays above the main window when the map is
// clicked, offers its minimise, maximise and close buttons, and a second
// feature's viewer opens beside the first rather than over it. Elsewhere
// these are skipped: only a window manager stacks and frames windows.
#include "DesktopFrames.h"
#include "DesktopSession.h"
#include "view/FeatureEditFixture.h"
#include "view/MenuWalk.h"

#include "editing/photos/PictureDialog.h"
#include "render/BaseQuillonViewPort.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <sys/uio.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace desktop_photo_viewer_test {

using namespace featuretest;
using namespace tarnwick;

namespace {

constexpr int kViewPhotos = 197;
constexpr int kWaitMs = 5000;
// Two points 1 km apart on the fixture's 1 km series.
constexpr CGroundPoint kHut{5456000, 1743000};
constexpr CGroundPoint kTarn{5456000, 1744000};

// The X server's test extension, XTEST, found by name; its FakeInput request
// (minor opcode 2) moves the pointer and presses buttons as a hand does, so
// the window manager sees a click before the program does.
xcb_extension_t g_xtest = {"XTEST", 0};
constexpr uint8_t kFakeInput = 2;

// FakeInput as the XTEST protocol lays it out: 36 bytes, the first four (the
// request's opcodes and length) filled in by xcb.
struct FakeInputRequest {
    uint8_t majorOpcode;
    uint8_t minorOpcode;
    uint16_t length;
    uint8_t type;
    uint8_t detail;
    uint8_t pad0[2];
    uint32_t time;
    xcb_window_t root;
    uint8_t pad1[8];
    int16_t rootX;
    int16_t rootY;
    uint8_t pad2[7];
    uint8_t deviceId;
};
static_assert(sizeof(FakeInputRequest) == 36);

// A connection of the test's own to the display, for what a user does there
// and what the window manager tells about the windows.
class Display {
public:
    Display() : m_connection(xcb_connect(nullptr, nullptr), &xcb_disconnect)
    {
        if (xcb_connection_has_error(m_connection.get()))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get())).data->root;
    }

    bool IsOpen() const { return m_root != XCB_WINDOW_NONE; }

    // A left click at the point of the screen, through the server's input.
    bool Click(QPoint at)
    {
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(m_connection.get(), &g_xtest);
        if (!xtest || !xtest->present)
            return false;
        // Motion with detail 0 goes to the absolute point; detail 1 is the left button.
        return FakeInput(XCB_MOTION_NOTIFY, 0, at) && FakeInput(XCB_BUTTON_PRESS, 1, at) &&
               FakeInput(XCB_BUTTON_RELEASE, 1, at);
    }

    // The managed windows as the window manager stacks them, bottom first.
    std::vector<xcb_window_t> Stacking() { return ServerStacking(); }

    // The names of what the window manager lets the user do with the window.
    std::vector<std::string> AllowedActions(xcb_window_t window)
    {
        std::vector<std::string> names;
        for (xcb_atom_t atom : ServerListProperty(window, "_NET_WM_ALLOWED_ACTIONS")) {
            auto reply = Own(xcb_get_atom_name_reply(m_connection.get(), xcb_get_atom_name(m_connection.get(), atom),
                                                     nullptr));
            if (reply)
                names.emplace_back(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
        }
        return names;
    }

private:
    template <typename Reply> static std::unique_ptr<Reply, decltype(&std::free)> Own(Reply* reply)
    {
        return {reply, &std::free};
    }

    bool FakeInput(uint8_t type, uint8_t detail, QPoint at)
    {
        FakeInputRequest request{};
        request.type = type;
        request.detail = detail;
        request.root = m_root;
        request.rootX = static_cast<int16_t>(at.x());
        request.rootY = static_cast<int16_t>(at.y());
        // xcb uses the two parts before the request's own.
        iovec parts[4] = {};
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof request;
        const xcb_protocol_request_t info = {1, &g_xtest, kFakeInput, 1};
        const unsigned sequence = xcb_send_request(m_connection.get(), XCB_REQUEST_CHECKED, parts + 2, &info);
        if (sequence == 0)
            return false;
        auto error = Own(xcb_request_check(m_connection.get(), xcb_void_cookie_t{sequence}));
        return !error;
    }

    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

QSet<CPictureDialog*> ShownViewers()
{
    QSet<CPictureDialog*> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* viewer = qobject_cast<CPictureDialog*>(window); viewer && viewer->isVisible())
            shown.insert(viewer);
    return shown;
}

// Runs open, which opens a viewer and returns once it is gone; while it is
// up and framed, during runs with it; then the user leaves it with Esc.
void WhileViewerOpen(const std::function<void()>& open, const std::function<void(CPictureDialog&)>& during)
{
    const QSet<CPictureDialog*> before = ShownViewers();
    bool ran = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QSet<CPictureDialog*> opened = ShownViewers() - before;
        if (opened.isEmpty())
            return;
        poll.stop();
        QPointer<CPictureDialog> viewer = *opened.begin();
        ran = true;
        if (WaitUntilFramed(*viewer, kWaitMs))
            during(*viewer);
        else
            ADD_FAILURE() << "the viewer was never framed";
        if (viewer)
            QTest::keyClick(viewer, Qt::Key_Escape);
    });
    poll.start();
    open();
    EXPECT_TRUE(ran) << "no viewer opened";
}

class DesktopPhotoViewerTest : public FeatureEditTest {
protected:
    void SetUp() override
    {
        if (!OnWindowManagerDesktop())
            GTEST_SKIP() << "runs on a desktop with a window manager (CTest's desktop_window_manager)";
        ASSERT_TRUE(display.IsOpen());
    }

    // The program on the fixture maps with a point for each place, each with
    // a photo of its own, its main window framed and the map at the first.
    void StartWithPhotos(const std::vector<std::pair<std::string, CGroundPoint>>& points)
    {
        std::vector<CUserFeature*> stored;
        for (const auto& [name, at] : points) {
            CUserFeature* point = MakePoint(name, at);
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            const std::string photo = folder.File(name + ".jpg");
            ASSERT_TRUE(image.save(QString::fromStdString(photo), "JPEG"));
            point->SetPhotoPaths({photo});
            stored.push_back(point);
        }
        Start(stored);
        for (CUserFeature* point : stored)
            point->Release();
        ASSERT_TRUE(WaitUntilFramed(world.Frame(), kWaitMs)) << "no window manager frames the windows";
        View().GoToPosition(points.front().second.north, points.front().second.east, true);
        ASSERT_TRUE(WaitUntil([&] { return View().GetViewPort() && !View().GetViewPort()->GetViewRect().isEmpty(); }));
    }

    // View photos from the point's context menu, the pointer over the point first.
    void ViewPhotosOn(CGroundPoint at)
    {
        const QPoint point = View().GetViewPort()->ProjectToScreen(at.north, at.east);
        QMouseEvent move(QEvent::MouseMove, point, View().mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&View(), &move);
        bool chosen = false;
        menuwalk::RightClick(&View(), [point] { return point; })(
            [&](QMenu& menu) { chosen = menuwalk::ChooseItem(menu, kViewPhotos); });
        EXPECT_TRUE(chosen) << "View photos was not offered enabled";
    }

    Display display;
    TempFolder folder;
    MessageBoxRecorder boxes;
};

} // namespace

// A click on the map activates and raises the main window; the viewer, a
// window the view owns, stays above it. The window manager offers its
// minimise, maximise and close buttons.
TEST_F(DesktopPhotoViewerTest, AViewerStaysAboveTheMainWindowAfterAClickOnTheMap)
{
    StartWithPhotos({{"Hut", kHut}});
    const auto mainWindow = static_cast<xcb_window_t>(world.Frame().internalWinId());
    std::vector<std::string> actions;
    std::vector<xcb_window_t> stacking;
    xcb_window_t viewerWindow = XCB_WINDOW_NONE;
    WhileViewerOpen([&] { ViewPhotosOn(kHut); }, [&](CPictureDialog& viewer) {
        viewerWindow = static_cast<xcb_window_t>(viewer.internalWinId());
        actions = display.AllowedActions(viewerWindow);
        // A corner of the map the viewer, centred on the main window, leaves free.
        const QPoint spot = View().mapToGlobal(QPoint(20, 20));
        const std::optional<DesktopFrame> framed = ServerFrame(viewer);
        ASSERT_TRUE(framed);
        ASSERT_FALSE(framed->frame.contains(spot));
        ASSERT_TRUE(display.Click(spot)) << "the X server takes no test input";
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &world.Frame(); }, kWaitMs))
            << "the click did not activate the main window";
        // Stacked once the window manager has done with the click: the same
        // order on several looks in a row.
        int same = 0;
        (void)QTest::qWaitFor(
            [&] {
                const std::vector<xcb_window_t> now = display.Stacking();
                same = now == stacking ? same + 1 : 0;
                stacking = now;
                return same >= 5;
            },
            kWaitMs);
    });
    // Places from the bottom; -1 for a window not stacked.
    const auto place = [&](xcb_window_t window) {
        const auto found = std::find(stacking.begin(), stacking.end(), window);
        return found == stacking.end() ? -1 : int(found - stacking.begin());
    };
    ASSERT_GE(place(mainWindow), 0);
    ASSERT_GE(place(viewerWindow), 0);
    EXPECT_GT(place(viewerWindow), place(mainWindow)) << "the main window covers the viewer";
    for (const char* action :
         {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_CLOSE"})
        EXPECT_NE(std::find(actions.begin(), actions.end(), action), actions.end()) << action;
    EXPECT_EQ(boxes.Count(), 0u);
}

// View photos on a second point while the first point's viewer is open: the
// second viewer opens a title bar lower and to the right of the first.
TEST_F(DesktopPhotoViewerTest, AnotherFeaturesViewerOpensOffsetFromTheFirst)
{
    StartWithPhotos({{"Hut", kHut}, {"Tarn", kTarn}});
    std::optional<QRect> first, second;
    int step = 0;
    WhileViewerOpen([&] { ViewPhotosOn(kHut); }, [&](CPictureDialog& hut) {
        WhileViewerOpen([&] { ViewPhotosOn(kTarn); }, [&](CPictureDialog& tarn) {
            const std::optional<DesktopFrame> hutFrame = ServerFrame(hut);
            const std::optional<DesktopFrame> tarnFrame = ServerFrame(tarn);
            ASSERT_TRUE(hutFrame && tarnFrame);
            first = hutFrame->frame;
            second = tarnFrame->frame;
            step = tarn.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &tarn);
        });
    });
    ASSERT_TRUE(first && second);
    ASSERT_GT(step, 0);
    EXPECT_EQ(second->topLeft() - first->topLeft(), QPoint(step, step));
    EXPECT_EQ(second->size(), first->size());
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace desktop_photo_viewer_test
