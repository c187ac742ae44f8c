// The text a console program writes, as the console window shows it: CR LF
// or a lone LF ends a line, a lone CR has what follows rewrite the line (a
// progress line stays one line), a CR LF split over two reads is one line
// end, and a backspace shows as a blank. Lines have no length limit.
#pragma once

#include <QString>
#include <QStringDecoder>

#include <string_view>

namespace tarnwick {

class ConsoleText {
public:
    // What one piece of output changes: the lines it finished (each with its
    // "\n"; the first is the line shown last before, now complete) and the
    // line being written now. The caller replaces the last line it shows
    // with the finished text followed by the current line.
    struct Change {
        QString finished;
        QString current;
    };

    // The bytes, UTF-8, as they came from the program (a character may be split between reads).
    Change Add(std::string_view bytes);
    // Everything shown so far, lines joined with "\n".
    QString GetText() const { return m_shown + m_line; }

private:
    void EndLine(QString& finished);

    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QString m_shown; // the finished lines
    QString m_line;  // the line being written
    bool m_pendingCR = false;
    bool m_rewrite = false; // a lone CR came: the next character starts the line anew
};

} // namespace tarnwick
