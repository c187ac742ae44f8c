// tarnwick::PhotoKeyLoop: runs a photo sequence until its window is gone:
// Esc, Left and Right pressed in any window go to the sequence and no further.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <functional>

namespace tarnwick {

class PhotoSequence;

class PhotoKeyLoop : public QObject {
    Q_OBJECT
public:
    // changed runs whenever the sequence has shown another window.
    PhotoKeyLoop(PhotoSequence& sequence, std::function<void()> changed);
    ~PhotoKeyLoop() override;

    // Returns the sequence's result once its window is gone or the program closes.
    int Run();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch();
    void CheckOpen();

    PhotoSequence& m_sequence;
    std::function<void()> m_changed;
    QEventLoop m_loop;
};

} // namespace tarnwick
