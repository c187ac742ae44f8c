// Command handling shared by the main window and the dialogs: per command id
// a handler and an update handler, routed through a list of targets the way
// menus, tool bars and accelerators expect.
#pragma once

#include "foundation/CommandUpdate.h"

#include <functional>
#include <map>
#include <span>

class QAction;

namespace tarnwick {

class CommandTarget {
public:
    using Handler = std::function<void()>;
    using RangeHandler = std::function<void(int id)>;
    using UpdateHandler = std::function<void(CommandUpdate&)>;

    virtual ~CommandTarget() = default;

    void OnCommand(int id, Handler handler);
    void OnUpdateCommand(int id, UpdateHandler handler);
    // One handler for every id from first to last (it learns which id ran).
    void OnCommandRange(int first, int last, RangeHandler handler);
    void OnUpdateCommandRange(int first, int last, UpdateHandler handler);
    // After the command's update handler is registered: whatever that handler
    // says, the command shows disabled (and so does not run) while the
    // condition is false, for a need the handler does not know of.
    void AddCommandCondition(int id, std::function<bool()> condition);

    // True while no command routed through this target may run (a page being
    // printed pumps messages): all of them show disabled and none is run.
    virtual bool HoldsCommands() const { return false; }

    bool HasCommand(int id) const;
    // False when this target has no handler for the id.
    bool RunCommand(int id);
    bool RunUpdate(CommandUpdate& update);

    // The command id an action stands for; 0 for none.
    static void SetCommandId(QAction* action, int id);
    static int CommandIdOf(const QAction* action);

private:
    struct Range {
        int last;
        RangeHandler command;
        UpdateHandler update;
    };
    const Range* FindRange(int id, bool forUpdate) const;

    std::map<int, Handler> m_commands;
    std::map<int, UpdateHandler> m_updates;
    std::map<int, Range> m_ranges; // by first id
};

// Updates an action from the first target, in routing order, that has an
// update handler for its command; when none says whether it is enabled, the
// action is enabled exactly when some target handles the command. While a
// target holds commands every action is disabled.
void UpdateCommandAction(QAction* action, std::span<CommandTarget* const> targets);
// Runs the command's handler of the first target that has one; false when
// none has, or while a target holds commands.
bool RouteCommand(int id, std::span<CommandTarget* const> targets);

} // namespace tarnwick
