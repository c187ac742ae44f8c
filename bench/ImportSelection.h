// The import window over read candidates, as the view opens it, for the
// benchmarks that press its Import; and the program put back as it started
// once a press has been undone.
#pragma once

#include "BenchProgram.h"

#include "app/shell/QuillonDoc.h"
#include "app/view/ViewImportHost.h"
#include "editing/FullImportDialog.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/SQLiteDatabase.h"
#include "foundation/SQLiteDatabaseManager.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace bench {

struct ImportSelection {
    tarnwick::ViewImportHost host;
    CFullImportDialog dialog;

    ImportSelection(CQuillonView& view, CDatabaseObjectCollection& candidates) : host(view), dialog(&view)
    {
        dialog.SetHost(&host);
        dialog.SetUserFeaturesTable(&view.GetUserFeaturesTable());
        dialog.SetCandidates(&candidates);
    }
};

// The dialog's window makes Qt keep a thread-local of its own, created after
// the program and so destroyed before it at exit; the program is therefore
// closed by a handler (closeProgram) registered after the first dialog has gone.
inline void EndImportSelection(std::unique_ptr<ImportSelection>& selection, void (*closeProgram)())
{
    selection.reset();
    static const bool registered = std::atexit(closeProgram) == 0;
    (void)registered;
}

// Puts the program back as it started after a run was undone: the features
// the run loaded leave the cache (as the cache's keeper lets them go when the
// database closes) and the file is rewritten without the pages the rows left,
// so that each run stores as into a database just opened, whichever ran before.
inline void StartAfresh(BenchProgram& program)
{
    program.app->GetDocument()->PurgeCache(0);
    sqlite3* connection = program.app->GetDocument()->GetDatabaseManager()->GetEngine()->GetDatabase()->GetConnection();
    if (sqlite3_exec(connection, "VACUUM", nullptr, nullptr, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "VACUUM: %s\n", sqlite3_errmsg(connection));
}

} // namespace bench
