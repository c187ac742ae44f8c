#include "geodata/features/UserFeature.h"

#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/Latin1Text.h"
#include "geodata/features/FeatureDrapeLock.h"

#include <algorithm>
#include <limits>

TARNWICK_IMPLEMENT_OBJECT_CLASS(CUserFeature)

CUserFeature::CUserFeature() = default;

// The child collection releases its objects as it goes.
CUserFeature::~CUserFeature() = default;

// ---------------------------------------------------------------- database object

void CUserFeature::CopyFrom(const CDatabaseObject* other)
{
    CDatabaseObject::CopyFrom(other);
    const auto* source = dynamic_cast<const CUserFeature*>(other);
    if (!source || source == this)
        return;
    m_description = source->m_description;
    m_type = source->m_type;
    m_path = source->m_path;
    ForgetPathLength();
    m_group1 = source->m_group1;
    m_group2 = source->m_group2;
    m_root = source->m_root;
    m_shortName = source->m_shortName;
    m_dontShowName = source->m_dontShowName;
    m_hideOnScreen = source->m_hideOnScreen;
    m_hideOnPrintout = source->m_hideOnPrintout;
    m_fontColor = source->m_fontColor;
    m_trackColor = source->m_trackColor;
    m_fontSize = source->m_fontSize;
    m_reportPrintOrder = source->m_reportPrintOrder;
    m_symbol = source->m_symbol;
    m_photoPaths = source->m_photoPaths;
    m_gpsColor = source->m_gpsColor;
    m_gpsProximity = source->m_gpsProximity;
    m_gridKind = source->m_gridKind;
    m_top = source->m_top;
    m_left = source->m_left;
    m_bottom = source->m_bottom;
    m_right = source->m_right;
    m_boundsValid = source->m_boundsValid;
    m_layout = source->m_layout;
    m_lineStyle = source->m_lineStyle;
    m_link = source->m_link;
    m_popupFile = source->m_popupFile;
    m_alpha = source->m_alpha;
    m_flyPitchAngle = source->m_flyPitchAngle;
    m_flySpeed = source->m_flySpeed;
    m_flyClearance = source->m_flyClearance;
    m_presentPoint = source->m_presentPoint;
    if (m_type == uftNavigationRoute) {
        // Stored children are shared, children only in memory are cloned.
        if (source->m_children)
            GetChildren()->CopyFrom(*source->m_children);
        else
            GetChildren()->RemoveAll();
    }
}

void CUserFeature::OnLastRelease()
{
    if (!m_children)
        return;
    // A child without an id exists nowhere else: unloading it would lose it
    // for good (a point of an imported file before it is stored, or of a
    // record that did not name its point).
    for (int i = 0; i < m_children->GetCount(); ++i)
        if (m_children->GetIdAt(i) != 0)
            m_children->UnloadAt(i);
}

void CUserFeature::SetName(const CStringX& name)
{
    CDatabaseObject::SetName(CStringX(name.substr(0, tarnwick::Utf8CharsPrefixLength(name, kMaxNameLength))));
    m_labelFontHeight = 0; // the label's extent is measured again
}

void CUserFeature::SetManager(CObjectManager* manager)
{
    CDatabaseObject::SetManager(manager);
    if (m_children)
        m_children->SetManager(manager);
}

// ---------------------------------------------------------------- children

CDatabaseObjectCollection* CUserFeature::GetChildren()
{
    if (!m_children)
        m_children = std::make_unique<CDatabaseObjectCollection>(&CUserFeature::ClassInfo, GetManager());
    return m_children.get();
}

void CUserFeature::AddChild(CUserFeature* point)
{
    // A route within a route has no stored form that could be read back.
    if (!point || point->GetType() == uftNavigationRoute)
        return;
    // Appended even when the route names the point already: a route may come
    // back to a point it passed.
    if (point->GetId() != 0)
        GetChildren()->AppendId(point->GetId());
    else
        GetChildren()->Add(point);
    m_boundsValid = false;
}

CGeoPath CUserFeature::BuildNavRoutePath(int gridKind) const
{
    CGeoPath path(gridKind);
    if (!m_children)
        return path;
    for (int i = 0; i < m_children->GetCount(); ++i) {
        auto* child = dynamic_cast<CUserFeature*>(m_children->GetAt(i));
        if (!child || !child->SetGridKind(gridKind))
            continue;
        CGeoPoint root = child->m_root;
        path.AddPointInKind(root);
    }
    return path;
}

void CUserFeature::RebuildNavRoutePath()
{
    if (m_type == uftNavigationRoute)
        m_path = BuildNavRoutePath(m_gridKind);
}

// ---------------------------------------------------------------- position

void CUserFeature::SetRoot(const CGeoPoint& point)
{
    m_root = point;
    m_boundsValid = false;
}

CGeoPath& CUserFeature::GetPath()
{
    RebuildNavRoutePath();
    return m_path;
}

void CUserFeature::SetPath(const CGeoPath& path)
{
    m_path = path;
    m_boundsValid = false;
    ForgetPathLength();
}

CGeoPoint CUserFeature::GetEndPoint() const
{
    if (m_path.IsEmpty())
        return CGeoPoint();
    return m_joinEnd == 1 ? m_path.GetAt(0) : m_path.GetAt(m_path.GetCount() - 1);
}

CGeoPoint CUserFeature::GetFirstPathPoint() const
{
    return m_path.IsEmpty() ? CGeoPoint() : m_path.GetAt(0);
}

CGeoPoint CUserFeature::GetLastPathPoint() const
{
    return m_path.IsEmpty() ? CGeoPoint() : m_path.GetAt(m_path.GetCount() - 1);
}

void CUserFeature::ChooseNearerEnd(int north, int east)
{
    if (GetPath().IsEmpty())
        return;
    auto squaredDistance = [north, east](const CGeoPoint& point) {
        if (point.gridKind == 0)
            return std::numeric_limits<int64_t>::max();
        const int64_t dn = int64_t{point.north} - north;
        const int64_t de = int64_t{point.east} - east;
        return dn * dn + de * de;
    };
    const int64_t toFirst = squaredDistance(GetFirstPathPoint());
    const int64_t toLast = squaredDistance(GetLastPathPoint());
    m_joinEnd = toLast <= toFirst ? 2 : 1;
}

bool CUserFeature::SetGridKind(int kind)
{
    std::lock_guard featuresLock(tarnwick::FeatureDrapeLock());
    return ConvertToGrid(kind);
}

bool CUserFeature::ConvertToGrid(int kind)
{
    if (!m_root.EnsureGrid(kind))
        return false;
    if (GetKind() != 0)
        m_path.SetGridKind(kind);
    if (m_type == uftNavigationRoute && m_children) {
        // Only the children at hand: converting must not load anything. They
        // are converted as the route is: under the lock SetGridKind holds, or
        // without it while the route is being read.
        for (int i = 0; i < m_children->GetCount(); ++i)
            if (auto* child = dynamic_cast<CUserFeature*>(m_children->GetEntry(i).object))
                child->ConvertToGrid(kind);
    }
    // A feature already in the grid is left as it is: threads reading it see no write.
    if (m_gridKind != kind)
        m_gridKind = kind;
    return true;
}

void CUserFeature::Reverse()
{
    if (GetKind() == 0)
        return;
    m_path.Reverse();
    ForgetPathLength();
    if (m_type == uftNavigationRoute && m_children)
        m_children->Reverse();
}

// ---------------------------------------------------------------- extent

CGeoPath::LatLonBounds CUserFeature::CurrentPathBounds() const
{
    if (m_boundsValid)
        return {m_left, m_right, m_top, m_bottom};
    if (m_type == uftNavigationRoute)
        return BuildNavRoutePath(m_gridKind).GetLatLonBounds();
    return m_path.GetLatLonBounds();
}

void CUserFeature::ComputeBounds()
{
    RebuildNavRoutePath();
    const CGeoPath::LatLonBounds bounds = m_path.GetLatLonBounds();
    SetBounds(bounds.maxLatitude, bounds.minLongitude, bounds.minLatitude, bounds.maxLongitude);
}

void CUserFeature::SetBounds(int32_t top, int32_t left, int32_t bottom, int32_t right)
{
    m_top = top;
    m_left = left;
    m_bottom = bottom;
    m_right = right;
    m_boundsValid = true;
}

// ---------------------------------------------------------------- comparison and GPS names

bool CUserFeature::IsSame(const CUserFeature& other) const
{
    if (GetName() != other.GetName() || m_description != other.m_description)
        return false;
    CByteStream mine;
    CByteStream theirs;
    Write(mine);
    other.Write(theirs);
    return mine.Equals(theirs);
}

namespace {

constexpr std::string_view kGpsSigns = "-+ ():;?*/\"$!#";

bool IsVowel(char ch)
{
    return std::string_view("aeiouAEIOU").find(ch) != std::string_view::npos;
}

bool IsGpsSign(char ch)
{
    return kGpsSigns.find(ch) != std::string_view::npos;
}

bool IsAllowedGpsCharacter(char ch, bool lowercaseAllowed)
{
    if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))
        return true;
    if (lowercaseAllowed)
        return (ch >= 'a' && ch <= 'z') || IsGpsSign(ch);
    return ch == '-' || ch == '+' || ch == ' ';
}

// Walks from the last character down to the lowest index, deleting the
// characters the test picks while the text is longer than the maximum.
template <typename Test> void DropFromEnd(CStringX& text, size_t lowest, size_t maximum, Test picks)
{
    for (size_t i = text.size(); i-- > lowest && text.size() > maximum;)
        if (picks(text[i]))
            text.erase(i, 1);
}

} // namespace

CStringX CUserFeature::MakeGpsName(const CStringX& text, int maximumLength, bool lowercaseAllowed)
{
    CStringX name = tarnwick::PlainMacronVowels(text);
    if (!lowercaseAllowed)
        name.MakeUpper();
    name.Trim();
    // Every byte of a character beyond ASCII goes, so such characters go whole.
    std::erase_if(name, [&](char ch) { return !IsAllowedGpsCharacter(ch, lowercaseAllowed); });
    if (maximumLength <= 0)
        return name;
    const size_t maximum = static_cast<size_t>(maximumLength);
    DropFromEnd(name, 1, maximum, IsVowel); // the first character stays in this pass
    DropFromEnd(name, 0, maximum, IsGpsSign);
    if (name.size() > maximum)
        name.resize(maximum);
    return name;
}
