// A transform's scale as the painter's raster engine measures it: for its
// curve tolerance and for the width of its pens. Our rasterisers must take
// the same figure to draw the same pixels.
#pragma once

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace tarnwick {

// The longer of the axes' images; `keepsShapes`, when asked for, tells
// whether the transform scales alike along both axes (turning or not).
inline double TransformScale(const QTransform& t, bool* keepsShapes = nullptr)
{
    const QTransform::TransformationType type = t.type();
    auto keeps = [keepsShapes](bool value) {
        if (keepsShapes)
            *keepsShapes = value;
    };
    if (type <= QTransform::TxTranslate) {
        keeps(true);
        return 1;
    }
    if (type == QTransform::TxScale) {
        const double x = std::fabs(t.m11());
        const double y = std::fabs(t.m22());
        keeps(qFuzzyCompare(x, y));
        return std::max(x, y);
    }
    const double columnX = t.m11() * t.m11() + t.m21() * t.m21();
    const double columnY = t.m12() * t.m12() + t.m22() * t.m22();
    const double rowX = t.m11() * t.m11() + t.m12() * t.m12();
    const double rowY = t.m21() * t.m21() + t.m22() * t.m22();
    if (std::fabs(columnX - columnY) > std::fabs(rowX - rowY)) {
        keeps(type == QTransform::TxRotate && qFuzzyCompare(columnX, columnY));
        return std::sqrt(std::max(columnX, columnY));
    }
    keeps(type == QTransform::TxRotate && qFuzzyCompare(rowX, rowY));
    return std::sqrt(std::max(rowX, rowY));
}

} // namespace tarnwick
