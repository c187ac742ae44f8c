// The index of a table column by folded text: rows in table order, kept in
// step as the table adds, changes, deletes and reloads rows.
#include "geodata/tables/TextColumnIndex.h"

#include "foundation/ByteStream.h"
#include "support/TableFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace text_column_index_test {

namespace {

// Writes a table image with Id and Name columns, the ids counting from 1 in the order of the
// names, and loads it. A later Load replaces every earlier row, which the reload step of the
// second test relies on.
void Load(CMemoryTable& table, const std::vector<std::string>& names)
{
    TableFileWriter file({{3, "Id"}, {1, "Name"}});
    int id = 1;
    for (const std::string& name : names)
        file.Int(id++).Text(name);
    CByteStream image;
    image.Write(file.Bytes().data(), static_cast<int32_t>(file.Bytes().size()));
    // Writing leaves the position at the end, so the stream is rewound before the table reads it.
    image.SetPosition(0);
    ASSERT_TRUE(table.Load(&image, nullptr));
}

// One row in the layout AddRow and SetRow read: a 32-bit id, then the name ending in NUL, rewound
// to its start.
CByteStream RowImage(int id, const std::string& name)
{
    CByteStream row;
    row.WriteInt32(id);
    row.WriteCString(name);
    row.SetPosition(0);
    return row;
}

using Rows = std::vector<int>;

TEST(TextColumnIndex, FindsRowsInTableOrderIgnoringTheCaseOfEveryLetter)
{
    CMemoryTable table("User features");
    Load(table, {"Kime", "other", "KIME", "kime ", "Māori", "kime", "MĀORI"});
    tarnwick::TextColumnIndex index(table, "Name");
    // Row 3 holds "kime " with a trailing space and is not matched, so folding changes letter case
    // only.
    EXPECT_EQ(index.Find("kIMe"), (Rows{0, 2, 5}));
    EXPECT_EQ(index.Find("mĀori"), (Rows{4, 6})); // macrons too, as the table's equality search folds them
    // Without the macron there is no match: letters are folded, not stripped of their marks.
    EXPECT_EQ(index.Find("Maori"), Rows{});
    EXPECT_EQ(index.Find(""), Rows{});
    tarnwick::TextColumnIndex missing(table, "Short name");
    EXPECT_EQ(missing.Find("Kime"), Rows{});
}

TEST(TextColumnIndex, FollowsAddedChangedDeletedAndReloadedRows)
{
    CMemoryTable table("User features");
    Load(table, {"A", "B", "a"});
    tarnwick::TextColumnIndex index(table, "Name");
    EXPECT_EQ(index.Find("a"), (Rows{0, 2}));

    CByteStream added = RowImage(4, "b");
    ASSERT_TRUE(table.AddRow(&added));
    EXPECT_EQ(index.Find("B"), (Rows{1, 3}));

    CByteStream changed = RowImage(1, "b");
    ASSERT_TRUE(table.SetRow(0, &changed));
    EXPECT_EQ(index.Find("a"), Rows{2});
    EXPECT_EQ(index.Find("b"), (Rows{0, 1, 3}));

    // Later rows move up one, so the b at 3 becomes row 2 and the a at 2 becomes row 1.
    table.DeleteRow(1);
    EXPECT_EQ(index.Find("b"), (Rows{0, 2}));
    EXPECT_EQ(index.Find("a"), Rows{1});

    Load(table, {"x", "A"});
    EXPECT_EQ(index.Find("a"), Rows{1});
    table.ClearRows();
    EXPECT_EQ(index.Find("a"), Rows{});
}

} // namespace

} // namespace text_column_index_test
