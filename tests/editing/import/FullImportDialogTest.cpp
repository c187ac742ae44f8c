// The import selection under the offscreen platform, on a host that stands in
// for the map view: stored features in memory, the same matcher rules and a
// store that can be told to refuse a write. The map view's own store is
// checked with a real database in the view's import tests.
#include "editing/FullImportDialog.h"

#include "FeatureTableFixture.h"
#include "editing/ImportHost.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ListCtrlX.h"
#include "foundation/QuillonOptions.h"
#include "foundation/WinAppX.h"
#include "geodata/features/UserFeature.h"
#include "platform/SettingsStore.h"
#include "support/HeadingClick.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace full_import_dialog_test {

using tarnwick::MessageAnswer;

namespace {

// The grid kind used for every projected position here. SetFromGrid and SetGridKind take it, and
// the host reports it as the map's grid.
constexpr int kNztm = 2;

// NZTM ground position near Wellington, metres east and north of a base.
CGeoPoint At(int eastOffset, int northOffset)
{
    CGeoPoint point;
    // EXPECT rather than ASSERT, so a failed conversion marks the test failed but still returns a
    // point. For example, At(30, 0) is 30 m east of the base.
    EXPECT_TRUE(point.SetFromGrid(1748000 + eastOffset, 5428000 + northOffset, 0, 0.0, kNztm));
    return point;
}

CUserFeature* NewFeature(int type, const std::string& name, const CGeoPoint& root)
{
    auto* feature = new CUserFeature;
    feature->SetType(type);
    feature->SetName(name);
    // The short name is the first six characters of the name: "Kime Hut" gets "Kime H".
    feature->SetShortName(name.substr(0, 6));
    feature->SetRoot(root);
    return feature;
}

// Byte images let a test check that a taken-back press restored a stored feature exactly.
std::string RecordOf(const CUserFeature& feature)
{
    CByteStream stream;
    feature.Write(stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

class FakeHost;

// One press: saves go straight to the host's features; without a commit the
// host is put back as it was.
class FakeStep : public tarnwick::IImportStep {
public:
    // Snapshots the bytes of every feature stored when the step begins, so the destructor can
    // restore them if Commit never came.
    explicit FakeStep(FakeHost& host);
    ~FakeStep() override;
    // The first copy of a feature holds its state before the press, as the undo step keeps it.
    void AddChangedCopy(CUserFeature& stored) override
    {
        // Keeps each id once, in the order first seen. A feature changed twice in one press
        // appears once in lastChanged.
        if (std::find(changed.begin(), changed.end(), stored.GetId()) == changed.end())
            changed.push_back(stored.GetId());
    }
    void AddCreatedCopy(CUserFeature& created) override { this->created.push_back(created.GetId()); }
    bool SaveFeatures(CDatabaseObjectCollection& features) override;
    bool SaveFeature(CUserFeature& feature) override;
    bool Commit() override
    {
        committed = true;
        return true;
    }

    FakeHost& host;
    // Maps the id of each feature stored at the start to its bytes. An id missing here was created
    // during the step.
    std::map<uint32_t, std::string> before;
    std::vector<uint32_t> changed;
    std::vector<uint32_t> created;
    bool committed = false;
};

// What a press showed while it stored: the shares it told, and what the test
// does meanwhile, as a user at the window would.
class FakeWait : public tarnwick::IImportWait {
public:
    explicit FakeWait(FakeHost& host);
    ~FakeWait() override;
    bool Report(double fraction) override;

    FakeHost& host;
};

class FakeHost : public tarnwick::IImportHost {
public:
    ~FakeHost() override
    {
        // Drops the reference the host took in Store for each stored feature.
        for (auto& [id, feature] : stored)
            feature->Release();
    }

    uint32_t Store(CUserFeature* feature)
    {
        // Only a feature with id 0 gets a fresh id: the first gets 100, the next 101.
        if (feature->GetId() == 0)
            feature->SetId(nextId++);
        // A feature already stored keeps its entry and is not AddRef'd again, so storing it twice
        // holds one reference.
        if (!stored.count(feature->GetId())) {
            feature->AddRef();
            stored[feature->GetId()] = feature;
        }
        return feature->GetId();
    }

    const CQuillonOptions& GetImportOptions() override { return options; }
    CGeoPoint GetMapCentrePosition() override { return centre; }
    int GetMapGridKind() override { return kNztm; }
    // A point matches a stored feature only when all of these hold: the candidate has a name, the
    // names are equal ignoring case, the stored feature is a point within 50 m, and the accept
    // test passes if one is given. The result carries a reference for the caller.
    CUserFeature* FindExistingPoint(CUserFeature& candidate, const tarnwick::StoredFeatureTest& accept) override
    {
        if (candidate.GetName().IsEmpty())
            return nullptr;
        return Find(candidate.GetName(), [&](CUserFeature& f) { return IsPointNear(f, candidate) && (!accept || accept(f)); });
    }
    // A route point's name may equal either the stored short name or the stored full name. This
    // lets a nameless child, whose short name serves as its name, reuse a stored point.
    CUserFeature* FindExistingRoutePoint(CUserFeature& waypoint, const tarnwick::StoredFeatureTest& accept) override
    {
        const CStringX name = waypoint.GetName();
        if (name.IsEmpty())
            return nullptr;
        for (auto& [id, feature] : stored)
            if ((tarnwick::EqualsNoCase(feature->GetShortName(), name) || tarnwick::EqualsNoCase(feature->GetName(), name)) &&
                IsPointNear(*feature, waypoint) && (!accept || accept(*feature))) {
                feature->AddRef();
                return feature;
            }
        return nullptr;
    }
    // Navigation routes and tracks match by name and type alone, with no distance. A track 2 km
    // away still matches.
    CUserFeature* FindExistingNavRoute(CUserFeature& candidate, const tarnwick::StoredFeatureTest& accept) override
    {
        return Find(candidate.GetName(), [&](CUserFeature& f) { return f.GetType() == uftNavigationRoute && (!accept || accept(f)); });
    }
    CUserFeature* FindExistingTrack(CUserFeature& candidate, const tarnwick::StoredFeatureTest& accept) override
    {
        return Find(candidate.GetName(), [&](CUserFeature& f) { return f.IsTrackOrRoute() && (!accept || accept(f)); });
    }
    CUserFeature* GetStoredFeature(uint32_t id) override
    {
        auto found = stored.find(id);
        if (found == stored.end())
            return nullptr;
        // The caller gets its own reference and must release it.
        found->second->AddRef();
        return found->second;
    }
    void GoToPosition(int north, int east) override { goneTo.push_back({north, east}); }
    // As the view's dialog would: the stored feature changed and kept.
    bool ShowFeatureProperties(CUserFeature& feature, QWidget* parent) override
    {
        shown.push_back({feature.GetId(), parent});
        feature.SetName(feature.GetName() + " (edited)");
        return true;
    }
    CObjectManager* GetFeatureManager() override { return nullptr; }
    std::unique_ptr<tarnwick::IImportStep> BeginImportStep() override
    {
        // Counted so tests can check that a refused, cancelled or empty import began no step.
        ++stepsBegun;
        return std::make_unique<FakeStep>(*this);
    }
    std::unique_ptr<tarnwick::IImportWait> BeginImportWait(QWidget* window) override
    {
        waitWindow = window;
        return std::make_unique<FakeWait>(*this);
    }

    static bool IsPointNear(const CUserFeature& stored, const CUserFeature& candidate)
    {
        // Tracks, routes and navigation routes never count as points. 2,500 is 50 m squared:
        // At(30, 0) is near the base, At(100, 0) is not.
        return !stored.IsTrackOrRoute() && stored.GetType() != uftNavigationRoute &&
               stored.RootRef().SquaredChordTo(candidate.RootRef()) < 2500.0;
    }
    template <typename Test> CUserFeature* Find(const CStringX& name, Test test)
    {
        for (auto& [id, feature] : stored)
            if (tarnwick::EqualsNoCase(feature->GetName(), name) && test(*feature)) {
                feature->AddRef();
                return feature;
            }
        return nullptr;
    }

    CQuillonOptions options;
    CGeoPoint centre = At(0, 0);
    std::map<uint32_t, CUserFeature*> stored;
    uint32_t nextId = 100;
    int stepsBegun = 0;
    // 1 << 30 means no limit in practice. A test sets 1 so that the second write fails.
    int savesLeft = 1 << 30; // writes the store accepts before it refuses one
    int saves = 0;
    FakeStep* lastStep = nullptr;
    std::vector<uint32_t> lastChanged;
    std::vector<uint32_t> lastCreated;
    bool lastCommitted = false;
    std::vector<std::pair<int, int>> goneTo;
    std::vector<std::pair<uint32_t, QWidget*>> shown;
    // The waits: the window each was shown over, the shares told, and the
    // message boxes shown by the time the last one ended.
    QWidget* waitWindow = nullptr;
    int waitsBegun = 0;
    int waitsOpen = 0;
    std::vector<double> reports;
    // Points at the fixture's recorder so a wait's end can note how many boxes had come up by
    // then.
    const MessageBoxRecorder* boxes = nullptr;
    size_t boxesWhenWaitEnded = 0;
    // Done at each share told, with the press under way.
    std::function<void()> whileStoring;
};

FakeWait::FakeWait(FakeHost& host) : host(host)
{
    // Begun and open counts show that exactly one wait was shown and that it was closed again.
    ++host.waitsBegun;
    ++host.waitsOpen;
}

FakeWait::~FakeWait()
{
    --host.waitsOpen;
    // Taken as the wait closes. A value of 1 means the report box came up only after the wait
    // ended.
    host.boxesWhenWaitEnded = host.boxes ? host.boxes->Count() : 0;
}

bool FakeWait::Report(double fraction)
{
    host.reports.push_back(fraction);
    if (host.whileStoring)
        host.whileStoring();
    // Never asks to stop. whileStoring stands in for what the user does at each report.
    return false;
}

FakeStep::FakeStep(FakeHost& host) : host(host)
{
    for (auto& [id, feature] : host.stored)
        before[id] = RecordOf(*feature);
}

FakeStep::~FakeStep()
{
    // Copied into the host because the step itself is destroyed when the press ends.
    host.lastChanged = changed;
    host.lastCreated = created;
    host.lastCommitted = committed;
    if (committed)
        return;
    // Taken back: features created in the step go, the others are read again.
    for (auto it = host.stored.begin(); it != host.stored.end();) {
        // Features the snapshot lacks were created in this step. They are released and erased, and
        // erase returns the next iterator.
        if (!before.count(it->first)) {
            it->second->Release();
            it = host.stored.erase(it);
        } else {
            CByteStream stream;
            const std::string& bytes = before[it->first];
            stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
            stream.SetPosition(0);
            const uint32_t id = it->first;
            // After Read, the id is set back so the feature still matches its map key.
            it->second->Read(stream);
            it->second->SetId(id);
            ++it;
        }
    }
}

// Stops at the first refused save and returns false. Items that are not CUserFeature are skipped.
bool FakeStep::SaveFeatures(CDatabaseObjectCollection& features)
{
    for (int i = 0; i < features.GetCount(); ++i)
        if (auto* feature = dynamic_cast<CUserFeature*>(features.GetAt(i)))
            if (!SaveFeature(*feature))
                return false;
    return true;
}

bool FakeStep::SaveFeature(CUserFeature& feature)
{
    // Post-decrement: with savesLeft 1, the first save sees 1 and passes, and the second sees 0
    // and fails.
    if (host.savesLeft-- <= 0)
        return false;
    ++host.saves;
    // A saved feature joins the host's store and gets an id if it had none.
    host.Store(&feature);
    return true;
}

class FullImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings go to this test's temporary folder, where the dialog's kept column width and
        // size are later read back.
        tarnwick::RedirectSettingsFolder(settings.Path().string());
        host.options.FeatureFontHeight = 90;
        // Tests later read these back from new features: PointColor on a point, TrackColor on a
        // track, RouteColor on a navigation route.
        host.options.PointColor = 0x123456;
        host.options.TrackColor = 0x00FF00;
        host.options.RouteColor = 0xFF0000;
        host.boxes = &boxes;
        // Group 1 values differ only by case and group 2 values differ, so the combos must list
        // one and two entries.
        ASSERT_TRUE(LoadFeatureTable(table, {{"A", "Huts", "Tramping", 0}, {"B", "huts", "Day walks", 0}}));
    }
    // The dialog goes before the host, table and candidates it was given.
    void TearDown() override { dialog.reset(); }

    // A stored feature of the host.
    uint32_t Stored(int type, const std::string& name, const CGeoPoint& root)
    {
        CUserFeature* feature = NewFeature(type, name, root);
        feature->SetGridKind(kNztm);
        return host.Store(feature);
    }
    // A candidate as the view hands it over: projected into the map's grid.
    CUserFeature* Candidate(int type, const std::string& name, const CGeoPoint& root, bool project = true)
    {
        CGeoPoint position = root;
        // Without projection the position gets EnsureGrid(0) and no grid kind. Such a row shows no
        // east or north and cannot be gone to.
        if (!project)
            position.EnsureGrid(0);
        CUserFeature* feature = NewFeature(type, name, position);
        if (project)
            feature->SetGridKind(kNztm);
        // The collection holds the candidate. The pointer lets a test change the candidate before
        // Open.
        candidates.Add(feature);
        return feature;
    }
    CFullImportDialog& Open()
    {
        // Host, table and candidates are all set before OnInitDialog, which fills the list from
        // them. A second Open makes a fresh dialog.
        dialog = std::make_unique<CFullImportDialog>();
        dialog->SetHost(&host);
        dialog->SetUserFeaturesTable(&table);
        dialog->SetCandidates(&candidates);
        dialog->OnInitDialog();
        return *dialog;
    }
    std::vector<std::string> Column(int column)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < dialog->GetRowCount(); ++row)
            texts.push_back(dialog->GetRowText(row, column));
        return texts;
    }
    std::map<int, bool> MenuState()
    {
        std::map<int, bool> state;
        // A fresh menu each call, so the enabled states follow the current selection. Actions
        // without a command id are left out.
        std::unique_ptr<QMenu> menu = dialog->CreateContextMenu();
        for (QAction* action : menu->actions())
            if (int id = CDialogF::CommandIdOf(action))
                state[id] = action->isEnabled();
        return state;
    }
    int RowOf(const std::string& name)
    {
        for (int row = 0; row < dialog->GetRowCount(); ++row)
            if (dialog->GetRowCandidate(row)->GetName() == name)
                return row;
        // -1 when no row has that name.
        return -1;
    }

    TempFolder settings;
    CWinAppX app;
    MessageBoxRecorder boxes;
    FakeHost host;
    CMemoryTable table{"User features"};
    CDatabaseObjectCollection candidates{&CUserFeature::ClassInfo, nullptr};
    std::unique_ptr<CFullImportDialog> dialog;
};

// Filling the list matches candidates against the host, marks matched names with "**", sorts by
// name and selects the last row. The sort column is kept one-based and signed, so 2 means the name
// column ascending.
TEST_F(FullImport, FillingMarksMatchesSortsByNameAndSelectsTheLastRow)
{
    const uint32_t hutId = Stored(uftHut, "Kime Hut", At(0, 0));
    Stored(uftTrack, "Ridge track", At(500, 500));
    Candidate(uftHut, "kime hut", At(30, 0));                // within 50 m: matches
    Candidate(uftPlace, "Kime Hut", At(100, 0));             // too far
    Candidate(uftTrack, "Ridge track", At(2000, 0));         // tracks match by name alone
    Candidate(uftPlace, "Off the map", At(0, 0), false);     // no grid position
    CFullImportDialog& d = Open();

    EXPECT_EQ(Column(CFullImportDialog::colName),
              (std::vector<std::string>{"**kime hut", "**Ridge track", "Kime Hut", "Off the map"}));
    EXPECT_EQ(Column(CFullImportDialog::colType), (std::vector<std::string>{"Hut", "Track", "Place", "Place"}));
    // A matched candidate takes the stored feature's id; an unmatched one keeps 0.
    EXPECT_EQ(d.GetRowCandidate(0)->GetId(), hutId);
    EXPECT_TRUE(d.GetRowCandidate(0)->IsImportMatch());
    EXPECT_EQ(d.GetRowCandidate(2)->GetId(), 0u);
    EXPECT_FALSE(d.GetRowCandidate(2)->IsImportMatch());
    EXPECT_EQ(d.GetRowText(2, CFullImportDialog::colEast), "1748100");
    EXPECT_EQ(d.GetRowText(2, CFullImportDialog::colNorth), "5428000");
    EXPECT_EQ(d.GetRowText(2, CFullImportDialog::colDistance), "0.1"); // 99.96 m (NZTM scale) + 50 m
    // The track candidate is 2,000 m east of the centre.
    EXPECT_EQ(d.GetRowText(1, CFullImportDialog::colDistance), "2.0");
    EXPECT_EQ(d.GetRowText(3, CFullImportDialog::colEast), "");
    EXPECT_EQ(d.GetRowText(3, CFullImportDialog::colDistance), "0.1");
    EXPECT_EQ(d.GetSortColumn(), 2);
    // Four rows sorted, and the last one, index 3, is selected.
    EXPECT_EQ(d.GetSelectedRows(), std::vector<int>{3});
    EXPECT_EQ(d.GetList()->headerItem()->text(6), "Dist(km)");
    EXPECT_EQ(d.GetList()->columnWidth(1), 200);
    // Filling alone leaves the result Rejected.
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_F(FullImport, AClickOnEachHeadingSortsAndASecondClickReverses)
{
    Candidate(uftPlace, "b", At(300, -200))->SetGroup1("Zed");
    Candidate(uftHut, "A", At(100, 300))->SetGroup1("alpha");
    Candidate(uftTrack, "c", At(200, 100))->SetGroup2("x");
    CFullImportDialog& d = Open();
    d.show();
    QHeaderView* header = d.GetList()->header();
    struct Case {
        int column;
        std::vector<std::string> ascending;
    };
    const std::vector<Case> cases = {
        {CFullImportDialog::colType, {"A", "b", "c"}},     // Hut, Place, Track
        {CFullImportDialog::colName, {"A", "b", "c"}},
        {CFullImportDialog::colGroup1, {"c", "A", "b"}},   // "", alpha, Zed
        {CFullImportDialog::colGroup2, {"A", "b", "c"}},   // equal groups by name
        {CFullImportDialog::colEast, {"A", "c", "b"}},
        {CFullImportDialog::colNorth, {"b", "c", "A"}},
        {CFullImportDialog::colDistance, {"c", "A", "b"}}, // 224, 316, 361 m
    };
    for (const Case& c : cases) {
        ClickHeading(header, c.column);
        // A first click sorts ascending as column + 1; the second gives the negative value and
        // reverses the order.
        EXPECT_EQ(d.GetSortColumn(), c.column + 1);
        EXPECT_EQ(Column(CFullImportDialog::colName), c.ascending) << "column " << c.column;
        ClickHeading(header, c.column);
        EXPECT_EQ(d.GetSortColumn(), -(c.column + 1));
        std::vector<std::string> descending(c.ascending.rbegin(), c.ascending.rend());
        // Group 2 is skipped here. "A" and "b" tie on an empty group and ties go by name both
        // ways, so descending gives c, A, b rather than c, b, A.
        if (c.column != CFullImportDialog::colGroup2)
            EXPECT_EQ(Column(CFullImportDialog::colName), descending) << "column " << c.column;
    }
}

// Names with macrons in either case, as a reader orders them: a letter with a
// macron beside its plain letter (the order of `LC_ALL=de_DE.UTF-8 sort`,
// glibc's table), the mark of a stored match before the letters; their bytes
// put ē and ō after z.
TEST_F(FullImport, NamesSortWithMacronsBesideTheirPlainLetters)
{
    // The stored "Zulu" makes the Zulu candidate a match, so "**Zulu" sorts first.
    Stored(uftPlace, "Zulu", At(0, 0));
    for (const char* name : {"Ōtaki Pā", "Zulu", "enzo", "ōtaki", "Echo", "Oscar", "Ēketahuna"})
        Candidate(uftPlace, name, At(0, 0));
    CFullImportDialog& d = Open();
    d.show();
    const std::vector<std::string> byName{"**Zulu", "Echo", "Ēketahuna", "enzo", "Oscar", "ōtaki", "Ōtaki Pā"};
    EXPECT_EQ(Column(CFullImportDialog::colName), byName);
    ClickHeading(d.GetList()->header(), CFullImportDialog::colName);
    EXPECT_EQ(Column(CFullImportDialog::colName), std::vector<std::string>(byName.rbegin(), byName.rend()));
    ClickHeading(d.GetList()->header(), CFullImportDialog::colName);
    EXPECT_EQ(Column(CFullImportDialog::colName), byName);
}

TEST_F(FullImport, SelectAllSelectNewAndTheMenuItemsThatFollowTheSelection)
{
    Stored(uftHut, "Stored", At(0, 0));
    Candidate(uftHut, "Stored", At(0, 10));
    Candidate(uftPlace, "New one", At(0, 20));
    Candidate(uftPlace, "New two", At(0, 30));
    CFullImportDialog& d = Open();
    using D = CFullImportDialog;

    // With the default selection of one row, all five commands are enabled.
    EXPECT_EQ(MenuState(), (std::map<int, bool>{{D::kProperties, true}, {D::kGoTo, true}, {D::kImport, true},
                                                {D::kSelectAll, true}, {D::kSelectNew, true}}));
    d.ExecuteCommand(D::kSelectAll);
    EXPECT_EQ(d.GetSelectedRows().size(), 3u);
    // Go To needs exactly one selected row; Import takes any number.
    EXPECT_EQ(MenuState()[D::kGoTo], false);
    EXPECT_EQ(MenuState()[D::kImport], true);
    d.ExecuteCommand(D::kSelectNew);
    // Select New picks only the unmatched rows. The matched "**Stored" sorts to row 0, leaving
    // rows 1 and 2.
    EXPECT_EQ(d.GetSelectedRows(), (std::vector<int>{1, 2}));
    d.SelectRows({});
    // An empty selection disables Import and Properties.
    EXPECT_EQ(MenuState()[D::kImport], false);
    EXPECT_EQ(MenuState()[D::kProperties], false);
}

TEST_F(FullImport, GoToCentresOnACandidateInTheMapAndRefusesOneOutside)
{
    Candidate(uftPlace, "In", At(40, 60));
    Candidate(uftPlace, "Out", At(0, 0), false);
    CFullImportDialog& d = Open();
    d.SelectRows({0});
    d.ExecuteCommand(CFullImportDialog::kGoTo);
    ASSERT_EQ(host.goneTo.size(), 1u);
    // North then east: 5,428,000 + 60 and 1,748,000 + 40.
    EXPECT_EQ(host.goneTo[0], (std::pair<int, int>{5428060, 1748040}));
    d.SelectRows({1});
    d.ExecuteCommand(CFullImportDialog::kGoTo);
    // The unprojected row does not move the map; it raises one error box instead.
    EXPECT_EQ(host.goneTo.size(), 1u);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Feature not in current map");
    EXPECT_EQ(boxes.Requests()[0].caption, "Error");
}

TEST_F(FullImport, PropertiesEditsTheStoredMatchOfTheOnlySelectedRowNotTheCandidate)
{
    const uint32_t hutId = Stored(uftHut, "Kime Hut", At(0, 0));
    Candidate(uftHut, "Kime Hut", At(20, 0));
    Candidate(uftPlace, "Unmatched", At(0, 900));
    CFullImportDialog& d = Open();
    // Row 1 is "Unmatched", since the matched row sorts first.
    d.SelectRows({1});
    d.ExecuteCommand(CFullImportDialog::kProperties);
    EXPECT_TRUE(host.shown.empty()) << "nothing stored stands for it";

    d.SelectRows({0});
    d.ExecuteCommand(CFullImportDialog::kProperties);
    ASSERT_EQ(host.shown.size(), 1u);
    // The dialog itself is passed as the properties window's parent.
    EXPECT_EQ(host.shown[0], (std::pair<uint32_t, QWidget*>{hutId, &d}));
    EXPECT_EQ(host.stored.at(hutId)->GetName(), "Kime Hut (edited)");
    // The candidate is not edited: it no longer matches the renamed feature.
    EXPECT_EQ(d.GetRowCandidate(0)->GetName(), "Kime Hut");
    EXPECT_EQ(d.GetSelectedRows(), std::vector<int>{0}) << "selected again";
    // Editing properties begins no import step and raises no box.
    EXPECT_EQ(host.stepsBegun, 0);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(FullImport, ImportWithNothingSelectedStoresNothingAndBeginsNoStep)
{
    Candidate(uftPlace, "P", At(0, 0));
    CFullImportDialog& d = Open();
    d.SelectRows({});
    d.ExecuteCommand(CFullImportDialog::kImportButton);
    // No step begins and only the notice comes up.
    EXPECT_EQ(host.stepsBegun, 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "No features were selected for import");
    EXPECT_EQ(boxes.Requests()[0].caption, "Import");
}

TEST_F(FullImport, CancelToTheOverwriteQuestionChangesNothing)
{
    Stored(uftHut, "Stored", At(0, 0));
    Candidate(uftHut, "Stored", At(0, 10));
    CFullImportDialog& d = Open();
    // A matched row among the selection raises the Yes/No/Cancel question. Cancel must stop the
    // press before any step begins.
    boxes.SetAnswer(MessageAnswer::Cancel);
    d.OnSelectAll();
    d.OnImport();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].caption, "Choose");
    EXPECT_EQ(boxes.Requests()[0].buttons, tarnwick::MessageButtons::YesNoCancel);
    EXPECT_EQ(host.stepsBegun, 0);
    EXPECT_EQ(host.stored.size(), 1u);
}

TEST_F(FullImport, YesReplacesMatchesAndNoCreatesCopiesWithTheSameNames)
{
    const uint32_t hutId = Stored(uftHut, "Stored", At(0, 0));
    host.stored[hutId]->SetGroup1("Old group");
    host.stored[hutId]->SetShortName("STORED");
    // Ten metres from the stored hut, so it matches and is offered for replacement.
    CUserFeature* match = Candidate(uftHut, "Stored", At(0, 10));
    match->SetDescription("from the file");
    match->SetShortName("OTHER");
    // An empty name is never matched. The nameless place is stored as new and takes its short name
    // as its name.
    Candidate(uftPlace, "", At(0, 300))->SetShortName("NONAME");
    Candidate(uftTrack, "Walk", At(0, 600))->SetPath(CGeoPath());
    CFullImportDialog& d = Open();
    d.OnSelectAll();
    boxes.SetAnswer(MessageAnswer::Yes);
    d.OnImport();

    ASSERT_EQ(boxes.Count(), 2u);
    // Two new features (the nameless place and "Walk") and one replacement (the hut).
    EXPECT_EQ(boxes.Requests()[1].text, "2 new feature(s) imported\n1 replacement feature(s) imported");
    EXPECT_EQ(boxes.Requests()[1].caption, "Information");
    EXPECT_TRUE(host.lastCommitted);
    EXPECT_EQ(host.lastChanged, std::vector<uint32_t>{hutId});
    EXPECT_EQ(host.lastCreated.size(), 2u);
    ASSERT_EQ(host.stored.size(), 3u);
    // The replacement takes the candidate's description and position, north 5,428,000 + 10, but
    // keeps the stored short name and groups.
    const CUserFeature& replaced = *host.stored[hutId];
    EXPECT_EQ(replaced.GetDescription(), "from the file");
    EXPECT_EQ(replaced.GetShortName(), "STORED"); // names stay as stored
    EXPECT_EQ(replaced.GetGroup1(), "Old group");
    EXPECT_EQ(replaced.GetRoot().north, 5428010);
    bool sawNoName = false;
    for (auto& [id, feature] : host.stored) {
        if (feature->GetShortName() == "NONAME") {
            sawNoName = true;
            EXPECT_EQ(feature->GetName(), "NONAME");
            // A new point gets the options' PointColor as its track colour.
            EXPECT_EQ(feature->GetTrackColor(), 0x123456);
            EXPECT_EQ(feature->GetFontSize(), 120); // not zero: kept
        }
        if (feature->GetName() == "Walk")
            EXPECT_EQ(feature->GetTrackColor(), 0x00FF00);
    }
    EXPECT_TRUE(sawNoName);
    // Every imported candidate now matches and knows its stored feature.
    for (int row = 0; row < d.GetRowCount(); ++row) {
        EXPECT_NE(d.GetRowCandidate(row)->GetId(), 0u);
        // A nameless candidate is matched by nothing: the feature made from it took its short name.
        if (!d.GetRowCandidate(row)->GetName().IsEmpty())
            EXPECT_EQ(d.GetRowText(row, CFullImportDialog::colName).substr(0, 2), "**");
    }

    // No: the matched candidates are stored again as new features.
    boxes.SetAnswer(MessageAnswer::No);
    // With No, all three selected candidates, even the matched ones, are stored again as new: 3 +
    // 3 = 6.
    d.OnSelectAll();
    d.OnImport();
    EXPECT_EQ(host.stored.size(), 6u);
    EXPECT_EQ(boxes.Requests().back().text, "3 new feature(s) imported");
}

TEST_F(FullImport, ATypedGroupOverridesEveryImportedFeatureAndTheCombosListTheTableGroups)
{
    Candidate(uftPlace, "P", At(0, 0))->SetGroup1("From file");
    CFullImportDialog& d = Open();
    // The combos are found by object name.
    auto* group1 = d.findChild<QComboBox*>("group1Combo");
    auto* group2 = d.findChild<QComboBox*>("group2Combo");
    ASSERT_TRUE(group1 && group2);
    EXPECT_EQ(group1->count(), 1); // "Huts" and "huts" are one
    EXPECT_EQ(group2->count(), 2);
    EXPECT_EQ(group1->currentText(), "");
    // A typed group 1 replaces the candidate's "From file" on every imported feature.
    group1->setCurrentText("Typed");
    d.OnSelectAll();
    d.OnImport();
    ASSERT_EQ(host.stored.size(), 1u);
    EXPECT_EQ(host.stored.begin()->second->GetGroup1(), "Typed");
    EXPECT_EQ(d.GetGroup1Text(), "Typed");
}

TEST_F(FullImport, NavigationRouteChildrenReuseStoredPointsAndNamelessOnesTakeTheirShortNames)
{
    const uint32_t pointId = Stored(uftPlace, "WPT1", At(0, 0));
    CUserFeature* route = Candidate(uftNavigationRoute, "Route", At(0, 0));
    auto addChild = [&](const std::string& name, const std::string& shortName, const CGeoPoint& at) {
        auto* child = NewFeature(uftPlace, name, at);
        child->SetShortName(shortName);
        route->GetChildren()->Add(child);
    };
    addChild("", "WPT1", At(5, 5));      // nameless: known by its short name, reuses the stored point
    addChild("WPT2", "WPT2", At(900, 0)); // new
    addChild("WPT1", "WPT1", At(5, 5));  // the route comes back to the stored point: named again
    CFullImportDialog& d = Open();
    d.OnSelectAll();
    d.OnImport();

    EXPECT_EQ(boxes.Requests().back().text, "2 new feature(s) imported"); // the route and the point made for it
    // The stored point reused by the route counts as changed, though its position stays put.
    EXPECT_EQ(host.lastChanged, std::vector<uint32_t>{pointId});
    EXPECT_EQ(host.stored.size(), 3u); // the stored point, one new point, the route
    CUserFeature* stored = nullptr;
    for (auto& [id, feature] : host.stored)
        if (feature->GetType() == uftNavigationRoute)
            stored = feature;
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->GetChildren()->GetCount(), 3);
    // Children 0 and 2 point by id to the stored point; child 1 is the new point.
    EXPECT_EQ(stored->GetChildren()->GetIdAt(0), pointId);
    EXPECT_EQ(stored->GetChildren()->GetIdAt(2), pointId);
    EXPECT_EQ(stored->GetTrackColor(), 0xFF0000);
    EXPECT_EQ(stored->GetLayout(), 5);
    // A point the route names stays where it is.
    EXPECT_EQ(host.stored[pointId]->GetRoot().east, 1748000);
    for (auto& [id, feature] : host.stored)
        if (feature->GetType() == uftPlace)
            EXPECT_FALSE(feature->GetName().IsEmpty());

    // Again with Yes: the same points, and no further one.
    boxes.SetAnswer(MessageAnswer::Yes);
    // A second press with Yes replaces the route itself. Its children still resolve to the same
    // two points, so nothing new is made.
    d.OnSelectAll();
    d.OnImport();
    EXPECT_EQ(boxes.Requests().back().text, "1 replacement feature(s) imported");
    EXPECT_EQ(host.stored.size(), 3u);
    ASSERT_EQ(stored->GetChildren()->GetCount(), 3);
    EXPECT_EQ(stored->GetChildren()->GetIdAt(0), pointId);
    EXPECT_EQ(stored->GetChildren()->GetIdAt(2), pointId);
}

// One replaced point, one new, and a route of two new points: five rows,
// told as each list and each route point is stored, from none to all; the
// wait is over the import window and ends before the report comes up.
// Meanwhile a second click on Import and a close of the window do nothing:
// the press stores once and the window keeps its rows.
TEST_F(FullImport, APressShowsItsRowsStoredAndTakesNoSecondPressOrCloseMeanwhile)
{
    Stored(uftHut, "Stored", At(0, 0));
    Candidate(uftHut, "Stored", At(0, 10));
    Candidate(uftPlace, "New", At(0, 500));
    CUserFeature* route = Candidate(uftNavigationRoute, "Route", At(0, 0));
    for (const char* name : {"R1", "R2"})
        route->GetChildren()->Add(NewFeature(uftPlace, name, At(900, name[1] == '1' ? 0 : 300)));
    CFullImportDialog& d = Open();
    d.show();
    auto* importButton = d.findChild<QPushButton*>("importButton");
    ASSERT_NE(importButton, nullptr);
    int tries = 0;
    // Runs at each report. It tries a second Import click and a reject, both of which the dialog
    // must ignore while it stores.
    host.whileStoring = [&] {
        ++tries;
        QTest::mouseClick(importButton, Qt::LeftButton);
        d.reject();
    };
    d.GetList()->setFocus();
    // Ctrl+A on the focused list selects all three rows.
    QTest::keyClick(d.GetList(), Qt::Key_A, Qt::ControlModifier);
    boxes.SetAnswer(MessageAnswer::Yes);
    QTest::mouseClick(importButton, Qt::LeftButton);

    // Five items are stored: the hut, New, the route and its two points. That gives fifths from 0
    // to 1 and six reports, each one running whileStoring.
    EXPECT_EQ(host.reports, (std::vector<double>{0, 0.2, 0.4, 0.6, 0.8, 1.0}));
    EXPECT_EQ(tries, 6);
    EXPECT_EQ(host.waitsBegun, 1);
    EXPECT_EQ(host.waitsOpen, 0);
    EXPECT_EQ(host.waitWindow, &d);
    EXPECT_EQ(host.boxesWhenWaitEnded, 1u); // the overwrite question only
    EXPECT_EQ(host.stepsBegun, 1);
    // The replaced hut, New, the route, R1 and R2.
    EXPECT_EQ(host.stored.size(), 5u);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests()[1].text, "4 new feature(s) imported\n1 replacement feature(s) imported");
    EXPECT_TRUE(d.isVisible());
    // Rows stay at three: the route's points are not rows of their own.
    EXPECT_EQ(d.GetRowCount(), 3);
}

TEST_F(FullImport, AFailedSaveTakesThePressBackAndKeepsTheDialogOpen)
{
    const uint32_t hutId = Stored(uftHut, "Stored", At(0, 0));
    const std::string before = RecordOf(*host.stored[hutId]);
    Candidate(uftHut, "Stored", At(0, 10))->SetDescription("changed");
    Candidate(uftPlace, "New", At(0, 500));
    CFullImportDialog& d = Open();
    d.OnSelectAll();
    boxes.SetAnswer(MessageAnswer::Yes);
    // The first write passes and the second is refused, so the step is never committed and its
    // destructor takes the press back.
    host.savesLeft = 1;
    d.OnImport();

    EXPECT_FALSE(host.lastCommitted);
    EXPECT_EQ(host.stored.size(), 1u);
    // The hut's bytes equal those taken before the press.
    EXPECT_EQ(RecordOf(*host.stored[hutId]), before);
    EXPECT_EQ(boxes.Count(), 1u); // the question only: the store reports its own failure
    const int newRow = RowOf("New");
    // The taken-back press leaves the new row without an id or match mark. The matched row keeps
    // the hut's id from filling.
    EXPECT_EQ(d.GetRowCandidate(newRow)->GetId(), 0u);
    EXPECT_FALSE(d.GetRowCandidate(newRow)->IsImportMatch());
    EXPECT_EQ(d.GetRowCandidate(RowOf("Stored"))->GetId(), hutId);

    // Writes are unlimited again, so the same selection now imports.
    host.savesLeft = 1 << 30;
    d.OnImport();
    EXPECT_TRUE(host.lastCommitted);
    EXPECT_EQ(host.stored.size(), 2u);
    EXPECT_EQ(boxes.Requests().back().text, "1 new feature(s) imported\n1 replacement feature(s) imported");
}

TEST_F(FullImport, CloseReleasesTheRowsAndTheListStateAndPlacementAreKept)
{
    CUserFeature* candidate = Candidate(uftPlace, "P", At(0, 0));
    Candidate(uftPlace, "Q", At(0, 0));
    {
        CFullImportDialog& d = Open();
        d.GetList()->setColumnWidth(1, 321);
        d.resize(640, 330);
        // One reference is the collection's; the other belongs to the dialog's rows, and the close
        // drops it.
        EXPECT_EQ(candidate->GetRefCount(), 2);
        d.reject();
        EXPECT_EQ(candidate->GetRefCount(), 1);
        EXPECT_EQ(d.GetRowCount(), 0);
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    CFullImportDialog& again = Open();
    // The new dialog comes back with the column width and size of the closed one.
    EXPECT_EQ(again.GetList()->columnWidth(1), 321);
    EXPECT_EQ(again.size(), QSize(640, 330));
}

} // namespace

} // namespace full_import_dialog_test
