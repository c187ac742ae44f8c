// The comma-separated export of user features: the points file and, when the
// user names one, the tracks file, in the coordinates of the current series.
#include "app/view/QuillonView.h"

#include "foundation/DatabaseObjectCollection.h"
#include "foundation/Utilities.h"
#include "geodata/features/FeatureCsvWriter.h"
#include "geodata/features/UserFeature.h"
#include "platform/FileChooser.h"
#include "platform/WaitCursor.h"

#include <optional>

using namespace tarnwick;

namespace {

SaveFileRequest CsvRequest(const CStringX& folder, const char* title)
{
    SaveFileRequest request;
    request.title = title;
    request.folder = folder;
    request.filters = {"Csv files (*.csv)", "All Files (*)"};
    request.defaultSuffix = "csv";
    return request;
}

// The tracks file proposed beside the points file: "_Tracks" before the
// extension of the file name, whatever dots its folders hold.
CStringX ProposedTracksPath(const CStringX& pointsPath)
{
    const size_t slash = pointsPath.rfind('/');
    const size_t dot = pointsPath.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return pointsPath + "_Tracks";
    return CStringX(pointsPath.substr(0, dot) + "_Tracks" + pointsPath.substr(dot));
}

bool HoldsTrack(CDatabaseObjectCollection& collection)
{
    for (int i = 0; i < collection.GetCount(); ++i) {
        auto* feature = dynamic_cast<CUserFeature*>(collection.GetAt(i));
        if (feature && HasCsvTrack(feature->GetType()))
            return true;
    }
    return false;
}

} // namespace

bool CQuillonView::ExportCsv(QWidget* parent, CDatabaseObjectCollection* collection, const CStringX& pointsPath)
{
    if (!collection)
        return false;
    CStringX folder;
    CStringX name;
    SplitFilePath(pointsPath, folder, name);
    m_strImportDirectory = folder;

    std::optional<std::string> tracksPath;
    if (HoldsTrack(*collection)) {
        SaveFileRequest request = CsvRequest(m_strImportDirectory, "Choose tracks file if wanted");
        CStringX tracksFolder;
        CStringX tracksName;
        SplitFilePath(ProposedTracksPath(pointsPath), tracksFolder, tracksName);
        request.fileName = tracksName.IsEmpty() ? ProposedTracksPath(pointsPath) : tracksName;
        tracksPath = ChooseSaveFile(parent, request);
    }

    WaitCursor wait;
    const CSourceMap* series = GetCurrentSourceMap();
    const FeatureCsvWriter writer(series, m_Options.LatLonFormat);
    bool written = true;
    // Each file on its own: a failed one is reported with its own error and
    // the other still tried. The error is read only once its write has run.
    const auto write = [&](auto writeFile, const std::string& path) {
        int error = 0;
        if ((writer.*writeFile)(*collection, path, error))
            return;
        written = false;
        ReportExportFailure(error);
    };
    write(&FeatureCsvWriter::WritePointsFile, pointsPath);
    if (tracksPath)
        write(&FeatureCsvWriter::WriteTracksFile, *tracksPath);
    return written;
}

bool CQuillonView::ExportFeaturesToCsv(QWidget* parent, CDatabaseObjectCollection* collection)
{
    const std::optional<std::string> path = ChooseSaveFile(parent, CsvRequest(m_strImportDirectory, "Choose points file"));
    return path && ExportCsv(parent, collection, CStringX(*path));
}
