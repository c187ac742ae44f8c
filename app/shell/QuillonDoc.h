// CQuillonDoc: the document. It reads and writes no file of its own: it is
// the object cache of the user features and owns the user-feature database
// while one is open, and it mails files.
#pragma once

#include "foundation/CommandTarget.h"
#include "foundation/ObjectManager.h"
#include "foundation/StringX.h"

#include <QString>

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

    // "New": forgets the path name; the view reloads its maps after it.
    bool OnNewDocument();

    void LoadRange(CDatabaseObjectCollection* collection, int first, int last) override;
    // On another thread than the one that made the document, the load is
    // handed to the view on the UI thread, and this returns once it has run.
    void LoadCollection(CDatabaseObjectCollection* collection) override;
    void ReloadCollection(CDatabaseObjectCollection* collection, const std::vector<uint32_t>& ids) override;
    CDatabaseObject* GetObject(const tarnwick::ObjectClass* objectClass, uint32_t id) override;
    bool OnObjectEvent(CDatabaseObject* object, int kind) override;
    // Adds every cached id and makes the document the manager of the
    // collection and its loaded objects.
    void AttachCollection(CDatabaseObjectCollection* collection);

    // A new mail with the file attached, in the user's mail program
    // ("xdg-email --attach FILE"); false, after an "Error" message, when the
    // mail program cannot be started.
    bool SendFileByMail(const CStringX& path);

private:
    QString m_title;
    CStringX m_pathName;
};
