// Typing into the search dialog key by key over seeded national-style
// gazetteers: after every key the dialog says and lists exactly what a plain
// matcher, written here from the word rules, finds. Earlier results that the
// table reuses must never change an answer.
#include "foundation/WinAppX.h"
#include "geodata/tables/MemoryTable.h"
#include "support/PlainTableReader.h"
#include "support/SearchFixtures.h"
#include "support/TempFolder.h"
#include "tools/search/PlaceSearchDialog.h"
#include "tools/search/SearchTables.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QString>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace place_search_keystroke_test {

using namespace searchtest;

namespace {

// ---- The gazetteer read back with plain code ----

// A row of the gazetteer read with plain code, its texts also folded once
// (every letter in its folded case).
struct PlainRow : plaintable::PlainRow {
    // Each of the row's texts folded, in the same order as texts, so no text is folded again for
    // each key.
    std::vector<std::string> folded;
};

// ---- The word rules, plainly ----

// Words are matched with the case of every letter folded, macrons included.
std::string Folded(const std::string& text)
{
    // Qt's full case folding is used, so Ō and ō fold alike.
    return QString::fromStdString(text).toCaseFolded().toStdString();
}

// The list is ordered as a New Zealand reader orders its texts: their
// collation with every letter folded, case ignored; texts the collator takes
// as equal by their folded bytes, then by their own bytes.
int ListOrder(const std::string& a, const std::string& b)
{
    // Built on the first call: an English (New Zealand) collator set to ignore case.
    static const QCollator collator = [] {
        QCollator made(QLocale(QLocale::English, QLocale::NewZealand));
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    const std::string x = Folded(a);
    const std::string y = Folded(b);
    // A nonzero collator answer decides. On a tie, folded bytes and then raw bytes decide, so
    // distinct texts never compare equal; e.g. "Echo" and "echo" fold alike, and "Echo" comes
    // first since 'E' is below 'e'.
    if (const int order = collator.compare(QString::fromStdString(x), QString::fromStdString(y)))
        return order;
    return x != y ? x.compare(y) : a.compare(b);
}

// Both texts folded already.
bool StartsAWord(const std::string& text, const std::string& word)
{
    // Every occurrence is tried, not only the first: "hutt" in "lower hutt" is found at 6 after a
    // space and matches, while "utt" at 7 follows 'h' and does not.
    for (size_t p = text.find(word); p != std::string::npos; p = text.find(word, p + 1)) {
        if (p == 0 || std::strchr(" ,/:;", text[p - 1]) != nullptr)
            return true;
    }
    return false;
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t p = 0;
    while (p < text.size()) {
        // Any whitespace before a word is skipped, but only a space ends a word.
        while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p])))
            ++p;
        if (p == text.size())
            break;
        size_t blank = text.find(' ', p);
        if (blank == std::string::npos) {
            words.push_back(text.substr(p));
            break;
        }
        words.push_back(text.substr(p, blank - p));
        p = blank;
    }
    return words;
}

// Replaces each occurrence left to right without rescanning the replacement, e.g. "tom's" with
// "'s" to "s" gives "toms".
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    std::string out;
    size_t p = 0;
    for (size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, p)) {
        out += text.substr(p, hit - p) + to;
        p = hit + from.size();
    }
    return out + text.substr(p);
}

int Characters(const std::string& utf8)
{
    // Counts the bytes that are not UTF-8 continuation bytes, which gives the number of code
    // points: "ō" is two bytes and counts 1.
    return static_cast<int>(std::count_if(utf8.begin(), utf8.end(),
                                          [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

// Squared distance through a sphere of 6378135 m, positions in 180/2^31 degrees.
double SquaredChord(int32_t lat1, int32_t lon1, int32_t lat2, int32_t lon2)
{
    // k turns the stored unit into radians: n × 180/2^31 degrees × π/180 = n × π/2^31.
    const double k = M_PI / 2147483648.0;
    auto vector = [&](int32_t lat, int32_t lon, double out[3]) {
        out[0] = 6378135.0 * std::cos(lat * k) * std::cos(lon * k);
        out[1] = 6378135.0 * std::cos(lat * k) * std::sin(lon * k);
        out[2] = 6378135.0 * std::sin(lat * k);
    };
    double a[3], b[3];
    vector(lat1, lon1, a);
    vector(lat2, lon2, b);
    // Returning the square lets callers compare against radius squared without a square root.
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
}

struct Expected {
    std::string status;
    std::vector<int> rows;
};

Expected PlainSearch(const std::vector<PlainRow>& table, std::string typed, int proximity, const CGeoPoint& centre)
{
    // The apostrophe before s and the spaces around a slash are removed first, e.g. " / kar"
    // becomes "/kar".
    typed = ReplaceAll(typed, "'s", "s");
    typed = ReplaceAll(typed, "'S", "S");
    typed = ReplaceAll(typed, " /", "/");
    typed = ReplaceAll(typed, "/ ", "/");
    Expected expected;
    // One character or fewer is too little only for tables of 1000 rows or more, and only with no
    // proximity set.
    if (Characters(typed) <= 1 && table.size() >= 1000 && proximity == 0) {
        expected.status = "More text needed";
        return expected;
    }
    std::vector<std::string> words = Words(Folded(typed));
    double radius = proximity * 1000.0;
    for (size_t r = 0; r < table.size(); ++r) {
        const PlainRow& row = table[r];
        // A row matches when every typed word starts a word in at least one of its folded texts;
        // with no words, every row matches.
        bool all = std::all_of(words.begin(), words.end(), [&](const std::string& word) {
            return std::any_of(row.folded.begin(), row.folded.end(),
                               [&](const std::string& text) { return StartsAWord(text, word); });
        });
        // Rows are pushed in table order, so the expected list is ascending and is compared with
        // the dialog's rows after sorting them.
        if (all && (proximity == 0 ||
                    SquaredChord(row.north, row.east, centre.latitude, centre.longitude) <= radius * radius))
            expected.rows.push_back(static_cast<int>(r));
    }
    int found = static_cast<int>(expected.rows.size());
    // From 2500 matches on, the status gives the count with advice and no rows are listed.
    if (found >= 2500) {
        expected.status = "Found " + std::to_string(found) + " place(s) - enter more text or set proximity";
        expected.rows.clear();
    } else {
        expected.status = "Found " + std::to_string(found) + " place(s)";
    }
    return expected;
}

int PlainKilometres(const PlainRow& row, const CGeoPoint& centre)
{
    // The chord in kilometres, rounded half up: 1499 m gives 1 and 1500 m gives 2.
    return static_cast<int>(std::sqrt(SquaredChord(row.north, row.east, centre.latitude, centre.longitude)) / 1000.0 + 0.5);
}

// ---- Typing ----

std::string RandomText(std::mt19937& random, const std::vector<PlainRow>& table)
{
    std::uniform_int_distribution<int> pick(0, 99);
    const PlainRow& row = table[std::uniform_int_distribution<size_t>(0, table.size() - 1)(random)];
    // About 30% of picks use the row's second text when there is one, falling back to the first
    // when that is empty.
    std::string name = row.texts[row.texts.size() > 1 && pick(random) < 30 ? 1 : 0];
    if (name.empty())
        name = row.texts[0];
    // A start of the row's text, cut on a character boundary, in random case.
    size_t length = std::uniform_int_distribution<size_t>(1, std::min<size_t>(name.size(), 12))(random);
    while (length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        ++length;
    QString start = QString::fromStdString(name.substr(0, length));
    for (QChar& ch : start) {
        // Each character has a 20% chance of being uppercased.
        if (pick(random) < 20)
            ch = ch.toUpper();
    }
    std::string text = start.toStdString();
    // At most one change is added: 10% a trailing 's, 5% a leading slash, 10% an extra one-letter
    // word, 5% an ā, 3% a leading x.
    int roll = pick(random);
    if (roll < 10)
        text += "'s";
    else if (roll < 15)
        text = " / " + text;
    else if (roll < 25)
        text += " " + std::string(1, static_cast<char>('a' + pick(random) % 26));
    else if (roll < 30)
        text += "\xC4\x81"; // ā
    else if (roll < 33)
        text = "x" + text; // usually nothing
    return text;
}

class KeystrokeCheck {
public:
    // Keeps references to the dialog and the table, which must outlive the check; the centre is
    // copied.
    KeystrokeCheck(CPlaceSearchDialog& dialog, const std::vector<PlainRow>& table, const CGeoPoint& centre)
        : m_dialog(dialog), m_table(table), m_centre(centre)
    {
    }

    void Verify(const std::string& what)
    {
        // Queued work, such as a history pick's search, must run before the dialog's state is
        // read.
        QCoreApplication::processEvents();
        ++m_checks;
        std::string typed = m_dialog.GetSearchCombo()->currentText().toStdString();
        // A non-number gives 0 and a negative value is clamped to 0, so both count as no
        // proximity.
        int proximity = m_dialog.GetProximityEdit()->text().toInt();
        Expected expected = PlainSearch(m_table, typed, std::max(0, proximity), m_centre);
        SCOPED_TRACE(what + ": '" + typed + "' within " + std::to_string(proximity));
        ASSERT_EQ(m_dialog.GetStatusText()->text().toStdString(), expected.status);

        const std::vector<PlaceSearchItem>& items = m_dialog.GetSearch().GetItems();
        QAbstractItemModel* model = m_dialog.GetResultList()->model();
        // Only the set of rows is compared here; their order is checked below.
        ASSERT_EQ(model->rowCount(), static_cast<int>(expected.rows.size()));
        std::vector<int> listed;
        for (const PlaceSearchItem& item : items)
            listed.push_back(item.row);
        std::sort(listed.begin(), listed.end());
        ASSERT_EQ(listed, expected.rows);
        if (items.empty())
            return;

        // In order of the first column's text, then the distance; the first row chosen.
        auto rowAt = [&](int position) -> const PlainRow& {
            return m_table[static_cast<size_t>(items[static_cast<size_t>(position)].row)];
        };
        // Neighbours must follow ListOrder on their first texts, and rows with equal texts must
        // not decrease in rounded distance.
        for (int i = 1; i < static_cast<int>(items.size()); ++i) {
            const int order = ListOrder(rowAt(i - 1).texts[0], rowAt(i).texts[0]);
            ASSERT_TRUE(order < 0 || (order == 0 && PlainKilometres(rowAt(i - 1), m_centre) <=
                                                        PlainKilometres(rowAt(i), m_centre)))
                << "position " << i << ": " << rowAt(i - 1).texts[0] << " / " << rowAt(i).texts[0];
        }
        // Distance is the last column; the first row's text and kilometres must equal the plain
        // ones, and that row must be chosen.
        int distColumn = model->columnCount() - 1;
        ASSERT_EQ(model->data(model->index(0, 0)).toString().toStdString(), rowAt(0).texts[0]);
        ASSERT_EQ(model->data(model->index(0, distColumn)).toInt(), PlainKilometres(rowAt(0), m_centre));
        ASSERT_EQ(m_dialog.GetResultList()->selectionModel()->selectedRows().front().row(), 0);
        ASSERT_TRUE(m_dialog.GetSearch().IsSelectionValid());
    }

    int Checks() const { return m_checks; }

private:
    CPlaceSearchDialog& m_dialog;
    const std::vector<PlainRow>& m_table;
    CGeoPoint m_centre;
    int m_checks = 0;
};

void TypeCharacter(QLineEdit* edit, const QString& character)
{
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, character, Qt::NoModifier);
}

void TypeTexts(CPlaceSearchDialog& dialog, const std::vector<PlainRow>& table, const CGeoPoint& centre, int texts,
               unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pick(0, 99);
    KeystrokeCheck check(dialog, table, centre);
    QComboBox* combo = dialog.GetSearchCombo();
    QLineEdit* edit = combo->lineEdit();
    // An ASSERT inside Verify only leaves Verify, so the loop checks for a fatal failure and stops
    // typing after the first wrong answer.
    for (int t = 0; t < texts && !::testing::Test::HasFatalFailure(); ++t) {
        // A fresh start now and then; otherwise the next text is typed after
        // erasing part of the last, so earlier results stay in the table.
        if (pick(random) < 65) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            check.Verify("cleared");
        } else {
            int keys = std::uniform_int_distribution<int>(0, 4)(random);
            for (int k = 0; k < keys; ++k) {
                QTest::keyClick(edit, Qt::Key_Backspace);
                check.Verify("backspace");
            }
        }
        int roll = pick(random);
        // 15% of texts set proximity to 10 km, typed key by key; otherwise 25% clear it when it is
        // set.
        if (roll < 15) {
            dialog.GetProximityEdit()->selectAll();
            QTest::keyClick(dialog.GetProximityEdit(), Qt::Key_Delete);
            for (QChar ch : QString("10"))
                TypeCharacter(dialog.GetProximityEdit(), ch);
            check.Verify("proximity");
        } else if (roll < 40 && !dialog.GetProximityEdit()->text().isEmpty()) {
            dialog.GetProximityEdit()->clear();
            check.Verify("no proximity");
        }
        QString text = QString::fromStdString(RandomText(random, table));
        int action = pick(random);
        // 15% paste the whole text at once, 15% pick a random history entry when there is one, and
        // the rest type it key by key with a check after every key.
        if (action < 15) {
            QApplication::clipboard()->setText(text);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            check.Verify("paste");
        } else if (action < 30 && combo->count() > 0) {
            int item = std::uniform_int_distribution<int>(0, combo->count() - 1)(random);
            combo->setCurrentIndex(item);
            emit combo->activated(item);
            check.Verify("history pick");
        } else {
            for (QChar ch : text) {
                TypeCharacter(edit, ch);
                check.Verify("key");
            }
        }
        // Done only for texts over two characters: the backspace removes the character left of the
        // middle, and the random text's first character (or a, when that text is empty) is typed
        // in its place.
        if (pick(random) < 20 && edit->text().size() > 2) {
            // An edit in the middle: a character taken out and put back.
            edit->setCursorPosition(edit->text().size() / 2);
            QTest::keyClick(edit, Qt::Key_Backspace);
            check.Verify("middle delete");
            QChar removed = text.isEmpty() ? QChar('a') : text.at(0);
            TypeCharacter(edit, removed);
            check.Verify("middle insert");
            // Moves the cursor back to the end without selecting, so the next keys append.
            edit->end(false);
        }
        if (pick(random) < 30) {
            CDialogF::PushComboText(combo);
            check.Verify("history kept");
        }
    }
    // More than three checks per text on average shows that the typing did not stop early.
    EXPECT_GT(check.Checks(), texts * 3);
}

class PlaceSearchKeystrokes : public ::testing::Test {
protected:
    // Runs once per suite: a script builds 20000 places and 20000 roads with seed 33 in a shared
    // temporary folder. It is given two minutes, and a nonzero exit reports the script's error
    // output.
    static void SetUpTestSuite()
    {
        s_folder = new TempFolder;
        QProcess script;
        script.start("python3", {QString(TARNWICK_SOURCE_DIR) + "/scripts/make_gazetteer.py",
                                 QString::fromStdString(s_folder->Path().string()), "--places", "20000", "--roads",
                                 "20000", "--seed", "33"});
        ASSERT_TRUE(script.waitForFinished(120000));
        ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    void Run(const char* tableName, const char* section, unsigned seed)
    {
        CMemoryTable table(tableName);
        // The dialog's table and the plain rows come from the same file, and equal row counts let
        // one index name the same row in both.
        ASSERT_TRUE(tarnwick::EnsureSearchTableLoaded(table, s_folder->Path().string()));
        std::vector<PlainRow> plain;
        for (plaintable::PlainRow& read : plaintable::ReadPlain(s_folder->File(std::string(tableName) + ".dat"))) {
            PlainRow& row = plain.emplace_back();
            // The read row fills the base part, and each of its texts is folded once.
            static_cast<plaintable::PlainRow&>(row) = std::move(read);
            for (const std::string& text : row.texts)
                row.folded.push_back(Folded(text));
        }
        ASSERT_EQ(static_cast<int>(plain.size()), table.GetRowCount());
        FakeSearchMap map;
        CPlaceSearchDialog dialog(CPlaceSearchDialog::kPlaceTemplate);
        dialog.SetSection(section);
        dialog.SetTable(&table);
        dialog.SetView(&map);
        dialog.show();
        TypeTexts(dialog, plain, map.centre, 100, seed);
        // More than one registered result shows the table kept earlier answers for later keys to
        // reuse.
        EXPECT_GT(table.GetRegisteredCount(), 1) << "earlier results were kept for reuse";
    }

    CWinAppX m_app;
    static TempFolder* s_folder;
};

TempFolder* PlaceSearchKeystrokes::s_folder = nullptr;

} // namespace

TEST_F(PlaceSearchKeystrokes, PlacesAnswerAsThePlainMatcher)
{
    // Each table gets its own seed, so the two runs type different sequences.
    Run("Places", "KeystrokePlaces", 1);
}

TEST_F(PlaceSearchKeystrokes, RoadsAnswerAsThePlainMatcher)
{
    Run("Roads", "KeystrokeRoads", 2);
}

} // namespace place_search_keystroke_test
