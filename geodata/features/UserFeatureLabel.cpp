// The pixel extent of a user feature's name label.
#include "geodata/features/UserFeature.h"

#include "geodata/features/FeatureViewport.h"
#include "geodata/features/LabelFont.h"

QSize CUserFeature::GetLabelExtent(const tarnwick::IFeatureViewport& viewport, QPaintDevice* device)
{
    const int64_t scaledSize = static_cast<int64_t>(viewport.GetSeriesScale()) * m_fontSize / 50000;
    const int height = tarnwick::TruncateToInt(static_cast<double>(scaledSize) * viewport.GetZoomFactor() + 0.5);
    if (height == m_labelFontHeight && height != 0)
        return QSize(m_labelWidth, m_labelHeight);
    m_labelFontHeight = height;
    if (height <= 0) {
        // A label of no size is not drawn, so it takes no room.
        m_labelWidth = m_labelHeight = 0;
        return QSize(0, 0);
    }
    tarnwick::LabelFont& font = tarnwick::LabelFontFor(viewport.GetOptions(), height, device, tarnwick::LabelUse::Room);
    m_labelWidth = font.Width(GetName());
    m_labelHeight = font.Height();
    return QSize(m_labelWidth, m_labelHeight);
}
