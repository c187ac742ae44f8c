// The list of sample files: a later run remakes the data when a file is
// missing or changed, or when the tool or its inputs changed.
#include "Manifest.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace manifest_test {

namespace {

using tarnwick::sample::Manifest;

TEST(Manifest, TellsWhetherTheDataIsWholeAndMadeTheSameWay)
{
    TempFolder temp;
    Manifest manifest(temp.Path());
    manifest.Write("Series.dat", "series");
    manifest.Write("Sample/250m/000000/000400.jpg", "segment");
    EXPECT_EQ(manifest.Count(), 2u);
    // The expected 13 bytes is the sum of the two contents: "series" is 6 bytes and "segment" is
    // 7.
    EXPECT_EQ(manifest.TotalBytes(), 13u);
    std::string reason;
    // Verify is static and reads only what is on disk in the folder, so before Save there is no
    // list to compare against and it fails.
    EXPECT_FALSE(Manifest::Verify(temp.Path(), "abc", &reason)); // not saved yet
    manifest.Save("abc");
    EXPECT_TRUE(Manifest::Verify(temp.Path(), "abc", &reason)) << reason;

    // Verify is handed the key that was given to Save, and a different key fails even when every
    // listed file is unchanged.
    EXPECT_FALSE(Manifest::Verify(temp.Path(), "abd", &reason));
    EXPECT_EQ(reason, "the tool or its inputs changed");

    // "segmenT!" differs from the listed content both in one byte and in length (8 against 7), and
    // the reason must name the changed file.
    temp.Write("Sample/250m/000000/000400.jpg", "segmenT!");
    EXPECT_FALSE(Manifest::Verify(temp.Path(), "abc", &reason));
    EXPECT_NE(reason.find("Sample/250m/000000/000400.jpg"), std::string::npos);

    // Putting the content back first leaves the removed Series.dat as the only difference, so the
    // reason must name that file.
    temp.Write("Sample/250m/000000/000400.jpg", "segment");
    std::filesystem::remove(temp.Path() / "Series.dat");
    EXPECT_FALSE(Manifest::Verify(temp.Path(), "abc", &reason));
    EXPECT_NE(reason.find("Series.dat"), std::string::npos);
}

TEST(Manifest, RemovesWhatItListedAndNothingElse)
{
    TempFolder temp;
    const std::filesystem::path data = temp.Path() / "data";
    Manifest manifest(data);
    manifest.Write("Series.dat", "series");
    manifest.Write("Sample/250m/000000/000400.jpg", "segment");
    manifest.Write("Sample/100m/000000/000400.jpg", "segment");
    manifest.Save("abc");
    // mine.txt sits among folders the manifest empties, and it must survive because it was never
    // listed.
    temp.Write("data/Sample/100m/mine.txt", "a user's own file");
    temp.Write("outside.txt", "not the data's");
    // A damaged list that points outside the data folder.
    std::ofstream(data / Manifest::kFileName, std::ios::app) << "14 ../outside.txt\n";

    // The entry appended to the list leads out of the data folder through "..", and outside.txt
    // must still exist after the call.
    Manifest::RemoveListed(data);
    EXPECT_FALSE(std::filesystem::exists(data / "Series.dat"));
    // Sample/250m held only listed files, so the whole folder goes, while Sample/100m keeps
    // mine.txt and loses only its emptied 000000 folder.
    EXPECT_FALSE(std::filesystem::exists(data / "Sample/250m")); // emptied folders go
    EXPECT_FALSE(std::filesystem::exists(data / "Sample/100m/000000"));
    EXPECT_TRUE(std::filesystem::exists(data / "Sample/100m/mine.txt"));
    EXPECT_TRUE(std::filesystem::exists(temp.Path() / "outside.txt"));
    // The list file itself is removed along with the files it named.
    EXPECT_FALSE(std::filesystem::exists(data / Manifest::kFileName));
}

TEST(Manifest, RecordsOnlyFilesThatExist)
{
    TempFolder temp;
    Manifest manifest(temp.Path());
    // Record checks the disk and throws std::runtime_error for a path that is not there.
    EXPECT_THROW(manifest.Record(temp.Path() / "absent"), std::runtime_error);
    Manifest empty(temp.Path());
    empty.Save("abc");
    std::string reason;
    // An empty manifest saved with the matching key still fails Verify, so a list of no files
    // never counts as whole data.
    EXPECT_FALSE(Manifest::Verify(temp.Path(), "abc", &reason));
}

} // namespace

} // namespace manifest_test
