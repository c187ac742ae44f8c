#include "foundation/Collation.h"

#include "foundation/CaseFold.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace collation_test {

namespace {

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// Lists as a New Zealand reader orders them: a letter with a macron beside its
// plain letter, case ignored. The first six are the order that glibc's
// collation table (ISO 14651) gives, `printf '%s\n' ... | LC_ALL=de_DE.UTF-8
// sort`; the bytes put every macron after Z. In the last, worked by hand, a
// blank is a character before digits and letters, as in ICU's table (glibc's
// passes over blanks at first and puts "10 Main Road" first).
TEST(Collation, NamesWithMacronsStandBesideTheirPlainLetters)
{
    const std::vector<std::vector<std::string_view>> lists = {
        {"Echo", "Ēketahuna", "enzo", "Oscar", "ōtaki", "Ōtaki Pā", "Zulu"},
        {"Ātiamuri", "Awa"},                        // ā is a: t before w
        {"Māngere", "Manurewa", "Massey"},           // g before u, n before s
        {"Opotiki", "Ōpōtiki", "Oscar"},             // the plain letter first when all else is equal
        {"Otaki", "ōtaki", "Ōtaki Pā", "Ōtakiwai"},
        {"Taupo", "Taupō", "Tauranga"},
        {"", "1 Main Road", "10 Main Road", "2 Main Road", "a"},
    };
    for (const std::vector<std::string_view>& list : lists) {
        SCOPED_TRACE(std::string(list.front()) + " ... " + std::string(list.back()));
        for (size_t i = 0; i < list.size(); ++i)
            for (size_t j = 0; j < list.size(); ++j) {
                const int expected = i < j ? -1 : i > j ? 1 : 0;
                EXPECT_EQ(Sign(tarnwick::CollateNoCase(list[i], list[j])), expected) << list[i] << " / " << list[j];
                EXPECT_EQ(Sign(tarnwick::CollateDistinct(list[i], list[j])), expected) << list[i] << " / " << list[j];
            }
        std::vector<std::string_view> shuffled(list.rbegin(), list.rend());
        std::vector<int32_t> expected(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            expected[list.size() - 1 - i] = static_cast<int32_t>(i);
        EXPECT_EQ(tarnwick::CollationRanks(shuffled), expected);
    }
}

// Equality without regard to case is the folded bytes', as before: collation
// does not widen it. CollateNoCase is 0 for exactly those pairs; the order of
// lists then tells them apart by their bytes, upper case first.
TEST(Collation, TextsEqualWithoutCaseAreTheFoldedEqualOnesAndListInOneOrder)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"Ōtaki", "ŌTAKI", true},
        {"Ōtaki Pā", "ōtaki pā", true},
        {"ΣΟΦΊΑ", "σοφία", true},
        {"Ōtaki", "Otaki", false},          // a macron is not a case
        {"Ōtaki", "O\xCC\x84taki", false},  // nor is the same letter written with a combining macron
        {"\u212A", "k", false},             // the Kelvin sign folds to nothing of its length
        {"Otaki", "O taki", false},
        {"bad \x80", "BAD \x80", true},     // a byte that begins no character stays itself
        {"bad \x80", "bad \x81", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        ASSERT_EQ(tarnwick::EqualsNoCase(c.a, c.b), c.equal);
        EXPECT_EQ(tarnwick::CollateNoCase(c.a, c.b) == 0, c.equal);
        EXPECT_EQ(tarnwick::CollateNoCase(c.a, c.b), -tarnwick::CollateNoCase(c.b, c.a));
        const int distinct = tarnwick::CollateDistinct(c.a, c.b);
        EXPECT_NE(distinct, 0);
        EXPECT_EQ(distinct, -tarnwick::CollateDistinct(c.b, c.a));
        if (c.equal) {
            EXPECT_EQ(distinct, Sign(std::string_view(c.a).compare(c.b)));
        }
    }
    EXPECT_EQ(tarnwick::CollationRanks({"Otaki", "otaki", "OTAKI", "Otaki"}), (std::vector<int32_t>{1, 2, 0, 1}));
}

// Texts of blanks, digits and ASCII letters are put in order without the
// collator; that order must be the collator's own. Checked against a
// collator made here, on random texts and on texts of every such character.
TEST(Collation, PlainTextsOrderAsTheCollatorOrdersThem)
{
    QCollator collator(QLocale(QLocale::English, QLocale::NewZealand));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const std::string alphabet = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::vector<std::string> texts;
    for (char a : alphabet)
        for (char b : {' ', '0', '9', 'a', 'Z'})
            texts.push_back(std::string(1, a) + b);
    std::mt19937 random(91);
    std::uniform_int_distribution<size_t> letter(0, alphabet.size() - 1);
    std::uniform_int_distribution<size_t> length(0, 6);
    for (int i = 0; i < 400; ++i) {
        std::string text(length(random), ' ');
        for (char& ch : text)
            ch = alphabet[letter(random)];
        texts.push_back(text);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& a = texts[i];
        const std::string& b = texts[(i * 7 + 1) % texts.size()];
        const int expected = Sign(collator.compare(QString::fromStdString(tarnwick::FoldUtf8(a)),
                                                   QString::fromStdString(tarnwick::FoldUtf8(b))));
        if (expected != 0)
            EXPECT_EQ(tarnwick::CollateNoCase(a, b), expected) << "'" << a << "' / '" << b << "'";
        else
            EXPECT_TRUE(tarnwick::EqualsNoCase(a, b)) << "'" << a << "' / '" << b << "'";
    }
}

// A sort by ranks and a sort by comparisons give one order, whether every
// text is plain, some are, or a text comes more than once.
TEST(Collation, RanksOrderAsTheComparisonDoes)
{
    const std::vector<std::vector<std::string_view>> lists = {
        {"b", "A", "a", "B", "ab", "a b", "", "10", "9", "a"},
        {"b", "A", "Ā", "a", "ā", "ab", "a-b", "a b", "", "O'Neil", "Oneroa", "ōtaki", "Ōtaki", "Z", "\x80", "a"},
    };
    for (const std::vector<std::string_view>& texts : lists) {
        const std::vector<int32_t> ranks = tarnwick::CollationRanks(texts);
        ASSERT_EQ(ranks.size(), texts.size());
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = 0; j < texts.size(); ++j)
                EXPECT_EQ(Sign(ranks[i] - ranks[j]), tarnwick::CollateDistinct(texts[i], texts[j]))
                    << "'" << texts[i] << "' / '" << texts[j] << "'";
    }
    EXPECT_TRUE(tarnwick::CollationRanks({}).empty());
}

} // namespace

} // namespace collation_test
