/*
 * Turns raw program output into console lines. A stateful UTF-8 decoder keeps characters that are
 * split across reads, and two flags carry a trailing CR and a pending rewrite from one call to the
 * next.
 */
#include "gps/console/ConsoleText.h"

namespace tarnwick {

ConsoleText::Change ConsoleText::Add(std::string_view bytes)
{
    const QString text = m_decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    Change change;
    for (QChar ch : text) {
        if (m_pendingCR) {
            m_pendingCR = false;
            if (ch == QLatin1Char('\n')) {
                EndLine(change.finished);
                continue;
            }
            // A lone CR clears the line only when the next character is stored, so "10%\r20%\n"
            // finishes the line "20%\n". A line ended before anything overwrites it keeps its
            // text.
            m_rewrite = true;
        }
        if (ch == QLatin1Char('\r')) {
            m_pendingCR = true;
            continue;
        }
        if (ch == QLatin1Char('\n')) {
            EndLine(change.finished);
            continue;
        }
        if (ch == QChar(0))
            continue;
        if (ch == QLatin1Char('\b'))
            ch = QLatin1Char(' ');
        if (m_rewrite) {
            m_line.clear();
            m_rewrite = false;
        }
        m_line += ch;
    }
    m_shown += change.finished;
    change.current = m_line;
    return change;
}

void ConsoleText::EndLine(QString& finished)
{
    finished += m_line;
    finished += QLatin1Char('\n');
    m_line.clear();
    m_rewrite = false;
}

} // namespace tarnwick
