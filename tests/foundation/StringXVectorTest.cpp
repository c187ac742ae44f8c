/*
 * Tests CStringXVector's splitting of comma and tab separated lines, its join that quotes only
 * where needed, and its bounds-checked list operations, then CNameCodeVector's indexed pairs. Each
 * test builds a vector, runs one operation and compares the result field by field.
 */
#include "foundation/NameCodeVector.h"
#include "foundation/StringXVector.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace stringx_vector_test {

namespace {

// One input line and the fields the splitter must produce from it, in order.
struct SplitCase {
    const char* line;
    std::vector<std::string> fields;
};

TEST(StringXVector, SplitCsv)
{
    // The cases set out the quoting rules. A trailing comma adds no empty field, but an empty
    // field between commas stays. A quoted field may hold commas and doubled quotes, and text
    // after its closing quote is dropped, so "d""e"x gives d"e. An unclosed quote runs to the end
    // of the line, spaces are kept, and a quote inside an unquoted field is literal.
    const SplitCase cases[] = {
        {"", {}},
        {"a,", {"a"}},
        {"a,,b", {"a", "", "b"}},
        {"a,\"b,c\",\"d\"\"e\"x,f", {"a", "b,c", "d\"e", "f"}},
        {"a,\"never closed,b", {"a", "never closed,b"}},
        {" a , b ", {" a ", " b "}},
        {"x\"y,z", {"x\"y", "z"}},
    };
    for (const auto& c : cases) {
        CStringXVector fields;
        fields.SplitCsv(c.line);
        // ASSERT rather than EXPECT, so the element loop never indexes past the shorter vector.
        ASSERT_EQ(fields.size(), c.fields.size()) << c.line;
        for (size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(fields[i], c.fields[i]) << c.line;
    }
}

TEST(StringXVector, SplitTabbedUsesTabs)
{
    CStringXVector fields;
    // The quoting is the same as for CSV, but tab is the separator, so the comma stays inside the
    // first field and the quoted tab stays inside the second.
    fields.SplitTabbed("a,b\t\"c\td\"\te");
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0], "a,b");
    EXPECT_EQ(fields[1], "c\td");
    EXPECT_EQ(fields[2], "e");
}

TEST(StringXVector, JoinQuotesOnlyWhereNeeded)
{
    CStringXVector fields;
    fields.Add("a");
    fields.Add("b,c");
    fields.Add("\"q");
    fields.Add("mid\"dle");
    fields.Add("");
    fields.Add("z");
    // Only fields that hold a comma or start with a quote are wrapped, with their quotes doubled.
    // A quote in the middle of a field goes out as it is, and an empty vector joins to empty text.
    EXPECT_EQ(fields.Join(), "a,\"b,c\",\"\"\"q\",mid\"dle,,z");
    EXPECT_EQ(CStringXVector().Join(), "");

    // Splitting the joined line must give the quoted fields back unchanged.
    CStringXVector back;
    back.SplitCsv(fields.Join());
    EXPECT_EQ(back[1], "b,c");
    EXPECT_EQ(back[2], "\"q");
}

TEST(StringXVector, FindAddAndBounds)
{
    CStringXVector list;
    list.Add("Alpha");
    list.Add("beta");
    // Find ignores case and returns -1 when no element matches.
    EXPECT_EQ(list.Find("ALPHA"), 0);
    EXPECT_EQ(list.Find("Beta"), 1);
    EXPECT_EQ(list.Find("gamma"), -1);
    for (int i = 0; i < 20; ++i)
        list.Add(list[0]); // an element of the same vector, across reallocations
    EXPECT_EQ(list.GetCount(), 22);
    EXPECT_EQ(list[21], "Alpha");
    // The list is Alpha, beta and twenty copies of Alpha, so inserting at 1 and removing at 0
    // leaves x first and the count at 22.
    list.InsertAt(1, "x");
    list.RemoveAt(0);
    EXPECT_EQ(list.GetAt(0), "x");
    EXPECT_THROW(list.GetAt(100), std::out_of_range);
    // A negative index and an index past the count are both rejected, for insert and for remove.
    for (int bad : {-1, 100}) {
        EXPECT_THROW(list.InsertAt(bad, "y"), std::out_of_range) << bad;
        EXPECT_THROW(list.RemoveAt(bad), std::out_of_range) << bad;
    }
    EXPECT_THROW(list.RemoveAt(list.GetCount()), std::out_of_range);
    // Inserting at the count is allowed and appends, taking the count from 22 to 23.
    list.InsertAt(list.GetCount(), "end");
    EXPECT_EQ(list.GetAt(list.GetCount() - 1), "end");
    EXPECT_EQ(list.GetCount(), 23);

    // The pairs are indexed like the string list, and each element exposes its code directly.
    CNameCodeVector codes;
    codes.Add("Id", 1);
    codes.Add("Name", 3);
    EXPECT_EQ(codes.GetCount(), 2);
    EXPECT_EQ(codes.GetNameAt(1), "Name");
    EXPECT_EQ(codes[1].code, 3);
    EXPECT_THROW(codes.GetNameAt(2), std::out_of_range);
}

} // namespace

} // namespace stringx_vector_test
