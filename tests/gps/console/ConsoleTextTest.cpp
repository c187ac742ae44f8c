// The console window's text: line ends of every kind, rewritten progress
// lines, line ends and characters split between reads, backspaces, and lines
// far longer than any buffer.
#include "gps/console/ConsoleText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace console_text_test {

namespace {

using tarnwick::ConsoleText;

// The text shown after the pieces arrive one read each.
std::string Shown(const std::vector<std::string>& pieces)
{
    // A fresh ConsoleText for each call, so no unfinished line or held-back CR from one case can
    // leak into the next.
    ConsoleText text;
    for (const std::string& piece : pieces)
        text.Add(piece);
    // GetText is read only after the last piece, so anything held back at the end of one read (a
    // CR, half a character) has been settled by a later piece; a lone CR that no piece follows
    // keeps its line, as the "100%\r" case expects.
    return text.GetText().toStdString();
}

TEST(ConsoleText, LineEndsRewritesAndSplitsShowAsTheProgramMeantThem)
{
    // One row of the table: name is streamed into the failure message, pieces arrive one Add each,
    // and shown is the whole text expected afterwards.
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"CR LF and LF end lines", {"one\r\ntwo\nthree"}, "one\ntwo\nthree"},
        {"a lone CR rewrites the line", {"10%\r20%\r30%\r\ndone\n"}, "30%\ndone\n"},
        {"a CR LF split between reads is one line end", {"first\r", "\nsecond"}, "first\nsecond"},
        {"a CR at the end of a read, text after it", {"50%\r", "60%"}, "60%"},
        {"a lone CR left at the end keeps the line", {"100%\r"}, "100%"},
        {"a shorter rewrite leaves nothing of the longer line", {"long line\rab\n"}, "ab\n"},
        {"backspaces show as blanks", {"ab\bc\n"}, "ab c\n"},
        {"a character split between reads", {"T\xC4", "\x81upo\n"}, "T\xC4\x81upo\n"},
        {"NUL bytes are left out", {std::string("a\0b\n", 4)}, "ab\n"},
        {"empty lines stay", {"a\r\n\r\n\nb"}, "a\n\n\nb"},
        {"a line of 10,000 characters in pieces", {std::string(4096, 'x'), std::string(4096, 'x'), std::string(1808, 'x')},
         std::string(10000, 'x')},
    };
    // Every case runs even when an earlier one fails, and its name tells which one broke.
    for (const Case& text : cases)
        EXPECT_EQ(Shown(text.pieces), text.shown) << text.name;
}

TEST(ConsoleText, EachPieceSaysWhichLinesItFinishedAndTheLineBeingWritten)
{
    ConsoleText text;
    // Nothing is finished yet, so the whole piece is the line still being written.
    ConsoleText::Change change = text.Add("abc");
    EXPECT_EQ(change.finished.toStdString(), "");
    EXPECT_EQ(change.current.toStdString(), "abc");
    // The earlier current line "abc" is joined to the text before the first LF, giving "abcdef";
    // "ghi\r\n" ends a second line as one line end; "j" is left current.
    change = text.Add("def\nghi\r\nj");
    EXPECT_EQ(change.finished.toStdString(), "abcdef\nghi\n");
    EXPECT_EQ(change.current.toStdString(), "j");
    // The CR throws away "j" without finishing it, so finished is empty and "k" becomes the
    // current line.
    change = text.Add("\rk");
    EXPECT_EQ(change.finished.toStdString(), "");
    EXPECT_EQ(change.current.toStdString(), "k");
}

} // namespace

} // namespace console_text_test
