// The pixel extent of a user feature's name label.
#include "geodata/features/UserFeature.h"

#include "geodata/features/FeatureFont.h"
#include "geodata/features/FeatureViewport.h"

#include <QFontMetrics>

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
    const QFont font = tarnwick::FeatureLabelFont(viewport.GetOptions(), height);
    const QFontMetrics metrics = device ? QFontMetrics(font, device) : QFontMetrics(font);
    const CStringX text = GetName();
    const QString name = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    m_labelWidth = metrics.horizontalAdvance(name);
    m_labelHeight = metrics.height();
    return QSize(m_labelWidth, m_labelHeight);
}
