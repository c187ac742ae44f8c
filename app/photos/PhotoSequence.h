// tarnwick::PhotoSequence: which photo of a feature's list is shown and with
// which key the viewer was left. It opens and closes windows through the
// functions it is given and knows nothing of keys' sources.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace tarnwick {

class PhotoSequence {
public:
    // Opens the photo at the index in place of the sequence's window shown
    // now (null for the first photo); null when it cannot be shown (a missing
    // file). Any other window, another sequence's too, is none of its business.
    using Opener = std::function<QWidget*(int index, QWidget* replacing)>;

    PhotoSequence(int count, Opener open);

    // Shows the first photo (the last one when asked) that can be shown,
    // looking onwards from there (backwards from the last); false when none can.
    bool Start(bool atLast);
    // Esc, Left or Right: Esc closes the viewer; an arrow steps to the nearest
    // photo in its direction that can be shown, and closes the viewer when no
    // photo is left that way. False for any other key.
    bool OnKey(int key);
    // The key the viewer was last left or stepped with (Qt::Key_Escape,
    // Qt::Key_Left, Qt::Key_Right), or -1 before any.
    int GetResult() const { return m_result; }
    int GetIndex() const { return m_index; }
    QWidget* GetWindow() const { return m_window; }
    // The photo window is still there and shown.
    bool IsOpen() const { return m_window && m_window->isVisible(); }

private:
    // The nearest index from first on, going by step, whose photo opens; -1 when none.
    int OpenFrom(int first, int step, QWidget** window);
    void Close(QWidget* window);

    int m_count;
    Opener m_open;
    int m_index = -1;
    int m_result = -1;
    QPointer<QWidget> m_window;
};

} // namespace tarnwick
