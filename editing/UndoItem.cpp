/*
 * Keeps one undoable step as three lists of feature copies and rebuilds features from them. CopyOf
 * turns a feature into a Copy: either its stored record as bytes or, for a navigation route, a
 * detached object from MakeCopy. Append files each Copy and keeps only the first Changed copy per
 * nonzero id, using m_changedIds. MakeFeature reverses CopyOf, and GetHeldBytes estimates what the
 * copies hold.
 */
#include "editing/UndoItem.h"

#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"

namespace {

// Indexed by UndoKind, so the order must follow the enum; entry 0 is the empty name of ukNone.
constexpr const char* kKindNames[kUndoKindCount] = {
    "",     "delete", "move", "draw", "edit", "new", "split", "add waypoint", "create nav route from track",
    "import user features", "join", "remove excess points",
};

// Counts heap bytes only when the capacity is over 15, plus one for the terminating zero: capacity
// 15 gives 0, capacity 40 gives 41.
size_t TextBytes(const std::string& text)
{
    // Short texts live inside the string object itself.
    return text.capacity() > 15 ? text.capacity() + 1 : 0;
}

size_t FeatureBytes(const CUserFeature& feature)
{
    size_t bytes = sizeof(CUserFeature) + TextBytes(feature.GetName()) + TextBytes(feature.GetDescription()) +
                   feature.PathRef().GetCount() * sizeof(CGeoPoint);
    // Recurses into child user features, so nested features are counted with their parent.
    if (const CDatabaseObjectCollection* children = feature.FindChildren()) {
        bytes += sizeof(CDatabaseObjectCollection) + children->GetCount() * (sizeof(ObjectEntry) + 48);
        for (int i = 0; i < children->GetCount(); ++i)
            if (const auto* child = dynamic_cast<const CUserFeature*>(children->GetEntry(i).object))
                bytes += FeatureBytes(*child);
    }
    return bytes;
}

} // namespace

const char* UndoKindName(int kind)
{
    // Kinds outside 0 to kUndoKindCount - 1, such as -1 or 12, give the empty name instead of
    // reading past the table.
    return kind >= 0 && kind < kUndoKindCount ? kKindNames[kind] : "";
}

CUndoItem::CUndoItem(const CStringX& description, int kind) : m_description(description), m_kind(kind) {}

CUndoItem::~CUndoItem() = default;

std::unique_ptr<CUserFeature> CUndoItem::MakeCopy(CUserFeature& feature)
{
    auto copy = std::make_unique<CUserFeature>();
    copy->CopyFrom(&feature);
    copy->SetManager(nullptr);
    copy->OnLastRelease();
    return copy;
}

CUndoItem::Copy CUndoItem::CopyOf(CUserFeature& feature)
{
    Copy copy;
    copy.id = feature.GetId();
    if (feature.GetType() == uftNavigationRoute) {
        copy.route = MakeCopy(feature);
        return copy;
    }
    CByteStream record;
    feature.SaveToStream(record);
    copy.record.assign(reinterpret_cast<const char*>(record.GetData()), static_cast<size_t>(record.GetSize()));
    return copy;
}

void CUndoItem::Append(CopyList list, Copy copy)
{
    // A Changed copy whose id is already in the set is dropped, so a later copy cannot replace the
    // state from before the operation. Id 0 is never checked, so every copy with id 0 is kept.
    if (list == Changed && copy.id != 0 && !m_changedIds.insert(copy.id).second)
        return;
    m_lists[list].push_back(std::move(copy));
}

void CUndoItem::AddDeletedCopy(CUserFeature* feature)
{
    if (feature)
        Append(Deleted, CopyOf(*feature));
}

void CUndoItem::AppendAll(CopyList list, CDatabaseObjectCollection* collection)
{
    if (!collection)
        return;
    for (int i = 0; i < collection->GetCount(); ++i)
        if (auto* feature = dynamic_cast<CUserFeature*>(collection->GetAt(i)))
            Append(list, CopyOf(*feature));
}

void CUndoItem::AddDeletedCopies(CDatabaseObjectCollection* collection)
{
    AppendAll(Deleted, collection);
}

void CUndoItem::AddChangedCopy(CUserFeature* feature)
{
    // Checks the set before CopyOf, so a repeated id costs no serialization; Append checks again
    // for copies that arrive through AddCopyOf.
    if (feature && (feature->GetId() == 0 || !m_changedIds.count(feature->GetId())))
        Append(Changed, CopyOf(*feature));
}

void CUndoItem::AddChangedCopy(std::unique_ptr<CUserFeature> copy)
{
    if (copy)
        AddChangedCopy(copy.get());
}

void CUndoItem::AddCreatedCopy(CUserFeature* feature)
{
    if (feature)
        Append(Created, CopyOf(*feature));
}

void CUndoItem::AddCreatedCopy(CUserFeature* feature, const CByteStream& record)
{
    if (!feature)
        return;
    if (feature->GetType() == uftNavigationRoute) {
        AddCreatedCopy(feature);
        return;
    }
    Copy copy;
    copy.id = feature->GetId();
    copy.record.assign(reinterpret_cast<const char*>(record.GetData()), static_cast<size_t>(record.GetSize()));
    Append(Created, std::move(copy));
}

void CUndoItem::AddCreatedCopies(CDatabaseObjectCollection* collection)
{
    AppendAll(Created, collection);
}

CUserFeature* CUndoItem::MakeFeature(CopyList list, int index) const
{
    const Copy& copy = At(list, index);
    auto* feature = new CUserFeature;
    // A null route means the copy is a record. The feature is loaded from a stream attached to the
    // string's bytes, then given the id kept beside the record.
    if (copy.route) {
        feature->CopyFrom(copy.route.get());
    } else {
        CByteStream record;
        record.AttachData(copy.record.data(), static_cast<int32_t>(copy.record.size()));
        feature->LoadFromStream(record);
        feature->SetId(copy.id);
    }
    feature->AddRef();
    return feature;
}

void CUndoItem::AddCopyOf(CopyList list, const CUndoItem& other, CopyList otherList, int index)
{
    const Copy& source = other.At(otherList, index);
    Copy copy;
    copy.id = source.id;
    copy.record = source.record;
    // The route object is duplicated with MakeCopy because a unique_ptr cannot be shared between
    // two steps; the record string is copied by value.
    if (source.route)
        copy.route = MakeCopy(*source.route);
    Append(list, std::move(copy));
}

bool CUndoItem::IsEmpty() const
{
    return m_lists[Deleted].empty() && m_lists[Changed].empty() && m_lists[Created].empty();
}

size_t CUndoItem::GetHeldBytes() const
{
    // Sums the step object, its description, a flat amount per remembered id and each list's
    // reserved Copy slots. For each copy it adds either its record text or its route's
    // FeatureBytes; a record of capacity 300 adds 301.
    size_t bytes = sizeof(CUndoItem) + TextBytes(m_description) + m_changedIds.size() * 32;
    for (const std::vector<Copy>& list : m_lists) {
        bytes += list.capacity() * sizeof(Copy);
        for (const Copy& copy : list)
            bytes += TextBytes(copy.record) + (copy.route ? FeatureBytes(*copy.route) : 0);
    }
    return bytes;
}
