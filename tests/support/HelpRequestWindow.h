// A stand-in for the main window in dialog tests: it records the help
// contexts that dialogs ask it for, as the main window would show them.
#pragma once

#include "platform/Help.h"

#include <QEvent>
#include <QWidget>

#include <cstdint>
#include <vector>

class HelpRequestWindow : public QWidget {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == tarnwick::CommandHelpEvent::EventType()) {
            contexts.push_back(static_cast<tarnwick::CommandHelpEvent*>(event)->Context());
            return true;
        }
        return QWidget::event(event);
    }
    std::vector<uint32_t> contexts;
};
