/*
 * Keeps per-target maps of command handlers, update handlers and id ranges, and routes ids through
 * an ordered list of targets. An exact-id handler is looked up first, then the first range that
 * covers the id and holds the needed kind of handler. UpdateCommandAction asks the targets in
 * order for an update; when none sets the enabled state, the action is enabled only if some target
 * can run the command. A target holding commands disables every action and blocks every run.
 */
#include "foundation/CommandTarget.h"

#include <QAction>
#include <QMenu>
#include <QVariant>

namespace tarnwick {
namespace {
constexpr const char* kCommandIdProperty = "tarnwickCommandId";
}

void CommandTarget::OnCommand(int id, Handler handler)
{
    m_commands[id] = std::move(handler);
}

void CommandTarget::OnUpdateCommand(int id, UpdateHandler handler)
{
    m_updates[id] = std::move(handler);
}

void CommandTarget::OnCommandRange(int first, int last, RangeHandler handler)
{
    // Ranges are keyed by first id, so a second range starting at the same id shares the entry and
    // changes its last id for both the command and the update handler.
    m_ranges[first].last = last;
    m_ranges[first].command = std::move(handler);
}

void CommandTarget::OnUpdateCommandRange(int first, int last, UpdateHandler handler)
{
    m_ranges[first].last = last;
    m_ranges[first].update = std::move(handler);
}

void CommandTarget::AddCommandCondition(int id, std::function<bool()> condition)
{
    UpdateHandler handler;
    if (auto found = m_updates.find(id); found != m_updates.end())
        handler = found->second;
    else if (const Range* range = FindRange(id, true))
        handler = range->update;
    // The wrapped handler runs first and the condition can only disable, so a false condition
    // overrides the handler's Enable(true), while a true one leaves the handler's choice.
    m_updates[id] = [handler = std::move(handler), condition = std::move(condition)](CommandUpdate& update) {
        if (handler)
            handler(update);
        if (!condition())
            update.Enable(false);
    };
}

const CommandTarget::Range* CommandTarget::FindRange(int id, bool forUpdate) const
{
    // The map is in first-id order, so the scan stops at the first range starting past the id; for
    // example, ranges 100 to 109 and 105 to 120 both cover 107, and the earlier one wins if it has
    // the needed handler.
    for (const auto& [first, range] : m_ranges) {
        if (first > id)
            break;
        if (id <= range.last && (forUpdate ? bool(range.update) : bool(range.command)))
            return &range;
    }
    return nullptr;
}

bool CommandTarget::HasCommand(int id) const
{
    auto found = m_commands.find(id);
    return (found != m_commands.end() && found->second) || FindRange(id, false);
}

bool CommandTarget::RunCommand(int id)
{
    auto found = m_commands.find(id);
    if (found != m_commands.end() && found->second) {
        Handler handler = found->second; // the handler may replace itself while it runs
        handler();
        return true;
    }
    if (const Range* range = FindRange(id, false)) {
        // A copy, as with the single handler, so the range handler stays alive even if it replaces
        // its own entry while running.
        RangeHandler handler = range->command;
        handler(id);
        return true;
    }
    return false;
}

bool CommandTarget::RunUpdate(CommandUpdate& update)
{
    auto found = m_updates.find(update.GetId());
    if (found != m_updates.end() && found->second) {
        found->second(update);
        return true;
    }
    if (const Range* range = FindRange(update.GetId(), true)) {
        range->update(update);
        return true;
    }
    return false;
}

void CommandTarget::SetCommandId(QAction* action, int id)
{
    if (action)
        action->setProperty(kCommandIdProperty, id);
}

int CommandTarget::CommandIdOf(const QAction* action)
{
    return action ? action->property(kCommandIdProperty).toInt() : 0;
}

namespace {

bool AnyHoldsCommands(std::span<CommandTarget* const> targets)
{
    for (CommandTarget* target : targets)
        if (target && target->HoldsCommands())
            return true;
    return false;
}

} // namespace

void UpdateCommandAction(QAction* action, std::span<CommandTarget* const> targets)
{
    int id = CommandTarget::CommandIdOf(action);
    if (!action || id == 0 || action->isSeparator() || action->menu())
        return;
    CommandUpdate update(action, id);
    if (AnyHoldsCommands(targets)) {
        update.Enable(false);
        return;
    }
    for (CommandTarget* target : targets)
        if (target && target->RunUpdate(update))
            break;
    if (update.EnableChanged())
        return;
    bool handled = false;
    for (CommandTarget* target : targets)
        if (target && target->HasCommand(id)) {
            handled = true;
            break;
        }
    update.Enable(handled);
}

bool RouteCommand(int id, std::span<CommandTarget* const> targets)
{
    if (AnyHoldsCommands(targets))
        return false;
    for (CommandTarget* target : targets)
        if (target && target->RunCommand(id))
            return true;
    return false;
}

} // namespace tarnwick
