// Collation of texts for lists, through QCollator.
#include "foundation/Collation.h"

#include "foundation/CaseFold.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringDecoder>
#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick {

namespace {

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// One per thread: a collator is costly to make, and one may not be used by
// two threads at once. The texts it is given are folded already; ignoring
// case as well leaves only letters and marks to tell them apart.
const QCollator& Collator()
{
    thread_local const QCollator collator = [] {
        QCollator made(QLocale(QLocale::English, QLocale::NewZealand));
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator;
}

// Blanks, digits and lower-case ASCII letters collate in the order of their
// bytes (blank, then the digits, then the letters, none ignored or joined to
// another), so two folded texts made of nothing else need no collator.
bool IsPlain(std::string_view folded)
{
    return std::all_of(folded.begin(), folded.end(),
                       [](char ch) { return ch == ' ' || (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z'); });
}

// The UTF-16 of a UTF-8 text written at out (at most one unit per byte), a
// byte that begins no character as U+FFFD; returns the end.
QChar* DecodeInto(QChar* out, std::string_view text)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.appendToBuffer(out, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

int CollateFolded(std::string_view a, std::string_view b)
{
    if (!IsPlain(a) || !IsPlain(b)) {
        QVarLengthArray<QChar, 128> x(static_cast<qsizetype>(a.size()));
        QVarLengthArray<QChar, 128> y(static_cast<qsizetype>(b.size()));
        const QStringView first(x.data(), DecodeInto(x.data(), a));
        const QStringView second(y.data(), DecodeInto(y.data(), b));
        const int order = Collator().compare(first, second);
        if (order != 0)
            return Sign(order);
    }
    // string_view compares its bytes unsigned.
    return Sign(a.compare(b));
}

// Texts end to end in one buffer: a list of many texts is held without an
// allocation for each.
class PackedTexts {
public:
    std::string_view operator[](size_t i) const
    {
        return std::string_view(m_bytes).substr(m_starts[i], m_starts[i + 1] - m_starts[i]);
    }
    size_t size() const { return m_starts.size() - 1; }

    static PackedTexts Folded(const std::vector<std::string_view>& texts)
    {
        PackedTexts packed;
        size_t total = 0;
        for (std::string_view text : texts)
            total += text.size();
        packed.m_bytes.resize(total);
        packed.m_starts.reserve(texts.size() + 1);
        size_t at = 0;
        for (std::string_view text : texts) {
            packed.m_starts.push_back(at);
            for (size_t i = 0; i < text.size();)
                i += FoldUtf8Character(text.data() + i, text.size() - i, packed.m_bytes.data() + at + i);
            at += text.size();
        }
        packed.m_starts.push_back(at);
        return packed;
    }

private:
    PackedTexts() = default;

    std::string m_bytes;
    std::vector<size_t> m_starts; // and the end of the last
};

// The collation key of each text: a key compares as the collator compares
// its text, and is taken once per text rather than once per comparison.
std::vector<QCollatorSortKey> SortKeys(const PackedTexts& texts)
{
    size_t total = 0;
    for (size_t i = 0; i < texts.size(); ++i)
        total += texts[i].size();
    std::vector<QChar> utf16(total);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    QChar* at = utf16.data();
    for (size_t i = 0; i < texts.size(); ++i) {
        QChar* end = DecodeInto(at, texts[i]);
        keys.push_back(Collator().sortKey(QString::fromRawData(at, end - at)));
        at = end;
    }
    return keys;
}

// The texts, each once; ranks gets the index of each text among them. A
// list repeats its types and groups many times. Equal texts are found by
// their hashes, without an allocation or a comparison of bytes per text.
std::vector<std::string_view> DistinctTexts(const std::vector<std::string_view>& texts, std::vector<int32_t>& ranks)
{
    std::vector<std::pair<size_t, int32_t>> hashed(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        hashed[i] = {std::hash<std::string_view>()(texts[i]), static_cast<int32_t>(i)};
    std::sort(hashed.begin(), hashed.end());
    std::vector<std::string_view> distinct;
    ranks.resize(texts.size());
    size_t sameHash = 0; // the first distinct text of the current hash
    for (size_t i = 0; i < hashed.size(); ++i) {
        if (i == 0 || hashed[i].first != hashed[i - 1].first)
            sameHash = distinct.size();
        const std::string_view text = texts[static_cast<size_t>(hashed[i].second)];
        size_t found = sameHash;
        while (found < distinct.size() && distinct[found] != text)
            ++found;
        if (found == distinct.size())
            distinct.push_back(text);
        ranks[static_cast<size_t>(hashed[i].second)] = static_cast<int32_t>(found);
    }
    return distinct;
}

// The place of each of the distinct texts in CollateDistinct order.
std::vector<int32_t> CollatedPlaces(const std::vector<std::string_view>& distinct)
{
    const PackedTexts folded = PackedTexts::Folded(distinct);
    bool allPlain = true;
    for (size_t i = 0; i < folded.size() && allPlain; ++i)
        allPlain = IsPlain(folded[i]);
    const std::vector<QCollatorSortKey> keys = allPlain ? std::vector<QCollatorSortKey>() : SortKeys(folded);
    std::vector<int32_t> order(distinct.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const size_t x = static_cast<size_t>(a);
        const size_t y = static_cast<size_t>(b);
        if (!allPlain) {
            const int collated = keys[x].compare(keys[y]);
            if (collated != 0)
                return collated < 0;
        }
        const int byFolded = folded[x].compare(folded[y]);
        return byFolded != 0 ? byFolded < 0 : distinct[x] < distinct[y];
    });
    std::vector<int32_t> places(distinct.size());
    for (size_t place = 0; place < order.size(); ++place)
        places[static_cast<size_t>(order[place])] = static_cast<int32_t>(place);
    return places;
}

} // namespace

int CollateNoCase(std::string_view a, std::string_view b)
{
    return CollateFolded(FoldUtf8(a), FoldUtf8(b));
}

int CollateDistinct(std::string_view a, std::string_view b)
{
    const int order = CollateNoCase(a, b);
    return order != 0 ? order : Sign(a.compare(b));
}

std::vector<int32_t> CollationRanks(const std::vector<std::string_view>& texts)
{
    std::vector<int32_t> ranks;
    const std::vector<int32_t> places = CollatedPlaces(DistinctTexts(texts, ranks));
    for (int32_t& rank : ranks)
        rank = places[static_cast<size_t>(rank)];
    return ranks;
}

} // namespace tarnwick
