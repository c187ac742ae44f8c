// Answers the next modal dialog of a given kind once it is up, as a user
// would, so that a test can run code that opens a real dialog.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

template <typename Dialog> class ModalDialogAnswerer {
public:
    explicit ModalDialogAnswerer(std::function<void(Dialog*)> answer)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            m_timer.stop();
            answer(dialog);
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};
