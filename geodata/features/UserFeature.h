// CUserFeature: one thing the user keeps on top of the maps: a point of
// interest, a track, a route or a navigation route, with its names, groups,
// Garmin symbol and colour, display settings, position or path, and the child
// points of a navigation route. Its stream record, feature-file row and GPX
// elements are written and read here too (UserFeatureRecord.cpp,
// UserFeatureXml.cpp, UserFeatureGpx.cpp).
#pragma once

#include "foundation/DatabaseObject.h"
#include "foundation/StringX.h"
#include "foundation/StringXVector.h"
#include "geodata/features/UserFeatureTypes.h"
#include "geodata/geometry/GeoPath.h"
#include "geodata/geometry/GeoPoint.h"
#include "geodata/geometry/MapRect.h"

#include <QRect>
#include <QSize>
#include <cstdint>
#include <memory>

class CByteStream;
class CDatabaseObjectCollection;
class CGarminObject;
class CGarminRoute;
class CGarminTrack;
class CQuillonOptions;
class QPainter;
class CParameterStreamer;
class CXmlObject;
class CXmlObjectCollection;
class IStreamReader;
class QPaintDevice;

namespace tarnwick {
class IFeatureViewport;
}

class CUserFeature : public CDatabaseObject {
    TARNWICK_DECLARE_OBJECT_CLASS(CUserFeature)

public:
    // Names are kept to this many characters.
    static constexpr int kMaxNameLength = 100;

    CUserFeature();
    ~CUserFeature() override;
    CUserFeature(const CUserFeature&) = delete;
    CUserFeature& operator=(const CUserFeature&) = delete;

    // ---- Database object ----
    // Everything the user sees and stores, with the children of a navigation
    // route shared when stored and cloned when only in memory. The editing
    // marks and the label extent stay as they were.
    void CopyFrom(const CDatabaseObject* other) override;
    // Lets go of the children that the database can give back (those with an
    // id); children held only in memory stay.
    void OnLastRelease() override;
    // Keeps the first 100 characters (never half a UTF-8 sequence).
    void SetName(const CStringX& name) override;
    void SetManager(CObjectManager* manager) override;

    // ---- Stream record ----
    // A leading int32 0 (the id is the row's key), name and description
    // NUL-terminated, the settings block, then the path (tracks, routes) or the
    // child records (navigation routes).
    void Write(CByteStream& stream) const override;
    void WriteParameters(CByteStream& stream) const;
    // Reads a record within its bytes. A damaged record keeps what was sound,
    // takes defaults for the rest and reports why through GetReadDamage.
    void Read(IStreamReader& reader) override;
    void ReadParameters(CByteStream& block);
    const char* GetReadDamage() const override { return m_readDamage; }
    // The damage of a route found inside a route (records and rows nest one level only).
    static constexpr const char* kNestedRouteDamage = "a navigation route holds a navigation route";
    bool IsDamaged() const { return m_readDamage != nullptr; }

    // ---- Feature-file rows ----
    // The 30 columns of a feature file, in order (a null ends the list).
    static const char* const* XmlColumns();
    static void AddXmlColumns(CXmlObjectCollection& collection);
    void WriteXml(CXmlObject& row);
    // What a point row without any coordinate cell stands for. A feature file
    // writes no cell for a coordinate of 0, so there such a row is a point
    // whose position was never set (a real 0° 0° cannot be told from it); the
    // GPX reader leaves out the points without a position and writes such a
    // row for a real 0° 0°.
    enum class BlankPointRow { NoPosition, ZeroZero };
    // A row that gives the feature no place of its own, and path rows that
    // give no point, are marked (see IsRootUnplaced) for the import.
    void ReadXml(const CXmlObject& row, BlankPointRow blank = BlankPointRow::NoPosition);
    // The "NavigationPoints" collection: one row per child that can be had.
    std::unique_ptr<CXmlObjectCollection> WriteNavigationPointsXml();
    void ReadNavigationPointsXml(const CXmlObjectCollection* collection);

    // ---- GPX ----
    // Appends the feature's wpt, rte or trk element. With descriptionInDesc
    // (receivers that read them swapped) desc carries the description and cmt
    // the name; without it the other way round. cmt comes first either way.
    void WriteGpx(CByteStream& stream, bool descriptionInDesc);
    void WriteGpxBody(CByteStream& stream, bool descriptionInDesc);
    // The lat and lon attributes, the end of the start tag, and the ele and time lines.
    static void WriteGpxPoint(CByteStream& stream, const CGeoPoint& point);

    // Width and height in pixels of the name label as the viewport draws it,
    // measured on the paint device (the screen when null); cached per height.
    QSize GetLabelExtent(const tarnwick::IFeatureViewport& viewport, QPaintDevice* device);

    // ---- Mouse editing (UserFeatureEdit.cpp). Positions and radii are ground
    // units of the feature's grid kind; each grows the caller's invalidation
    // rectangle and marks the feature edited when it changes the path ----
    // Pushes the path points inside the circle to its edge and tidies the
    // stretch; the first and last points never move. True when a run moved.
    bool EditInCircle(int centreNorth, int centreEast, CMapRect& rect, int radius);
    // Removes end points inside the circle while two points remain.
    bool EraseEndsInCircle(int centreNorth, int centreEast, CMapRect& rect, int radius);
    // Extends the nearer end (the last on a tie) toward the position when it lies between the two distances.
    bool ExtendToward(int north, int east, CMapRect& rect, int minimumDistance, int maximumDistance);
    // The end ExtendToward would take for the position: 1 the last, 0 the
    // first, -1 when neither lies within the distance.
    int NearerEndWithin(int north, int east, int maximumDistance) const;
    // Adds points on the straight line from the last (or first) point to the
    // position, about spacing apart; the position becomes the new end.
    void ExtendEnd(bool atEnd, int north, int east, CMapRect& rect, int spacing);
    // The part of the path after its point nearest the position, as a new
    // feature (id 0); this one keeps the part before. Null when nothing splits.
    std::unique_ptr<CUserFeature> SplitAtPoint(int north, int east);
    // The pieces between time gaps of at least the hours, each of two points
    // or more, as new features (id 0). Empty for hours of 0 or less.
    std::unique_ptr<CDatabaseObjectCollection> SplitByTimeGap(double hours);
    // Puts the point feature on the route's nearest leg at the position, with
    // altitude and time taken between the leg's ends. Needs two children.
    void InsertNavPoint(CUserFeature* point, int north, int east);

    // ---- Measures and extents (UserFeatureMeasure.cpp) ----
    // Grid distance and grid bearing (degrees from north) from child index - 1
    // to child index; 0 and 0 when either cannot be had.
    void GetLegDistanceBearing(double& distance, double& bearing, int index);
    // Squared ground distance to the root or the nearest leg, weighted 4 for
    // tracks and routes and 9 for navigation routes; the largest value when
    // there is no grid position.
    uint64_t HitDistance(int north, int east);
    // Metres along the path thinned at 80 m. The thinning before the last
    // point is kept, so that points appended at the end cost only themselves.
    double GetPathLength();
    // The symbol's size for a label class 1..4 (0 for others).
    int GetSymbolSize(int symbolClass) const;
    // Ground bounds of path (or root) and name label, with a margin.
    void GetBoundingRect(CMapRect& rect, const tarnwick::IFeatureViewport& viewport, QPaintDevice* device);
    // Ground bounds of the path, or the root of a point.
    void GetPathBounds(CMapRect& rect);
    // Latitude/longitude extent of path (or root) and name label.
    void GetLatLonExtent(CGeoPath::LatLonBounds& extent, const tarnwick::IFeatureViewport& viewport,
                         QPaintDevice* device);
    // The name label's box in pixels (left, top, right, bottom as setCoords takes them).
    QRect GetLabelRect(const tarnwick::IFeatureViewport& viewport, QPaintDevice* device);
    void GetLabelMapRect(CMapRect& rect, const tarnwick::IFeatureViewport& viewport, QPaintDevice* device);

    // ---- Texts (UserFeatureText.cpp), in the options' units ----
    static CStringX FormatDistance(double metres, const CQuillonOptions& options);
    static CStringX FormatAltitude(int metres, const CQuillonOptions& options, int grade);
    CStringX GetTimeAltitudeText(int north, int east, const CQuillonOptions& options);
    CStringX GetTooltipText(int north, int east, const CQuillonOptions& options);
    // notation: the options' "LatLonFormat".
    CStringX GetCoordinateText(int notation);
    CStringX GetCoordinateTextFor(const CGeoPoint& start, const CGeoPoint& end, bool gridForm, int notation) const;
    CStringX GetLengthAreaText(const CQuillonOptions& options);
    CStringX GetRiseFallText(const CQuillonOptions& options) const;

    // ---- Drawing (UserFeatureDraw.cpp) ----
    // Symbol, line and label in the viewport's pixels; nothing without a grid kind.
    void Draw(const tarnwick::IFeatureViewport& viewport, QPainter& painter);
    // The pixels the drawing may reach beyond the ground bounds on every side:
    // the marks of a path's ends keep their size whatever the scale, and a
    // wide pen or a large symbol can outgrow the bounds' margin.
    int GetScreenReach(const tarnwick::IFeatureViewport& viewport) const;

    // ---- Children of a navigation route ----
    // Created on first use (element class CUserFeature, this feature's manager).
    CDatabaseObjectCollection* GetChildren();
    CDatabaseObjectCollection* FindChildren() const { return m_children.get(); }
    // A stored feature is added by id (once more when the route names it
    // already), an unsaved one as the object itself.
    void AddChild(CUserFeature* point);
    // The path becomes the roots of the children that can be had and converted.
    void RebuildNavRoutePath();

    // ---- What a reading met without a position ----
    // Marks that a reader leaves for the import, which leaves out and counts
    // what they stand for: the feature has no place of its own (a point, or a
    // route's waypoint, is then nothing to offer; a path takes its first
    // point's), and the points its path lost for want of one. They are not
    // stored or copied.
    bool IsRootUnplaced() const { return m_rootUnplaced; }
    void SetRootUnplaced(bool unplaced) { m_rootUnplaced = unplaced; }
    int64_t GetUnplacedPathPoints() const { return m_unplacedPathPoints; }
    void ForgetUnplaced();

    // ---- Names ----
    CStringX GetShortName() const { return m_shortName; }
    void SetShortName(const CStringX& text) { m_shortName = text; }
    CStringX GetDescription() const { return m_description; }
    void SetDescription(const CStringX& text) { m_description = text; }
    CStringX GetGroup1() const { return m_group1; }
    void SetGroup1(const CStringX& text) { m_group1 = text; }
    CStringX GetGroup2() const { return m_group2; }
    void SetGroup2(const CStringX& text) { m_group2 = text; }
    CStringX GetLink() const { return m_link; }
    void SetLink(const CStringX& text) { m_link = text; }
    CStringX GetPopupFile() const { return m_popupFile; }
    void SetPopupFile(const CStringX& text) { m_popupFile = text; }
    const CStringXVector& GetPhotoPaths() const { return m_photoPaths; }
    void SetPhotoPaths(const CStringXVector& paths) { m_photoPaths = paths; }

    // ---- Type and position ----
    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }
    int GetKind() const { return UserFeatureKind(m_type); }
    // A track or a route: a feature with a point path of its own.
    bool IsTrackOrRoute() const { return GetKind() == 1; }
    CGeoPoint GetRoot() const { return m_root; }
    const CGeoPoint& RootRef() const { return m_root; }
    void SetRoot(const CGeoPoint& point);
    // The path; a navigation route rebuilds it from its children first.
    CGeoPath& GetPath();
    // The path as it is, without rebuilding.
    const CGeoPath& PathRef() const { return m_path; }
    // Replaces the path's points and kind.
    void SetPath(const CGeoPath& path);
    // A copy of the first path point when the join end is 1, else of the last.
    CGeoPoint GetEndPoint() const;
    // Copies of the first and the last path point; an empty path gives a point with every field 0.
    CGeoPoint GetFirstPathPoint() const;
    CGeoPoint GetLastPathPoint() const;
    // Makes the path end nearer the grid position the join end (2 the last
    // point, also on a tie; 1 the first); an end without grid coordinates is
    // infinitely far. An empty path keeps its join end.
    void ChooseNearerEnd(int north, int east);
    int GetGridKind() const { return m_gridKind; }
    // Makes the root, the path and the children valid in the grid kind; false,
    // with nothing changed, when the root cannot be converted. Under the
    // drape lock (FeatureDrapeLock): the 3D loaders may be drawing the feature.
    bool SetGridKind(int kind);
    void Reverse();

    // ---- Display settings ----
    bool GetDontShowName() const { return m_dontShowName; }
    void SetDontShowName(bool set) { m_dontShowName = set; }
    bool GetHideOnScreen() const { return m_hideOnScreen; }
    void SetHideOnScreen(bool set) { m_hideOnScreen = set; }
    bool GetHideOnPrintout() const { return m_hideOnPrintout; }
    void SetHideOnPrintout(bool set) { m_hideOnPrintout = set; }
    int32_t GetFontColor() const { return m_fontColor; }
    void SetFontColor(int32_t colour) { m_fontColor = colour; }
    int32_t GetTrackColor() const { return m_trackColor; }
    void SetTrackColor(int32_t colour) { m_trackColor = colour; }
    int32_t GetFontSize() const { return m_fontSize; }
    void SetFontSize(int32_t size) { m_fontSize = size; }
    int32_t GetReportPrintOrder() const { return m_reportPrintOrder; }
    void SetReportPrintOrder(int32_t order) { m_reportPrintOrder = order; }
    int32_t GetSymbol() const { return m_symbol; }
    void SetSymbol(int32_t code) { m_symbol = code; }
    int32_t GetGpsColor() const { return m_gpsColor; }
    void SetGpsColor(int32_t index) { m_gpsColor = index; }
    int32_t GetGpsProximity() const { return m_gpsProximity; }
    void SetGpsProximity(int32_t metres) { m_gpsProximity = metres; }
    int32_t GetLayout() const { return m_layout; }
    void SetLayout(int32_t layout) { m_layout = layout; }
    int32_t GetAlpha() const { return m_alpha; }
    void SetAlpha(int32_t alpha) { m_alpha = alpha; }
    int32_t GetLineStyle() const { return m_lineStyle; }
    void SetLineStyle(int32_t style) { m_lineStyle = style; }
    int32_t GetFlyPitchAngle() const { return m_flyPitchAngle; }
    void SetFlyPitchAngle(int32_t value) { m_flyPitchAngle = value; }
    int32_t GetFlySpeed() const { return m_flySpeed; }
    void SetFlySpeed(int32_t value) { m_flySpeed = value; }
    int32_t GetFlyClearance() const { return m_flyClearance; }
    void SetFlyClearance(int32_t value) { m_flyClearance = value; }
    bool GetPresentPoint() const { return m_presentPoint; }
    void SetPresentPoint(bool set) { m_presentPoint = set; }

    // ---- Cached extent (latitude/longitude units of CGeoPoint) ----
    void ComputeBounds();
    bool IsBoundsValid() const { return m_boundsValid; }
    void InvalidateBounds() { m_boundsValid = false; }
    int32_t GetTop() const { return m_top; }
    int32_t GetLeft() const { return m_left; }
    int32_t GetBottom() const { return m_bottom; }
    int32_t GetRight() const { return m_right; }
    // Sets the four values and marks them valid.
    void SetBounds(int32_t top, int32_t left, int32_t bottom, int32_t right);

    // ---- Marks of the view and the import dialog (memory only) ----
    bool IsEdited() const { return m_edited; }
    void SetEdited(bool set) { m_edited = set; }
    bool IsInEdit() const { return m_inEdit; }
    void SetInEdit(bool set) { m_inEdit = set; }
    bool IsMoving() const { return m_moving; }
    void SetMoving(bool set) { m_moving = set; }
    int GetJoinEnd() const { return m_joinEnd; }
    void SetJoinEnd(int end) { m_joinEnd = end; }
    bool IsImportMatch() const { return m_importMatch; }
    void SetImportMatch(bool set) { m_importMatch = set; }
    // A reader made the short name from the name, as a receiver would take
    // it: it is no name of the file's own, and says nothing of which stored
    // feature this one is.
    bool IsShortNameMade() const { return m_shortNameMade; }
    void SetShortNameMade(bool set) { m_shortNameMade = set; }

    // ---- Garmin receivers (defined with the Garmin records in gps/) ----
    // Short name, description, root, symbol, colour (0 outside 0..16) and
    // proximity; the name shown.
    void ToGarminWayPoint(CGarminObject& object) const;
    // The same, with the path's points.
    void ToGarminTrack(CGarminTrack& track) const;
    // The same, with a waypoint per child point that can be had.
    void ToGarminRoute(CGarminRoute& route);

    // ---- Comparison and GPS names ----
    // Equal names and descriptions and byte-equal stream records.
    bool IsSame(const CUserFeature& other) const;
    // A name for a GPS unit: macron vowels made plain, letters upper-cased
    // unless lower case is allowed, characters the unit cannot show removed,
    // then vowels and signs dropped from the end until it fits.
    static CStringX MakeGpsName(const CStringX& text, int maximumLength, bool lowercaseAllowed);

private:
    // The bounds that Write stores for a path type, computed when not valid.
    CGeoPath::LatLonBounds CurrentPathBounds() const;
    // The children's roots, each made valid in the grid kind where it can be.
    CGeoPath BuildNavRoutePath(int gridKind) const;
    // SetGridKind without the drape lock, for a feature being read, which no
    // other thread sees yet: a read may run on the window's thread for a
    // loader that holds the lock.
    bool ConvertToGrid(int kind);
    // leadingId: 0 for a feature's own record, the id of a route's stored point for its child record.
    void WriteRecord(CByteStream& stream, uint32_t leadingId) const;
    // depth is 1 for the children of a navigation route, which hold no children of their own.
    void ReadRecord(IStreamReader& reader, int depth);
    void ReadChildRecords(IStreamReader& reader, int depth);
    void ReadXmlRow(const CXmlObject& row, int depth, BlankPointRow blank);
    void ReadXmlRoot(const CXmlObjectCollection* collection, int fileGridKind, BlankPointRow blank);
    void ReadNavigationPointsRows(const CXmlObjectCollection* collection, int depth, BlankPointRow blank);
    void WriteGpxExtensions(CByteStream& stream);
    void MarkDamaged(const char* reason);
    // Marks a change of the path by the mouse tools.
    void MarkPathEdited();
    // The path changed other than by points appended at its end.
    void ForgetPathLength() { m_lengthState.valid = false; }
    // The point at the ground position in the path's grid kind, keeping altitude and time.
    bool PointAtGround(int north, int east, int altitude, double time, CGeoPoint& point) const;
    void DrawSymbol(const tarnwick::IFeatureViewport& viewport, QPainter& painter, QPoint at, bool visible,
                    int& symbolWidth);
    void DrawPath(const tarnwick::IFeatureViewport& viewport, QPainter& painter, const QRect& clip, int& symbolWidth);
    void DrawLabel(const tarnwick::IFeatureViewport& viewport, QPainter& painter, QPoint at, int symbolWidth);

    CStringX m_shortName;
    CStringX m_description;
    CGeoPoint m_root;
    int32_t m_type = uftPlace;
    CStringX m_group1;
    CStringX m_group2;
    CStringX m_link;
    CStringX m_popupFile;
    CStringXVector m_photoPaths;
    bool m_dontShowName = false;
    bool m_hideOnScreen = false;
    bool m_hideOnPrintout = false;
    bool m_edited = false;
    bool m_inEdit = false;
    bool m_moving = false;
    int32_t m_joinEnd = 0;
    bool m_importMatch = false;
    bool m_shortNameMade = false;
    CGeoPath m_path;
    int32_t m_fontColor = 0;
    int32_t m_trackColor = 0;
    int32_t m_fontSize = 120;
    int32_t m_reportPrintOrder = 0;
    int32_t m_symbol = 0;
    int32_t m_gpsColor = 0;
    int32_t m_gpsProximity = 0;
    int32_t m_layout = 0;
    int32_t m_alpha = 0;
    int32_t m_top = 0;
    int32_t m_left = 0;
    int32_t m_bottom = 0;
    int32_t m_right = 0;
    int32_t m_flyPitchAngle = 0;
    int32_t m_flySpeed = 0;
    int32_t m_flyClearance = 0;
    int32_t m_lineStyle = 0;
    bool m_presentPoint = false;
    bool m_boundsValid = false;
    int32_t m_labelWidth = 0;
    int32_t m_labelHeight = 0;
    int32_t m_labelFontHeight = 0;
    int32_t m_gridKind = 0;
    std::unique_ptr<CDatabaseObjectCollection> m_children;
    // GetPathLength's thinning up to the point before the last.
    struct LengthState {
        bool valid = false;
        int gridKind = 0;
        int next = 0; // the first point not yet judged
        CGeoPoint first;
        CGeoPoint judged; // the point before next
        CGeoPath::ThinState thin;
        double length = 0.0; // along the kept points up to thin.kept
    };
    LengthState m_lengthState;
    // Why the last Read found the record damaged; null when it was sound.
    const char* m_readDamage = nullptr;
    bool m_rootUnplaced = false;
    int64_t m_unplacedPathPoints = 0;
};
