// The printout's caption over the sample data the build made (CTest's
// view_sample_printout names it): the caption shrinks until its widest line
// takes a quarter of the page's shorter side, so on A4 portrait the
// attribution line of every sample series must fit that quarter at 6 points.
#include "PrintFixture.h"

#include "app/commands/CommandTable.h"
#include "render/BaseQuillonViewPort.h"
#include "render/RecordingDevice.h"
#include "support/MessageBoxRecorder.h"

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

namespace sample_printout_test {

using tarnwick::kFirstMapCommand;

namespace {

constexpr int kDpi = 600;
constexpr int kSixPoints = 6 * kDpi / 72; // pixels
// The town's GeoNames position: cs2cs EPSG:4167 EPSG:2193 <<< "-41.28664 174.77557".
constexpr CGroundPoint kWellington{5427902, 1748682};

} // namespace

TEST(SampleDataPrintout, TheAttributionFitsTheCaptionAtSixPointsOnA4Portrait)
{
    const QByteArray folder = qgetenv("TARNWICK_SAMPLE_DATA_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs on the sample data (CTest's view_sample_printout)";
    MessageBoxRecorder boxes;
    ViewWorld world(ChangedTables([](auto& t) { t.writeSeries = t.writeSheets = false; }), folder.toStdString());
    world.Start();
    CQuillonView& view = world.View();
    ASSERT_TRUE(view.IsMapLoaded());
    UsePdfPrinter(view.GetMapPrinter(), QPageSize::A4, false);

    int printed = 0;
    for (size_t map = 0; map < view.GetSourceMaps().size(); ++map) {
        const std::string name = view.GetSourceMaps()[map]->sSeriesName;
        if (view.GetSourceMaps()[map]->GetSeriesID() == "Legend")
            continue;
        SCOPED_TRACE(name);
        world.Frame().GetRouter()->Execute(kFirstMapCommand + static_cast<int>(map));
        WaitUntil([&] { return view.GetCurrentSourceMap() && view.GetCurrentSourceMap()->sSeriesName == name; });
        const CSourceMap* series = view.GetCurrentSourceMap();
        ASSERT_TRUE(series && series->sSeriesName == name);
        ++printed;
        // The attribution line at 6 points in the printout's own font, on a page at Wellington.
        const auto page = view.CreatePrintViewport(kWellington);
        ASSERT_TRUE(page);
        const QRect paper = page->GetViewRect();
        RecordingDevice device(paper.right() + 1, paper.bottom() + 1, kDpi);
        {
            QPainter painter(&device);
            page->DrawPrintedBy(&painter, true);
        }
        const auto& texts = device.Engine().texts;
        ASSERT_EQ(texts.size(), 3u) << "the sheet and scale, the attribution, \"Printed by\"";
        ASSERT_EQ(texts[1].text.toStdString(), "[" + series->GetCopyright() + "]");
        QFont font = texts[1].font;
        font.setPixelSize(kSixPoints);
        const int width = QFontMetrics(font, &device).horizontalAdvance(texts[1].text);
        EXPECT_LE(4 * width, std::min(paper.width(), paper.height()))
            << texts[1].text.toStdString() << " in " << font.family().toStdString();
    }
    EXPECT_EQ(printed, 4);
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace sample_printout_test
