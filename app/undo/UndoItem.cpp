/*
 * Builds the undo steps of user-feature edits. Each step owns three collections of detached
 * copies: features deleted, features changed (as they were before the change) and features
 * created. MakeCopy makes each copy and Append hands it to its collection, which keeps it from
 * then on. GetHeldBytes estimates what a step holds by walking its copies and their children, for
 * the undo stacks' accounting.
 */
#include "app/undo/UndoItem.h"

#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"

namespace {

// The order must follow UndoKind, since the kind is the index: ukJoin is 10, so kKindNames[10] is
// "join".
constexpr const char* kKindNames[kUndoKindCount] = {
    "",     "delete", "move", "draw", "edit", "new", "split", "add waypoint", "create nav route from track",
    "import user features", "join", "remove excess points",
};

// A capacity of 40 counts 41 bytes, one more for the terminator; a capacity of 15 or less counts
// none.
size_t TextBytes(const std::string& text)
{
    // Short texts live inside the string object itself.
    return text.capacity() > 15 ? text.capacity() + 1 : 0;
}

// For a feature with 3 children, this adds the collection object, 3 entries with their fixed
// extra, and each child's own bytes, counted by the same function.
size_t FeatureBytes(const CUserFeature& feature)
{
    size_t bytes = sizeof(CUserFeature) + TextBytes(feature.GetName()) + TextBytes(feature.GetDescription()) +
                   feature.PathRef().GetCount() * sizeof(CGeoPoint);
    for (const CStringX& path : feature.GetPhotoPaths())
        bytes += sizeof(CStringX) + TextBytes(path);
    if (const CDatabaseObjectCollection* children = feature.FindChildren()) {
        bytes += sizeof(CDatabaseObjectCollection) + children->GetCount() * (sizeof(ObjectEntry) + 48);
        for (int i = 0; i < children->GetCount(); ++i)
            if (const auto* child = dynamic_cast<const CUserFeature*>(children->GetEntry(i).object))
                bytes += FeatureBytes(*child);
    }
    return bytes;
}

size_t CollectionBytes(const CDatabaseObjectCollection& collection)
{
    size_t bytes = sizeof(CDatabaseObjectCollection) + collection.GetCount() * (sizeof(ObjectEntry) + 48);
    for (int i = 0; i < collection.GetCount(); ++i)
        if (const auto* copy = dynamic_cast<const CUserFeature*>(collection.GetEntry(i).object))
            bytes += FeatureBytes(*copy);
    return bytes;
}

std::unique_ptr<CDatabaseObjectCollection> NewCollection()
{
    return std::make_unique<CDatabaseObjectCollection>(&CUserFeature::ClassInfo, nullptr);
}

} // namespace

const char* UndoKindName(int kind)
{
    // Negative or too-large kinds give "" instead of reading past the table.
    return kind >= 0 && kind < kUndoKindCount ? kKindNames[kind] : "";
}

CUndoItem::CUndoItem(const CStringX& description, int kind)
    : m_description(description), m_kind(kind), m_deleted(NewCollection()), m_changed(NewCollection()),
      m_created(NewCollection())
{
}

CUndoItem::~CUndoItem() = default;

std::unique_ptr<CUserFeature> CUndoItem::MakeCopy(CUserFeature& feature)
{
    auto copy = std::make_unique<CUserFeature>();
    copy->CopyFrom(&feature);
    // The copy answers to no document: it is matched by id when applied.
    copy->SetManager(nullptr);
    copy->OnLastRelease();
    return copy;
}

void CUndoItem::Append(CDatabaseObjectCollection& collection, std::unique_ptr<CUserFeature> copy)
{
    collection.Add(copy.release()); // the entry's reference owns it now
}

void CUndoItem::AddDeletedCopy(CUserFeature* feature)
{
    if (feature)
        Append(*m_deleted, MakeCopy(*feature));
}

void CUndoItem::AddDeletedCopies(CDatabaseObjectCollection* collection)
{
    if (!collection)
        return;
    // The dynamic_cast gives null for an entry that is not a user feature, and AddDeletedCopy
    // skips null.
    for (int i = 0; i < collection->GetCount(); ++i)
        AddDeletedCopy(dynamic_cast<CUserFeature*>(collection->GetAt(i)));
}

void CUndoItem::AddChangedCopy(CUserFeature* feature)
{
    // A copy with id 0 (not yet stored) is always appended, since FindIndex cannot tell such
    // features apart. If feature 7 is edited twice in one step, only the copy made before the
    // first edit stays.
    if (feature && (feature->GetId() == 0 || m_changed->FindIndex(feature->GetId()) < 0))
        Append(*m_changed, MakeCopy(*feature));
}

void CUndoItem::AddChangedCopy(std::unique_ptr<CUserFeature> copy)
{
    if (copy && (copy->GetId() == 0 || m_changed->FindIndex(copy->GetId()) < 0))
        Append(*m_changed, std::move(copy));
}

void CUndoItem::AddCreatedCopy(CUserFeature* feature)
{
    if (feature)
        Append(*m_created, MakeCopy(*feature));
}

void CUndoItem::AddCreatedCopies(CDatabaseObjectCollection* collection)
{
    if (!collection)
        return;
    for (int i = 0; i < collection->GetCount(); ++i)
        AddCreatedCopy(dynamic_cast<CUserFeature*>(collection->GetAt(i)));
}

bool CUndoItem::IsEmpty() const
{
    // A step counts as empty only when all three collections are.
    return m_deleted->IsEmpty() && m_changed->IsEmpty() && m_created->IsEmpty();
}

size_t CUndoItem::GetHeldBytes() const
{
    return sizeof(CUndoItem) + TextBytes(m_description) + CollectionBytes(*m_deleted) + CollectionBytes(*m_changed) +
           CollectionBytes(*m_created);
}
