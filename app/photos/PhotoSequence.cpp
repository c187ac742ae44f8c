/*
 * Keeps the index and window of the photo shown and the last key used, opening windows only
 * through the Opener. OpenFrom walks indices by step until one opens; Start and OnKey both use it,
 * and only a successful open changes m_index and m_window.
 */
#include "app/photos/PhotoSequence.h"

namespace tarnwick {

PhotoSequence::PhotoSequence(int count, Opener open) : m_count(count), m_open(std::move(open)) {}

int PhotoSequence::OpenFrom(int first, int step, QWidget** window)
{
    // The loop stops at either end of the list; for example with m_count 4, first 2 and step 1 it
    // tries 2 and 3, then returns -1.
    for (int index = first; index >= 0 && index < m_count; index += step) {
        if (QWidget* opened = m_open(index, m_window)) {
            *window = opened;
            return index;
        }
    }
    return -1;
}

void PhotoSequence::Close(QWidget* window)
{
    if (window)
        window->close();
}

bool PhotoSequence::Start(bool atLast)
{
    QWidget* window = nullptr;
    const int index = atLast ? OpenFrom(m_count - 1, -1, &window) : OpenFrom(0, 1, &window);
    if (index < 0)
        return false;
    m_index = index;
    m_window = window;
    return true;
}

bool PhotoSequence::OnKey(int key)
{
    if (key == Qt::Key_Escape) {
        Close(m_window);
        m_result = Qt::Key_Escape;
        return true;
    }
    if (key != Qt::Key_Left && key != Qt::Key_Right)
        return false;
    const int step = key == Qt::Key_Left ? -1 : 1;
    QWidget* window = nullptr;
    // The next photo opens before the old window goes, so the viewer never blinks.
    const int index = OpenFrom(m_index + step, step, &window);
    // If the opener destroyed the old window, the guarded pointer is null and Close does nothing.
    QPointer<QWidget> old = m_window;
    if (index >= 0) {
        m_index = index;
        m_window = window;
    }
    // With no photo left in that direction the old window closes and nothing replaces it, so
    // IsOpen turns false and the viewer ends.
    Close(old);
    m_result = key;
    return true;
}

} // namespace tarnwick
