// What a command's update handler may change of the menu item or button
// that shows the command: enabled, checked, text.
#pragma once

class QAction;
class QString;

namespace tarnwick {

class CommandUpdate {
public:
    CommandUpdate(QAction* action, int id) : m_action(action), m_id(id) {}
    int GetId() const { return m_id; }
    void Enable(bool enable = true);
    void SetCheck(bool check = true);
    void SetText(const QString& text);
    // True once the handler said whether the command is enabled; otherwise the
    // caller enables it exactly when some handler runs it.
    bool EnableChanged() const { return m_enableChanged; }

private:
    QAction* m_action;
    int m_id;
    bool m_enableChanged = false;
};

} // namespace tarnwick
