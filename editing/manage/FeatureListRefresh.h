// The event the map view posts to the user-feature management window after
// every undo and redo step, so that it lists the features again.
#pragma once

#include <QEvent>

namespace tarnwick {

inline constexpr QEvent::Type kFeatureListRefreshEvent = static_cast<QEvent::Type>(QEvent::User + 997);

} // namespace tarnwick
