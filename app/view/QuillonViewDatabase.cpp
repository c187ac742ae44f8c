// The map without its user-feature database: the commands that store user
// features wait for it, and the housekeeping timer tries it again.
#include "app/view/QuillonView.h"

#include "app/commands/CommandTable.h"
#include "app/shell/QuillonDoc.h"

using namespace tarnwick;

namespace {

// Every command that makes or stores user features with none to start from:
// the imports (from a file, a Quillon Pro file, another database, the GPS),
// live capture of a track and of an averaged point, the new point, track,
// track in draw mode and navigation route, a feature made from a map object,
// measuring (its line is a stored route while it runs), undo and redo, and
// compacting the file. The commands on an existing feature need one from the
// database and stay disabled without it anyway.
constexpr int kStoringCommands[] = {
    31845, 31831, 31843, 31846, 31881, 31882, 31825, 31972, ID_NEW_TRACK_IN_DRAW_MODE, 32008, 31984, 31866,
    ID_EDIT_UNDO, ID_EDIT_REDO, ID_COMPACT_DATABASE,
};

} // namespace

bool CQuillonView::HasUserFeatureDatabase() const
{
    return m_pDocument && m_pDocument->GetDatabaseManager();
}

void CQuillonView::RegisterDatabaseConditions()
{
    for (int id : kStoringCommands)
        AddCommandCondition(id, [this] { return HasUserFeatureDatabase(); });
}

void CQuillonView::RetryUserFeatureDatabase()
{
    // Not while a mode or the 3D view works on the features the table gives.
    if (!IsFree() || IsInEditMode() || m_b3DMode || !OpenUserFeatureDatabase(m_Options.DatabasePath))
        return;
    ForgetStepsOfOtherFile();
    BuildUserFeatureTable();
    ReloadVisibleFeatures();
    InvalidateWindow();
}
