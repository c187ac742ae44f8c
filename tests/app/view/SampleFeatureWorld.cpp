#include "SampleFeatureWorld.h"

#include "app/commands/CommandTable.h"
#include "app/view/ZoomSteps.h"
#include "geodata/features/UserFeatureTypes.h"

#include <QPixmap>

#include <algorithm>

namespace sampletest {

using namespace featuretest;

std::vector<CGroundPoint> TrackPlaces()
{
    return {kChristchurch, kRolleston, kDarfield, kSpringfield, kArthursPass};
}

bool IsFeatureColour(QRgb pixel)
{
    return qGreen(pixel) + 25 < std::min(qRed(pixel), qBlue(pixel));
}

bool FeatureColourNear(const QImage& image, QPointF at, int reach)
{
    const QPoint centre = at.toPoint();
    for (int y = centre.y() - reach; y <= centre.y() + reach; ++y)
        for (int x = centre.x() - reach; x <= centre.x() + reach; ++x)
            if (image.valid(x, y) && IsFeatureColour(image.pixel(x, y)))
                return true;
    return false;
}

QImage Grab(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void SampleFeatures::SetUp()
{
    folder = qgetenv("TARNWICK_SAMPLE_DATA_DIR").toStdString();
    if (folder.empty())
        GTEST_SKIP() << "runs on the sample data (CTest's view_sample_features)";
    world = std::make_unique<ViewWorld>(ChangedTables([](auto& t) { t.writeSeries = t.writeSheets = false; }),
                                        folder);
}

void SampleFeatures::Start()
{
    CUserFeature* track = features.emplace_back(MakeTrack(kTrackName, TrackPlaces())).get();
    track->SetTrackColor(kFeatureColorRef);
    track->SetLineStyle(2); // thick
    for (auto [name, place] : {std::pair{"Lyttelton", kLyttelton}, {"Akaroa", kAkaroa}}) {
        CUserFeature* point = features.emplace_back(MakePoint(name, place, uftHut)).get();
        point->SetTrackColor(kFeatureColorRef);
    }
    std::vector<CUserFeature*> stored;
    for (const FeatureRef& feature : features)
        stored.push_back(feature.get());
    ASSERT_TRUE(StartWithStoredFeatures(*world, stored, path));
    ASSERT_TRUE(WaitUntil([&] { return MapOpened(View()); }));
}

void SampleFeatures::ShowSeries(const std::string& name)
{
    const CSourceMaps& series = View().GetSourceMaps();
    for (size_t i = 0; i < series.size(); ++i)
        if (series[i]->GetSeriesName() == name) {
            if (View().GetCurrentMap() != name)
                TriggerMenuCommand(Frame(), tarnwick::kFirstMapCommand + static_cast<int>(i));
            ASSERT_TRUE(WaitUntil([&] { return View().GetCurrentMap() == name && MapOpened(View()); })) << name;
            return;
        }
    FAIL() << "no series " << name;
}

void SampleFeatures::ZoomTo(int step)
{
    for (const tarnwick::ZoomStep& zoom : tarnwick::ZoomSteps())
        if (zoom.step == step)
            TriggerMenuCommand(Frame(), zoom.command);
    ASSERT_EQ(View().GetZoomIndex(), step);
}

void SampleFeatures::CentreOn(CGroundPoint place)
{
    View().GoToPosition(place.north, place.east, true);
    View().MoveMarker(0, 0);
}

QPointF SampleFeatures::ScreenOf(CGroundPoint ground, CGroundPoint centre, double metresPerPixel)
{
    return {View().width() / 2.0 + (ground.east - centre.east) / metresPerPixel,
            View().height() / 2.0 - (ground.north - centre.north) / metresPerPixel};
}

} // namespace sampletest
