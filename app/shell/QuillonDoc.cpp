/*
 * Implements the document as an object cache bound to at most one database manager at a time.
 * OpenDatabase creates the manager, starts the keeper thread and records which file was opened;
 * CloseDatabase and the destructor close the manager. Lookups, loads and stores hand the manager,
 * which may be null, to the CObjectManager helpers. Loads asked for from another thread go through
 * the view on the UI thread.
 */
#include "app/shell/QuillonDoc.h"

#include "app/shell/MainFrame.h"
#include "app/shell/QuillonApp.h"
#include "app/view/QuillonView.h"
#include "foundation/DatabaseObject.h"
#include "foundation/DebugLog.h"
#include "foundation/DatabaseObjectCollection.h"
#include "platform/MessageBox.h"

#include <QProcess>

#include <sys/stat.h>

namespace {
constexpr const char* kDocumentTitle = "digital";
}

CQuillonDoc::CQuillonDoc() : m_title(QString::fromLatin1(kDocumentTitle)) {}

CQuillonDoc::~CQuillonDoc()
{
    // Stopping the keeper is left to the object cache's own destructor.
    if (m_pDatabaseManager) {
        m_pDatabaseManager->Close();
        m_pDatabaseManager.reset();
    }
}

// The requested title is ignored: m_title is reset to the fixed title and passed to the main
// window, if one exists.
void CQuillonDoc::SetTitle(const QString&)
{
    m_title = QString::fromLatin1(kDocumentTitle);
    if (CQuillonApp* app = GetApp(); app && app->GetMainFrame())
        app->GetMainFrame()->UpdateTitle(m_title);
}

bool CQuillonDoc::OnNewDocument()
{
    m_pathName.Empty();
    CloseDatabase();
    return true;
}

void CQuillonDoc::CloseDatabase()
{
    if (!m_pDatabaseManager)
        return;
    StopKeeperThread(); // lets go of every cached object
    m_pDatabaseManager->Close();
    m_pDatabaseManager.reset();
}

bool CQuillonDoc::OpenDatabase(const CStringX& path)
{
    // While a manager is held this returns true without reopening, even for a different path; only
    // CloseDatabase lets another path be tried.
    if (m_pDatabaseManager)
        return true;
    m_openFailure = OpenFailure::None;
    m_openError.Empty();
    try {
        auto manager = std::make_unique<CQuillonDatabaseManager>(path);
        manager->SetLogOpenFailures(false);
        if (manager->Open() == CDatabaseManager::OpenFailed) {
            // Locked is tested before Unusable, so a failure that reports both counts as Locked.
            m_openFailure = manager->WasLocked()     ? OpenFailure::Locked
                            : manager->WasUnusable() ? OpenFailure::Unusable
                                                     : OpenFailure::Other;
            m_openError = manager->GetLastError();
            // The view tries a failed file again every few seconds: the log
            // hears of a failure once, until the file fails otherwise or opens.
            const CStringX entry = "Cannot use database " + path + ": " + m_openError;
            if (entry != m_loggedOpenFailure)
                DebugLog(entry);
            m_loggedOpenFailure = entry;
            return false;
        }
        m_loggedOpenFailure.Empty();
        m_pDatabaseManager = std::move(manager);
    } catch (const std::exception& error) {
        m_openFailure = OpenFailure::Other;
        m_openError = error.what();
        return false;
    }
    StartKeeperThread();

    struct stat status {};
    // When stat fails, known stays false, and that alone marks the file as new.
    FileIdentity opened{path, 0, 0, ::stat(path.c_str(), &status) == 0};
    if (opened.known) {
        opened.device = status.st_dev;
        opened.inode = status.st_ino;
    }
    // For example, reopening the same path after the file was replaced gives a different inode, so
    // the file counts as new even though the path matches.
    m_bNewDatabaseFile = !m_lastFile.known || !opened.known || m_lastFile.path != opened.path ||
                         m_lastFile.device != opened.device || m_lastFile.inode != opened.inode;
    m_lastFile = opened;
    return true;
}

void CQuillonDoc::AttachCollection(CDatabaseObjectCollection* collection)
{
    if (!collection)
        return;
    CObjectManager::AttachCollection(collection);
    if (m_pDatabaseManager)
        m_pDatabaseManager->LoadAllIds(collection);
}

void CQuillonDoc::LoadRange(CDatabaseObjectCollection* collection, int first, int last)
{
    ResolveFromCacheAndDatabase(m_pDatabaseManager.get(), collection, first, last);
}

void CQuillonDoc::LoadCollection(CDatabaseObjectCollection* collection)
{
    // On the owning thread the load runs here at once. On any other thread, SendToView blocks
    // until the view has run it on the UI thread, and nothing is loaded when there is no
    // application.
    if (IsOwningThread()) {
        LoadRange(collection, 0, -1);
        return;
    }
    if (CQuillonApp* app = GetApp())
        app->SendToView([collection](CQuillonView& view) { return view.OnLoadCollection(collection); });
}

CDatabaseObject* CQuillonDoc::GetObject(const tarnwick::ObjectClass* objectClass, uint32_t id)
{
    // While no database is open, the null manager is passed on unchanged to the cache helper.
    return FindOrLoad(m_pDatabaseManager.get(), objectClass, id);
}

bool CQuillonDoc::OnObjectEvent(CDatabaseObject* object, int kind)
{
    return StoreAndCache(m_pDatabaseManager.get(), object, kind);
}

bool CQuillonDoc::StoreCollection(CDatabaseObjectCollection* collection,
                                  const std::function<void(CDatabaseObject&, const CByteStream&)>& sink)
{
    return StoreAllAndCache(m_pDatabaseManager.get(), collection, sink);
}

bool CQuillonDoc::SendFileByMail(const CStringX& path)
{
    // An argument list, never a shell line: the path reaches the mail program as it is.
    if (QProcess::startDetached(QStringLiteral("xdg-email"),
                                {QStringLiteral("--attach"), QString::fromStdString(path)}))
        return true;
    tarnwick::ShowMessageBox("The e-mail program could not be started (xdg-email).", "Error",
                             tarnwick::MessageButtons::Ok, tarnwick::MessageIcon::Error);
    return false;
}
