/*
 * Keeps a control's help context id in a dynamic property of the widget, and registers the help
 * request's event type once.
 */
#include "platform/Help.h"

#include <QVariant>
#include <QWidget>

namespace tarnwick {

namespace {
constexpr const char* kHelpIdProperty = "tarnwickHelpId";
}

QEvent::Type CommandHelpEvent::EventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void SetHelpId(QWidget* widget, uint32_t id)
{
    if (widget)
        widget->setProperty(kHelpIdProperty, QVariant::fromValue(id));
}

uint32_t GetHelpId(const QWidget* widget)
{
    // A widget without the property yields an invalid QVariant, which reads as 0.
    return widget ? widget->property(kHelpIdProperty).value<uint32_t>() : 0;
}

} // namespace tarnwick
