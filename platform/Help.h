// Context help: the request a window sends the main window for the help topic
// of a context id, and the context ids controls carry.
#pragma once

#include <QEvent>
#include <cstdint>

class QWidget;

namespace tarnwick {

// Context ids of menu commands and of dialog templates start at these bases.
inline constexpr uint32_t kHelpIdBaseCommand = 0x10000;
inline constexpr uint32_t kHelpIdBaseResource = 0x20000;

// Sent (not posted) to the main window, which shows the topic.
class CommandHelpEvent : public QEvent {
public:
    explicit CommandHelpEvent(uint32_t context) : QEvent(EventType()), m_context(context) {}
    uint32_t Context() const { return m_context; }
    static QEvent::Type EventType();

private:
    uint32_t m_context;
};

// A control's own help context id; 0 when it has none.
void SetHelpId(QWidget* widget, uint32_t id);
uint32_t GetHelpId(const QWidget* widget);

} // namespace tarnwick
