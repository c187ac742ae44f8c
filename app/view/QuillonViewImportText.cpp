// The view's imports of text tables: comma-separated files of points (the
// program's own CSV export among them) and the tab-separated export files of
// the older product Quillon Pro, tracks or points in NZMG.
#include "app/view/QuillonView.h"

#include "app/view/ImportReading.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/CoordinateText.h"
#include "geodata/features/UserFeature.h"
#include "geodata/series/SourceMap.h"
#include "gps/GarminRecordValues.h"
#include "gps/text/ImportCsvFile.h"
#include "gps/text/ImportFile.h"
#include "gps/text/TimestampText.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

using namespace tarnwick;

namespace {

// The two columns of one way of giving a position, the easting or longitude first.
struct CoordinateColumns {
    int first = -1;
    int second = -1;
    int system = csNone;
    bool IsUsable() const { return first >= 0 && second >= 0 && system != csNone; }
};

// The headings the CSV export writes for the series: its projections'
// "East" and "North", its datums' "Lon" and "Lat", in that order of preference.
std::vector<CoordinateColumns> FindCoordinateColumns(const CStringXVector& names, const CSourceMap& series)
{
    const auto pair = [&](const CStringX& prefix, const char* first, const char* second) {
        return CoordinateColumns{names.Find(prefix + first), names.Find(prefix + second),
                                 CoordinateSystemFromName(prefix.c_str())};
    };
    return {pair(series.GetProjection(), "East", "North"), pair(series.GetProjection2(), "East", "North"),
            pair(series.GetDatum1(), "Lon", "Lat"), pair(series.GetDatum2(), "Lon", "Lat")};
}

void ShowInvalidImportFile()
{
    ShowMessageBox("Invalid import file", "Error", MessageButtons::Ok, MessageIcon::Error);
}

CStringX ValueIn(const SeparatedTextFile& file, int column)
{
    return column >= 0 ? file.GetValue(column) : CStringX();
}

// A Quillon Pro position: NZMG metres, altitude and the optional time; false
// where the grid has no such place.
bool QuillonProPoint(const CImportFile& file, int east, int north, int altitude, int time, CGeoPoint& point)
{
    const auto whole = [&](int column) { return garmin::Truncated(file.GetValue(column).ToDouble()).value_or(0); };
    double when = 0.0;
    if (time >= 0 && !ParseTimestampText(file.GetValue(time), when))
        when = 0.0;
    return point.SetFromGrid(whole(east), whole(north), whole(altitude), when, csNZMG);
}

} // namespace

void CQuillonView::ImportCsvFile(const CStringX& path)
{
    ParseCsvFile(path);
}

void CQuillonView::ParseCsvFile(const CStringX& path)
{
    // The wait cursor shows while the file is read, not over what is said of
    // it nor over the import window, as with every other reader.
    std::optional<ImportWaitCursor> wait(std::in_place, m_BackBuffer);
    CImportCsvFile file;
    const CSourceMap* series = GetCurrentSourceMap();
    // Column names without a line of values are a file of no points, said as such below.
    file.Open(path);
    if (file.GetColumnNames().GetCount() == 0 || !series) {
        wait.reset();
        if (file.IsEmpty())
            ReportFailedImport(path, kEmptyFileReason);
        else
            ShowInvalidImportFile();
        return;
    }
    m_strImportDirectory = file.GetFolder();
    const CStringXVector& names = file.GetColumnNames();
    const int name = names.Find("Name");
    const int shortName = names.Find("ShortName");
    const int description = names.Find("Description");
    const int group1 = names.Find("Group 1");
    const int group2 = names.Find("Group 2");
    const int altitude = names.Find("Altitude");
    const int url = names.Find("Url");
    const int popupFile = names.Find("PopupFile");
    const std::vector<CoordinateColumns> pairs = FindCoordinateColumns(names, *series);
    if (std::none_of(pairs.begin(), pairs.end(), [](const CoordinateColumns& pair) { return pair.IsUsable(); })) {
        wait.reset();
        ShowInvalidImportFile();
        return;
    }
    std::unique_ptr<CDatabaseObjectCollection> candidates = NewImportCandidates();
    const CGeoPoint centre = GetMapCentrePosition();
    for (bool line = file.HasLine(); line; line = file.ReadLine()) {
        CGeoPoint position;
        bool found = false;
        for (const CoordinateColumns& pair : pairs)
            if (pair.IsUsable() && (found = ParseCoordinateString(file.GetValue(pair.first).c_str(),
                                                                  file.GetValue(pair.second).c_str(), &position,
                                                                  pair.system, centre, &m_SheetsTable)))
                break;
        // A line without a position is a point left out, counted with those of every reader.
        if (!found) {
            ++m_LeftOut.unplacedPoints;
            continue;
        }
        position.altitude = altitude >= 0 ? file.GetValue(altitude).ToInt() : 0;
        auto* feature = new CUserFeature;
        feature->SetRoot(position);
        feature->SetName(ValueIn(file, name));
        feature->SetShortName(shortName >= 0 ? file.GetValue(shortName)
                                             : CUserFeature::MakeGpsName(feature->GetName(), m_Options.MaxPointName,
                                                                         m_Options.GPSExtendedCharSet));
        feature->SetShortNameMade(shortName < 0);
        feature->SetType(uftPlace);
        feature->SetGroup1(ValueIn(file, group1));
        feature->SetGroup2(ValueIn(file, group2));
        feature->SetDescription(ValueIn(file, description));
        feature->SetLink(ValueIn(file, url));
        feature->SetPopupFile(ValueIn(file, popupFile));
        feature->SetFontColor(m_Options.FeatureFontColor);
        feature->SetFontSize(m_Options.FeatureFontHeight);
        feature->SetTrackColor(m_Options.PointColor);
        candidates->Add(feature);
    }
    m_LeftOut.linesAfterBlankLine += file.CountLinesLeft();
    wait.reset();
    OfferFileCandidates(path, *candidates, true);
}

void CQuillonView::OnImportQuillonProFile()
{
    CImportFile file;
    // Column names without a line of values are a file of no features, said as such below.
    file.OpenWithDialog(m_strImportDirectory, this);
    if (file.GetColumnNames().GetCount() == 0) {
        // Cancel, or a file that could not be read and has said so, ends here silently.
        if (file.IsEmpty())
            ReportFailedImport(file.GetPath(), kEmptyFileReason);
        else if (file.IsMapped())
            ShowInvalidImportFile();
        return;
    }
    m_strImportDirectory = file.GetFolder();
    std::unique_ptr<CDatabaseObjectCollection> candidates = NewImportCandidates();
    bool read;
    {
        ImportWaitCursor wait(m_BackBuffer);
        read = ReadQuillonProFile(file, *candidates);
    }
    if (read)
        OfferFileCandidates(file.GetPath(), *candidates, true);
}

bool CQuillonView::ReadQuillonProFile(CImportFile& file, CDatabaseObjectCollection& candidates)
{
    const CStringXVector& names = file.GetColumnNames();
    const int id = names.Find("sID");
    const int group = names.Find("Group");
    const int track = names.Find("sTrackDescr");
    const int altitude = names.Find("fAlt");
    const int east = names.Find("fEasting");
    const int north = names.Find("fNorthing");
    const int time = names.Find("sTimestamp");
    const CSourceMap* series = GetCurrentSourceMap();
    const int gridKind = series ? series->GetCoordinateSystem() : csNone;
    if (track >= 0 && altitude >= 0 && east >= 0 && north >= 0) {
        // One track per run of lines of one description, so a description can come twice.
        CUserFeature* open = nullptr;
        for (bool line = file.HasLine(); line; line = file.ReadLine()) {
            const CStringX description = file.GetValue(track);
            if (!open || description != open->GetName()) {
                open = new CUserFeature;
                open->SetName(description);
                open->SetShortName(description);
                open->SetType(uftRoute);
                open->SetFontColor(m_Options.FeatureFontColor);
                open->SetTrackColor(m_Options.TrackColor);
                open->SetFontSize(m_Options.FeatureFontHeight);
                candidates.Add(open);
            }
            CGeoPoint point;
            // A place the grid cannot hold is no point of the track: it is left out and counted.
            if (!QuillonProPoint(file, east, north, altitude, time, point)) {
                ++m_LeftOut.unplacedPoints;
                continue;
            }
            if (open->GetPath().IsEmpty()) {
                open->SetRoot(point);
                open->SetGridKind(gridKind);
            }
            open->GetPath().AddPointInKind(point);
        }
        m_LeftOut.linesAfterBlankLine += file.CountLinesLeft();
        return true;
    }
    if (id >= 0 && group >= 0 && altitude >= 0 && east >= 0 && north >= 0) {
        for (bool line = file.HasLine(); line; line = file.ReadLine()) {
            CGeoPoint point;
            if (!QuillonProPoint(file, east, north, altitude, time, point)) {
                ++m_LeftOut.unplacedPoints;
                continue;
            }
            auto* feature = new CUserFeature;
            feature->SetRoot(point);
            feature->SetName(file.GetValue(id));
            feature->SetShortName(file.GetValue(id));
            feature->SetType(uftPlace);
            feature->SetGroup1(file.GetValue(group));
            feature->SetFontColor(m_Options.FeatureFontColor);
            feature->SetFontSize(m_Options.FeatureFontHeight);
            feature->SetTrackColor(m_Options.PointColor);
            candidates.Add(feature);
        }
        m_LeftOut.linesAfterBlankLine += file.CountLinesLeft();
        return true;
    }
    ShowInvalidImportFile();
    return false;
}
