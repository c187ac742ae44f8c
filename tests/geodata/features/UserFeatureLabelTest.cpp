/*
 * Checks GetLabelExtent against a FakeFeatureViewport, whose series scale, zoom and options set
 * the label's pixel size. Also checks FeatureLabelFont's mapping of font style to bold or italic.
 * Sizes are compared loosely because glyph widths depend on the installed font.
 */
#include "foundation/QuillonOptions.h"
#include "geodata/features/FeatureFont.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/FakeFeatureViewport.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>

namespace user_feature_label_test {

namespace {

TEST(UserFeatureLabel, ExtentFollowsTheSeriesScaleZoomAndFont)
{
    CQuillonOptions options;
    options.FeatureFontName = "DejaVu Sans";
    FakeFeatureViewport viewport;
    viewport.options = &options;
    CUserFeature feature;
    feature.SetName("Mangatepopo Hut");

    // (50000 x 120) / 50000 x 1.0 + 0.5: a font 120 pixels high.
    const QSize large = feature.GetLabelExtent(viewport, nullptr);
    EXPECT_GE(large.height(), 120);
    EXPECT_LE(large.height(), 160);
    // A loose bound: fifteen characters at 120 pixels exceed five times the font size.
    EXPECT_GT(large.width(), 5 * 120);

    viewport.zoomFactor = 0.5; // 60 pixels
    const QSize half = feature.GetLabelExtent(viewport, nullptr);
    // Half the zoom gives half the pixel size, so the extent roughly halves, with a few pixels
    // allowed for rounding.
    EXPECT_NEAR(half.height(), large.height() / 2.0, 3);
    EXPECT_NEAR(half.width(), large.width() / 2.0, large.width() * 0.05);

    // Measured on the device it is drawn on.
    QImage image(10, 10, QImage::Format_RGB32);
    image.setDotsPerMeterX(11811); // 300 dpi: pixel sizes stay pixels
    image.setDotsPerMeterY(11811);
    // At 300 dpi pixel sizes are not rescaled, so measuring on the image matches measuring with no
    // device.
    EXPECT_EQ(feature.GetLabelExtent(viewport, &image), half);

    // A longer name is wider once measured again; bold is wider than regular.
    feature.SetName("Mangatepopo Hut and Campsite");
    const QSize longer = feature.GetLabelExtent(viewport, nullptr);
    EXPECT_GT(longer.width(), half.width());
    // Style 1 is bold and style 2 italic, as the FeatureLabelFont checks below confirm.
    options.FeatureFontStyle = 1;
    CUserFeature bold;
    bold.SetName("Mangatepopo Hut and Campsite");
    EXPECT_GT(bold.GetLabelExtent(viewport, nullptr).width(), longer.width());
    const QFont font = tarnwick::FeatureLabelFont(&options, 60);
    EXPECT_TRUE(font.bold());
    EXPECT_FALSE(font.italic());
    EXPECT_EQ(font.pixelSize(), 60);
    options.FeatureFontStyle = 2;
    EXPECT_TRUE(tarnwick::FeatureLabelFont(&options, 60).italic());
    EXPECT_FALSE(tarnwick::FeatureLabelFont(&options, 60).bold());
}

TEST(UserFeatureLabel, LabelsOfNoSizeTakeNoRoom)
{
    FakeFeatureViewport viewport; // no options: the defaults
    CUserFeature feature;
    feature.SetName("Hut");
    // Each case leaves less than one pixel: 100 x 120 / 50000 + 0.5 is 0.74 and 120 x 0.001 + 0.5
    // is 0.62, while zero and negative font sizes give nothing, so the extent is 0 by 0.
    const struct {
        int seriesScale;
        int fontSize;
        double zoom;
    } cases[] = {{100, 120, 1.0}, {50000, 0, 1.0}, {50000, -120, 1.0}, {50000, 120, 0.001}};
    for (const auto& c : cases) {
        viewport.seriesScale = c.seriesScale;
        viewport.zoomFactor = c.zoom;
        feature.SetFontSize(c.fontSize);
        EXPECT_EQ(feature.GetLabelExtent(viewport, nullptr), QSize(0, 0));
    }
    // A huge scale does not overflow.
    viewport.seriesScale = 2000000000;
    viewport.zoomFactor = 1;
    feature.SetFontSize(2000000000);
    EXPECT_GT(feature.GetLabelExtent(viewport, nullptr).height(), 0);
}

} // namespace

} // namespace user_feature_label_test
