// The list of sample files: a later run remakes the data when a file is
// missing or changed, or when the tool or its inputs changed.
#include "Manifest.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using tarnwick::sample::Manifest;

TEST(Manifest, TellsWhetherTheDataIsWholeAndMadeTheSameWay)
{
    TempFolder temp;
    Manifest manifest(temp.Path());
    manifest.Write("Series.dat", "series");
    manifest.Write("Sample/250m/000000/000400.jpg", "segment");
    EXPECT_EQ(manifest.Count(), 2u);
    EXPECT_EQ(manifest.TotalBytes(), 13u);
    std::string reason;
    EXPECT_FALSE(Manifest::Verify(temp.Path(), "abc", &reason)); // not saved yet
    manifest.Save("abc");
    EXPECT_TRUE(Manifest::Verify(temp.Path(), "abc", &reason)) << reason;

    EXPECT_FALSE(Manifest::Verify(temp.Path(), "abd", &reason));
    EXPECT_EQ(reason, "the tool or its inputs changed");

    temp.Write("Sample/250m/000000/000400.jpg", "segmenT!");
    EXPECT_FALSE(Manifest::Verify(temp.Path(), "abc", &reason));
    EXPECT_NE(reason.find("Sample/250m/000000/000400.jpg"), std::string::npos);

    temp.Write("Sample/250m/000000/000400.jpg", "segment");
    std::filesystem::remove(temp.Path() / "Series.dat");
    EXPECT_FALSE(Manifest::Verify(temp.Path(), "abc", &reason));
    EXPECT_NE(reason.find("Series.dat"), std::string::npos);
}

TEST(Manifest, RecordsOnlyFilesThatExist)
{
    TempFolder temp;
    Manifest manifest(temp.Path());
    EXPECT_THROW(manifest.Record(temp.Path() / "absent"), std::runtime_error);
    Manifest empty(temp.Path());
    empty.Save("abc");
    std::string reason;
    EXPECT_FALSE(Manifest::Verify(temp.Path(), "abc", &reason));
}

} // namespace
