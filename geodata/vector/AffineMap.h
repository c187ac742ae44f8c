// Points mapped through a transform inline, with the same arithmetic as
// QTransform::map for each kind of transform, so that the results are the
// same to the last bit; perspective ones go through QTransform itself.
#pragma once

#include <QPointF>
#include <QTransform>

namespace tarnwick {

class AffineMap {
public:
    explicit AffineMap(const QTransform& transform)
        : m_transform(transform), m_type(transform.type()), m_11(transform.m11()), m_12(transform.m12()),
          m_21(transform.m21()), m_22(transform.m22()), m_dx(transform.dx()), m_dy(transform.dy())
    {
    }

    QPointF operator()(QPointF p) const
    {
        switch (m_type) {
        case QTransform::TxNone:
            return p;
        case QTransform::TxTranslate:
            return {p.x() + m_dx, p.y() + m_dy};
        case QTransform::TxScale:
            return {m_11 * p.x() + m_dx, m_22 * p.y() + m_dy};
        case QTransform::TxRotate:
        case QTransform::TxShear:
            return {m_11 * p.x() + m_21 * p.y() + m_dx, m_12 * p.x() + m_22 * p.y() + m_dy};
        default:
            return m_transform.map(p);
        }
    }

private:
    QTransform m_transform;
    QTransform::TransformationType m_type;
    double m_11, m_12, m_21, m_22, m_dx, m_dy;
};

} // namespace tarnwick
