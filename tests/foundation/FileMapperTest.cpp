/*
 * Tests how CFileMapper reads a file: splitting lines under two rules, typed little-endian reads,
 * and strings that are length-prefixed or NUL-terminated. It also covers how missing, locked,
 * empty and named-pipe files open with a size of 0. Each case writes its bytes into a TempFolder,
 * opens a fresh mapper on the path and reads forward until GetPosition reaches GetSize. A
 * MessageBoxRecorder captures any error report.
 */
#include "foundation/ByteStream.h"
#include "foundation/DebugLog.h"
#include "foundation/FileMapper.h"
#include "foundation/Utilities.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace file_mapper_test {

namespace {

// Calls the given read member until the position reaches the size, so it ends only because each
// read advances the position.
std::vector<std::string> AllLines(CFileMapper& file, CStringX (CFileMapper::*read)() = &CFileMapper::ReadLine)
{
    std::vector<std::string> lines;
    while (file.GetPosition() < file.GetSize())
        lines.push_back((file.*read)());
    return lines;
}

// ReadLine splits at LF only in a file without CR. Otherwise it ends lines at CR, CRLF or NUL and
// keeps a lone LF in the line. ReadLineAtAnyEnd treats each CR, LF or CRLF as one end, so "a\n\rb"
// gives "a", "" and "b".
struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;       // by ReadLine
    std::vector<std::string> anyEndLines; // by ReadLineAtAnyEnd
};

TEST(FileMapper, ReadLine)
{
    const LineCase cases[] = {
        {"crlf", "one\r\ntwo\r\nlast", {"one", "two", "last"}, {"one", "two", "last"}},
        {"terminator at end", "one\r\n", {"one"}, {"one"}},
        {"lone cr at end", "one\r", {"one"}, {"one"}},
        {"two crs", "a\r\rb", {"a", "", "b"}, {"a", "", "b"}},
        {"nul ends a line", std::string("a\0b\r\n", 5), {"a", "b"}, {"a", "b"}},
        {"lf only", "one\ntwo\n\nthree", {"one", "two", "", "three"}, {"one", "two", "", "three"}},
        {"lf inside a cr file", "a\nb\rc", {"a\nb", "c"}, {"a", "b", "c"}},
        {"crlf, lf and cr mixed", "a\r\nb\nc\rd", {"a", "b\nc", "d"}, {"a", "b", "c", "d"}},
        {"lf before cr", "a\n\rb", {"a\n", "b"}, {"a", "", "b"}},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        CFileMapper file(folder.Write("lines.txt", c.bytes));
        EXPECT_EQ(AllLines(file), c.lines) << c.name;
        // A read past the end returns an empty string and leaves the position at the size.
        EXPECT_EQ(file.ReadLine(), "") << c.name;
        EXPECT_EQ(file.GetPosition(), file.GetSize()) << c.name;
        CFileMapper again(folder.File("lines.txt"));
        EXPECT_EQ(AllLines(again, &CFileMapper::ReadLineAtAnyEnd), c.anyEndLines) << c.name;
        EXPECT_EQ(again.ReadLineAtAnyEnd(), "") << c.name;
    }
}

TEST(FileMapper, TypedReadsAndStrings)
{
    TempFolder folder;
    // The layout is a 4-byte length of 5 followed by "ab\0cd", a 2-byte 0x1234 stored low byte
    // first, "zz\0", and one byte of 9. That makes 4+5+2+3+1 = 16 bytes.
    std::string bytes("\x05\x00\x00\x00" "ab\0cd" "\x34\x12" "zz\0" "\x09", 16);
    CFileMapper file(folder.Write("data.bin", bytes));
    ASSERT_EQ(file.GetSize(), 16);
    EXPECT_EQ(file.ReadString(), "ab"); // cut at the embedded NUL
    EXPECT_EQ(file.ReadInt16(), 0x1234);
    EXPECT_EQ(file.ReadCString(), "zz");
    EXPECT_EQ(file.ReadByte(), 9);
    EXPECT_EQ(file.ReadInt32(), 0); // nothing left: reads as zero, stays inside the file
    EXPECT_EQ(file.ReadString(), "");

    // When the length prefix asks for more bytes than remain, only the remaining three are
    // returned. A prefix of -1 gives an empty string.
    CFileMapper longer(folder.Write("long.bin", std::string("\x64\x00\x00\x00" "abc", 7)));
    EXPECT_EQ(longer.ReadString(), "abc");
    CFileMapper negative(folder.Write("neg.bin", std::string("\xFF\xFF\xFF\xFF" "abc", 7)));
    EXPECT_EQ(negative.ReadString(), "");
    CFileMapper unterminated(folder.Write("nonul.bin", "tail"));
    EXPECT_EQ(unterminated.ReadCString(), "tail");
    // An unterminated string runs to the end of the file, leaving the position at the size of 4.
    EXPECT_EQ(unterminated.GetPosition(), 4);
}

TEST(FileMapper, MissingAndLockedFilesOpenEmptyWithoutMessage)
{
    TempFolder folder;
    MessageBoxRecorder boxes;
    CFileMapper missing(folder.File("absent.txt"));
    EXPECT_EQ(missing.GetSize(), 0);
    EXPECT_EQ(missing.ReadLine(), "");

    std::string path = folder.Write("busy.txt", "being written");
    int writer = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    // An exclusive flock held through another descriptor makes the mapper open empty. Once it is
    // closed, the full 13 bytes of "being written" are read.
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    CFileMapper locked(path);
    EXPECT_EQ(locked.GetSize(), 0);
    ::close(writer);
    EXPECT_EQ(boxes.Count(), 0u);

    CFileMapper released(path);
    EXPECT_EQ(released.GetSize(), 13);
}

TEST(FileMapper, EmptyFileIsReportedOnTheUiThreadAndLoggedElsewhere)
{
    TempFolder folder;
    std::string path = folder.Write("empty.txt", "");
    MessageBoxRecorder boxes;
    {
        CFileMapper file(path);
        EXPECT_EQ(file.GetSize(), 0);
    }
    auto requests = boxes.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "Error reading file " + path);
    EXPECT_EQ(requests[0].caption, "Error");

    // On a thread other than the UI thread, the same empty file shows no box and its message goes
    // to the debug log instead.
    std::thread worker([&] { CFileMapper file(path); });
    worker.join();
    EXPECT_EQ(boxes.Count(), 1u);
    std::ifstream log(tarnwick::DebugLogPath());
    std::stringstream content;
    content << log.rdbuf();
    EXPECT_NE(content.str().find("Error reading file " + path), std::string::npos);
}

} // namespace

// A named pipe is no file: every reader sees it as empty at once instead of
// waiting for a writer.
TEST(FileMapper, NamedPipeNeitherBlocksNorReads)
{
    TempFolder folder;
    std::string path = folder.File("pipe");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    MessageBoxRecorder boxes;
    struct Case {
        const char* name;
        std::function<int()> size;
    };
    const Case cases[] = {
        {"mapped", [&] { return CFileMapper(path).GetSize(); }},
        {"loaded", [&] { CByteStream stream; stream.LoadFromFile(path); return stream.GetSize(); }},
        {"size by name", [&] { return GetFileSizeByName(path); }},
    };
    // Each way of taking a size must return 0 within five seconds. A wait that times out counts as
    // a failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::packaged_task<int()> task(c.size);
        std::future<int> size = task.get_future();
        std::thread reader(std::move(task));
        bool finished = size.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (!finished) {
            // Free the blocked reader so that the test ends.
            int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        reader.join();
        EXPECT_TRUE(finished);
        EXPECT_EQ(size.get(), 0);
    }
}

} // namespace file_mapper_test
