/*
 * Applies an update handler's choices to the action and does nothing to a null action; Enable
 * still records that the enabled state was decided.
 */
#include "foundation/CommandUpdate.h"

#include <QAction>
#include <QString>

namespace tarnwick {

void CommandUpdate::Enable(bool enable)
{
    m_enableChanged = true;
    if (m_action)
        m_action->setEnabled(enable);
}

void CommandUpdate::SetCheck(bool check)
{
    if (m_action) {
        m_action->setCheckable(true);
        m_action->setChecked(check);
    }
}

void CommandUpdate::SetText(const QString& text)
{
    if (m_action)
        m_action->setText(text);
}

} // namespace tarnwick
