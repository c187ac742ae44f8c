// Copying one map file: the bytes, the times and an owner's write bit; a
// failure (a target that cannot be written, a file size limit) leaves the
// file that was there whole, with the reason.
#include "MapImageFixture.h"

#include "app/mapimages/MapFileCopy.h"
#include "app/mapimages/MapImageJob.h"
#include "support/ChildTestRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace map_file_copy_test {

using namespace mapimagetest;
using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

constexpr const char* kChildVariable = "TARNWICK_FSIZE_CHILD";

std::string Bytes(size_t size, char seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 7 % 251);
    return bytes;
}

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(MapFileCopy, CopiesBytesTimesAndMakesTheCopyWritable)
{
    DiscFolder disc;
    TempFolder hard;
    const std::string source = disc.File("segment.jpg");
    // Larger than a block, and not a whole number of blocks.
    Write(source, Bytes(kMapCopyBlock * 2 + 12345, 3));
    const struct timespec times[2] = {{1500000000, 0}, {1600000000, 500000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    ::chmod(source.c_str(), 0444);
    const std::string target = hard.File("segment.jpg");
    std::vector<int> progress;
    const MapFileCopyResult result = CopyMapFile(target, source, [&](int percent) { progress.push_back(percent); });
    ASSERT_TRUE(result.copied) << result.error;
    EXPECT_EQ(ReadFile(target), ReadFile(source));
    EXPECT_EQ(ModificationTime(target), ModificationTime(source));
    EXPECT_EQ(ModificationTime(target), "1600000000");
    EXPECT_TRUE(Mode(target) & S_IWUSR) << "the owner may write the copy";
    EXPECT_FALSE(fs::exists(target + kPartSuffix));
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

// From another kind of file system (a disc) the kernel will not copy within
// itself: the blocks pass through the buffer, with the same result.
TEST(MapFileCopy, CopiesFromAnotherFileSystemThroughTheBuffer)
{
    const fs::path shm = "/dev/shm";
    TempFolder hard;
    struct stat shmStatus {}, hardStatus {};
    if (::stat(shm.c_str(), &shmStatus) != 0 || ::stat(hard.Path().c_str(), &hardStatus) != 0 ||
        shmStatus.st_dev == hardStatus.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const fs::path source = shm / ("tarnwick-copy-" + std::to_string(::getpid()) + ".jpg");
    Write(source.string(), Bytes(kMapCopyBlock * 2 + 777, 5));
    const std::string target = hard.File("segment.jpg");
    std::vector<int> progress;
    const MapFileCopyResult result =
        CopyMapFile(target, source.string(), [&](int percent) { progress.push_back(percent); });
    const std::string expected = ReadFile(source.string());
    fs::remove(source);
    ASSERT_TRUE(result.copied) << result.error;
    EXPECT_EQ(ReadFile(target), expected);
    // Two whole blocks of 2,097,929 bytes, then the rest.
    EXPECT_EQ(progress, (std::vector<int>{49, 99, 100}));
}

TEST(MapFileCopy, EmptyFileAndAReadOnlyOldCopyAreReplaced)
{
    TempFolder folder;
    const std::string source = folder.File("empty.jpg");
    Write(source, "");
    const std::string target = folder.File("old.jpg");
    Write(target, "old bytes");
    ::chmod(target.c_str(), 0444);
    ASSERT_TRUE(CopyMapFile(target, source, {}).copied);
    EXPECT_EQ(ReadFile(target), "");
}

TEST(MapFileCopy, FailuresLeaveTheOldFileWholeAndSayWhy)
{
    TempFolder folder;
    const std::string source = folder.File("new.jpg");
    Write(source, Bytes(5000, 9));
    const std::string target = folder.File("shown.jpg");
    Write(target, "the copy that was there");

    // The target's folder cannot take the new file: for the super-user no
    // permission bit stops a write, so a folder stands where the file must go.
    fs::create_directories(target + kPartSuffix);
    MapFileCopyResult result = CopyMapFile(target, source, {});
    EXPECT_FALSE(result.copied);
    EXPECT_NE(result.error.find(target + kPartSuffix), std::string::npos) << result.error;
    EXPECT_EQ(ReadFile(target), "the copy that was there");
    fs::remove(target + kPartSuffix);

    result = CopyMapFile(target, folder.File("missing.jpg"), {});
    EXPECT_FALSE(result.copied);
    EXPECT_NE(result.error.find("missing.jpg"), std::string::npos);
    EXPECT_EQ(ReadFile(target), "the copy that was there");

    fs::create_directories(folder.File("a folder"));
    result = CopyMapFile(target, folder.File("a folder"), {});
    EXPECT_FALSE(result.copied);
    EXPECT_EQ(ReadFile(target), "the copy that was there");
}

// In a process of its own whose files may not grow past 64 KiB, with the
// signal that limit sends ignored: the copy of a larger file fails.
TEST(MapFileCopy, ChildUnderAFileSizeLimit)
{
    const char* folder = std::getenv(kChildVariable);
    if (!folder)
        GTEST_SKIP() << "runs as the child of the test below";
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {65536, 65536};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    MapImagePlan plan;
    plan.copies.push_back({std::string(folder) + "/large.jpg", std::string(folder) + "/hard/large.jpg", false});
    plan.copies.push_back({std::string(folder) + "/small.jpg", std::string(folder) + "/hard/small.jpg", false});
    const MapImageReport report = RunMapImagePlan(plan, {});
    std::printf("FAILED %d\nFIRST %s\n", report.failed, report.firstFailure.c_str());
    std::fflush(stdout);
}

TEST(MapFileCopy, AFileSizeLimitLeavesTheOldCopyWholeAndIsReported)
{
    TempFolder folder;
    Write(folder.File("large.jpg"), Bytes(300000, 1));
    Write(folder.File("small.jpg"), Bytes(2000, 2));
    fs::create_directories(folder.File("hard"));
    Write(folder.File("hard/large.jpg"), "the copy that was there");
    const ChildTestResult child =
        RunTestInChild("MapFileCopy.ChildUnderAFileSizeLimit", {{kChildVariable, folder.Path().string()}});
    ASSERT_TRUE(child.started);
    EXPECT_FALSE(child.crashed) << "SIGXFSZ is ignored: the write fails instead";
    EXPECT_NE(child.output.find("FAILED 1\n"), std::string::npos) << child.output;
    EXPECT_NE(child.output.find("FIRST " + folder.File("hard/large.jpg") + ": File too large"), std::string::npos)
        << child.output;
    EXPECT_EQ(ReadFile(folder.File("hard/large.jpg")), "the copy that was there");
    EXPECT_FALSE(fs::exists(folder.File("hard/large.jpg") + kPartSuffix));
    EXPECT_EQ(ReadFile(folder.File("hard/small.jpg")), ReadFile(folder.File("small.jpg"))) << "the next file goes on";
}

} // namespace map_file_copy_test
