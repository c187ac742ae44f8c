#include "app/shell/QuillonDoc.h"

#include "app/shell/MainFrame.h"
#include "app/shell/QuillonApp.h"
#include "app/view/QuillonView.h"
#include "foundation/DatabaseObject.h"
#include "foundation/DatabaseObjectCollection.h"
#include "platform/MessageBox.h"

#include <QProcess>

namespace {
constexpr const char* kDocumentTitle = "digital";
}

CQuillonDoc::CQuillonDoc() : m_title(QString::fromLatin1(kDocumentTitle)) {}

CQuillonDoc::~CQuillonDoc() = default;

void CQuillonDoc::SetTitle(const QString&)
{
    m_title = QString::fromLatin1(kDocumentTitle);
    if (CQuillonApp* app = GetApp(); app && app->GetMainFrame())
        app->GetMainFrame()->UpdateTitle(m_title);
}

bool CQuillonDoc::OnNewDocument()
{
    m_pathName.Empty();
    return true;
}

void CQuillonDoc::LoadRange(CDatabaseObjectCollection* collection, int first, int last)
{
    if (!collection || !collection->ClampRange(first, last))
        return;
    for (int i = first; i <= last; ++i) {
        const ObjectEntry& entry = collection->GetEntry(i);
        if (entry.object || entry.id == 0)
            continue;
        if (CDatabaseObject* cached = FindCached(entry.id)) {
            collection->SetAt(i, cached);
            cached->Release();
        }
    }
}

void CQuillonDoc::LoadCollection(CDatabaseObjectCollection* collection)
{
    if (IsOwningThread()) {
        LoadRange(collection, 0, -1);
        return;
    }
    if (CQuillonApp* app = GetApp())
        app->SendToView([collection](CQuillonView& view) { return view.OnLoadCollection(collection); });
}

void CQuillonDoc::ReloadCollection(CDatabaseObjectCollection* collection, const std::vector<uint32_t>& ids)
{
    collection->RemoveAll();
    collection->AddIds(ids);
    collection->SetManager(this);
    LoadCollection(collection);
}

CDatabaseObject* CQuillonDoc::GetObject(const tarnwick::ObjectClass*, uint32_t id)
{
    if (id == 0)
        return nullptr;
    return FindCached(id);
}

bool CQuillonDoc::OnObjectEvent(CDatabaseObject* object, int kind)
{
    if (!object)
        return false;
    if (kind == ObjectDeleted)
        object->SetDeleted(true);
    else if (!object->IsCached())
        AddToCache(object);
    return true;
}

void CQuillonDoc::AttachCollection(CDatabaseObjectCollection* collection)
{
    AddCachedIds(collection);
    collection->SetManager(this);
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
