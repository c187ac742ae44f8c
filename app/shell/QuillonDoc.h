// CQuillonDoc: the document. It reads and writes no file of its own: it is
// the object cache of the user features and owns the user-feature database
// while one is open (every lookup by id goes through the cache and, on a
// miss, to the database), and it mails files.
#pragma once

#include "foundation/CommandTarget.h"
#include "foundation/ObjectManager.h"
#include "foundation/StringX.h"
#include "geodata/features/QuillonDatabaseManager.h"

#include <QString>

#include <functional>
#include <memory>
#include <sys/types.h>

class CQuillonDoc : public CObjectManager, public tarnwick::CommandTarget {
public:
    CQuillonDoc();
    ~CQuillonDoc() override;

    // The title is always "digital", whatever is asked; the main window shows
    // it after the program's name.
    void SetTitle(const QString& title);
    const QString& GetTitle() const { return m_title; }
    // The file named on the command line; the document reads nothing from it.
    void SetPathName(const CStringX& path) { m_pathName = path; }
    const CStringX& GetPathName() const { return m_pathName; }

    // "New": forgets the path name and closes the database; the view reloads
    // its maps after it and opens the database again.
    bool OnNewDocument();

    // Opens the user-feature database file once per document life between
    // closes: true at once while one is open. On a failure no manager is kept
    // and GetOpenFailure tells why.
    bool OpenDatabase(const CStringX& path);
    enum class OpenFailure {
        None,
        Locked,    // another program holds the file; the file itself may be sound
        Unusable,  // not a database, damaged, or of another layout: it may be set aside
        Other,     // access rights, input and output: nothing is known of the file
    };
    OpenFailure GetOpenFailure() const { return m_openFailure; }
    // SQLite's reason, or another, for the last failure.
    const CStringX& GetOpenError() const { return m_openError; }
    // True when the database opened last is another file than the one opened
    // before it (or the first one), so that what refers to the old file's
    // features (undo and redo) must go.
    bool IsNewDatabaseFile() const { return m_bNewDatabaseFile; }
    CQuillonDatabaseManager* GetDatabaseManager() const { return m_pDatabaseManager.get(); }

    // The cached ids and then every id the database stores, so that a
    // collection made just after the file opened (nothing cached yet) still
    // names every feature.
    void AttachCollection(CDatabaseObjectCollection* collection) override;
    void LoadRange(CDatabaseObjectCollection* collection, int first, int last) override;
    // On another thread than the one that made the document, the load is
    // handed to the view on the UI thread, and this returns once it has run.
    void LoadCollection(CDatabaseObjectCollection* collection) override;
    CDatabaseObject* GetObject(const tarnwick::ObjectClass* objectClass, uint32_t id) override;
    // Stores the change first: when it cannot be stored, false, and the cache
    // and the object's flags stay as they were.
    bool OnObjectEvent(CDatabaseObject* object, int kind) override;
    // Every loaded feature of the collection, created or changed, stored in
    // one go and cached; false, with nothing stored, when that failed. The
    // sink sees the record each is stored as.
    bool StoreCollection(CDatabaseObjectCollection* collection,
                         const std::function<void(CDatabaseObject&, const CByteStream&)>& sink = {});

    // A new mail with the file attached, in the user's mail program
    // ("xdg-email --attach FILE"); false, after an "Error" message, when the
    // mail program cannot be started.
    bool SendFileByMail(const CStringX& path);

private:
    void CloseDatabase();

    std::unique_ptr<CQuillonDatabaseManager> m_pDatabaseManager;
    QString m_title;
    CStringX m_pathName;
    OpenFailure m_openFailure = OpenFailure::None;
    CStringX m_openError;
    CStringX m_loggedOpenFailure;
    // The file opened last, by path and by the file itself.
    struct FileIdentity {
        CStringX path;
        dev_t device = 0;
        ino_t inode = 0;
        bool known = false;
    } m_lastFile;
    bool m_bNewDatabaseFile = false;
};
