// CQuillonView: the map window, the main window's central widget and the
// first target of its commands. It owns the program options, the memory
// tables, the list of map series, the viewport of the map shown with the back
// buffer it draws into, the printers and the histories of visited places.
// Its first update opens the user-feature database and shows the last map;
// it paints the map with its markers, keeps the status line, and moves over
// the map by keys, wheel, history, go-to and a switch of series.
#pragma once

#include "app/shell/KeepOpenScope.h"
#include "app/view/DistanceTexts.h"
#include "app/view/FeatureRowIndex.h"
#include "editing/ImportHost.h"
#include "editing/ImportLeftOut.h"
#include "editing/UndoStack.h"
#include "foundation/CommandTarget.h"
#include "foundation/DistanceWnd.h"
#include "foundation/PopupWnd.h"
#include "foundation/Printer.h"
#include "foundation/QuillonOptions.h"
#include "foundation/StringX.h"
#include "foundation/StringXVector.h"
#include "geodata/geometry/GeoPath.h"
#include "geodata/geometry/GeoPoint.h"
#include "geodata/geometry/Geometry.h"
#include "geodata/geometry/Math3D.h"
#include "geodata/series/SourceMap.h"
#include "geodata/series/SourceMaps.h"
#include "geodata/tables/MemoryTable.h"
#include "gps/RAPILibrary.h"
#include "render/BackBufferWindow.h"
#include "tools/print/PreviewRectangles.h"
#include "tools/print/PrintViewLink.h"

#include <QCursor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CMapObjectInfoDialog;
class CBaseQuillonViewPort;
class CBaseUserFeaturePropertiesDialog;
class CByteStream;
class CQuery;
class CDatabaseObjectCollection;
class C3DQuillonBitmapViewPort;
class C3DQuillonViewPort;
class C3DViewWidget;
class CTrackPresentation;
class QEventLoop;
class CGPS;
class CProgressDialog;
class QMenu;
class CImportFile;
class QPaintDevice;

namespace tarnwick {
class CommandUpdate;
class PresentationKeys;
class SizeMoveWatch;
struct GLProbeFacts;
class FeatureOperation;
class FeatureOperationScope;
class ViewGraphHost;
struct FeatureMenuFacts;
struct SearchCommand;
class TextColumnIndex;
} // namespace tarnwick
class CManageUserFeaturesDialog;
class CMainFrame;
class CQuillonDoc;
class CUserFeature;

class CQuillonView : public QWidget, public tarnwick::CommandTarget, public tarnwick::IPrintViewLink {
    Q_OBJECT
public:
    // The housekeeping timer: every 2 seconds.
    static constexpr int kHousekeepingTimer = 1012;
    static constexpr int kHousekeepingMs = 2000;

    explicit CQuillonView(CQuillonDoc* document, QWidget* parent = nullptr);
    ~CQuillonView() override;

    CQuillonDoc* GetDocument() const { return m_pDocument; }

    // ---- First update, reload and close ----
    // The first update; also run again after "New" and by the housekeeping
    // timer while no map could be shown. It ends with the timer started.
    void OnInitialUpdate();
    // Finishes opening the map once the window has its size (posted by the first update).
    void OnMapLoaded();
    // Saves the records, unloads the map and has "New" reopen everything; the
    // map is back only after the posted "New" has run.
    void ReloadMaps();
    // Empties the gazetteer and user-feature tables, then closes the map.
    void UnloadMap();
    void CloseMap();

    // ---- Records of the application-state store ----
    void LoadOptions();
    void SaveOptions();
    void LoadViewSettings();
    void SaveViewSettings();
    // The zoom step remembered for the series name (3 without a record).
    int LoadMapScale(const CStringX& seriesName) const;
    void SaveMapScale();
    void LoadMapCentre(const CSourceMap& series);
    void SaveMapCentre();

    // ---- Series ----
    void LoadSourceMapList();
    // The option "MapPath" (or "SecondaryMapPath") when set, else the program
    // folder; without a trailing separator.
    CStringX GetMapFolder() const;
    CStringX GetSecondaryMapFolder() const;
    // Every series of the Series table whose folder exists under the folder.
    void GetSeriesPaths(const CStringX& folder, CSourceMaps& list) const;
    const CSourceMaps& GetSourceMaps() const { return m_SourceMaps; }
    const CSourceMaps& GetLegendMaps() const { return m_LegendMaps; }
    const CSourceMap& GetGarminMap() const { return m_GarminMap; }
    const CStringX& GetCurrentMap() const { return m_strCurrentMap; }
    // The series shown; null without a map.
    CSourceMap* GetCurrentSourceMap() const;
    CBaseQuillonViewPort* GetViewPort() const { return m_pViewPort.get(); }

    // ---- State ----
    // A map is shown (and, in 3D mode, the 3D view is not busy).
    bool IsMapReady() const;
    // Ready, no GPS transfer runs and the user-feature management window is not open.
    bool IsFree() const;
    bool IsMapLoaded() const { return m_bMapLoaded; }
    // The user-feature database is open. Without it the map is shown and
    // used all the same; only what stores user features waits for it.
    bool HasUserFeatureDatabase() const;
    bool IsInitialising() const { return m_bInitialising; }
    int GetZoomIndex() const { return m_nZoomIndex; }
    int GetInitTicks() const { return m_nInitTicks; }
    // The ground point (north, east) at the centre of the view.
    CGroundPoint GetCentre() const;
    // The same as a point of the current series' grid (altitude 0, no time).
    CGeoPoint GetMapCentrePosition() const;
    CQuillonOptions& GetOptions() { return m_Options; }
    CPrinter& GetMapPrinter() { return m_MapPrinter; }
    CPrinter& GetReportPrinter() { return m_ReportPrinter; }
    const CGeoPath& GetBackHistory() const { return m_BackHistory; }
    const CGeoPath& GetForwardHistory() const { return m_ForwardHistory; }
    CGroundPoint GetCursorMap() const { return m_ptCursorMap; }
    CGroundPoint GetMarker() const { return m_ptMarker; }
    const tarnwick::BackBufferWindow& GetBackBuffer() const { return m_BackBuffer; }

    // ---- Memory tables ----
    CMemoryTable& GetPlacesTable() { return m_PlacesTable; }
    CMemoryTable& GetRoadsTable() { return m_RoadsTable; }
    CMemoryTable& GetSheetsTable() { return m_SheetsTable; }
    CMemoryTable& GetSeriesTable() { return m_SeriesTable; }
    CMemoryTable& GetAddressesTable() { return m_AddressesTable; }
    CMemoryTable& GetUserFeaturesTable() { return m_UserFeaturesTable; }

    // ---- Painting, markers, timers and status line ----
    // The square around the ground point's screen position, SM_CXSMICON wide.
    QRect GetMarkerRect(int north, int east) const;
    // Moves the position circle; an east of 0 removes it.
    void MoveMarker(int north, int east);
    // A live GPS fix in the current series' grid (north and east of the point)
    // with its speed in metres per second and heading in whole degrees (-1 none).
    void SetGpsPosition(const CGeoPoint& position, double speed, int heading);
    // Shows or removes the line tool's rubber line from its anchor to its end.
    void DrawRubberBand();
    void SetLineTool(QPoint anchor, QPoint end);
    // Hides the description popup and the distance display; their shown flags stay.
    void HidePopups();
    // The housekeeping timer's turn (timer 1012); other ids are not the view's.
    void OnTimer(int id);
    void UpdateScaleStatus();
    // "<sheet> <name> <series> <edition> <year>" of the Sheets row holding
    // the point, or "Map not available" where the series has no segment.
    CStringX GetSheetDescription(int north, int east);

    // ---- Navigation ----
    // Clamps the step to the series' range and zooms about the centre.
    void SetZoom(int step);
    // Moves the map picture by (dx, dy) pixels, as the viewport scrolls.
    void ScrollBy(int dx, int dy);
    void AfterScroll();
    void RememberPosition();
    // The newest entry of the back history; false when it is empty.
    bool PeekHistory(CGeoPoint& point) const;
    // Moves the newest entry of one history to the other; false when the source is empty.
    bool StepHistory(bool forward, CGeoPoint* moved = nullptr);
    void OnBack();
    void OnForward();
    // Centres the map on a place of the current series' grid and marks it;
    // "Coordinates not in currently selected map" where the series has none.
    void GoToPosition(int north, int east, bool force);
    // A position in NZMG (north, east) from the overview or a search window; 0.
    int OnGoToNZMG(int north, int east);
    // A position another program asks to see (latitude and longitude in
    // degrees); false when it is refused: no map is ready, an editing,
    // measuring, joining, route-building or capture mode is active, or the
    // position lies off the globe or outside the series' grid.
    bool OnShowPosition(float latitude, float longitude);
    void UpdateOverviewWindow();
    // The overview window while it is open.
    QWidget* GetOverviewWindow() const { return m_hOverviewWnd; }
    // Adds the series present on disk to the Map menu and removes those gone.
    void BuildMapMenu();
    void OnSelectMap(int command);
    // The zoom step that shows the map at the current percentage times the ratio.
    int ZoomPercentToIndex(double ratio) const;

    // ---- Menus built in code and the display toggles (QuillonViewMenus.cpp,
    // the feature menus and their update pass in QuillonViewContextMenu.cpp) ----
    // Rebuilds the main window's "&View" for the series shown.
    void BuildViewMenu();
    // Fills an empty menu with the one popup "Context" of the context feature:
    // for the two-dimensional map, and for tracks and routes in 3D mode.
    void BuildFeatureContextMenu(QMenu& menu);
    void BuildFeatureContextMenu2(QMenu& menu);
    // Brings the first popup of the menu up to date (and its popups, one
    // level deep), shows it at the screen point and runs the command chosen.
    void UpdatePopupMenu(QMenu& menu, QPoint globalPoint);
    // Draws the user features again after a change of what shows of them.
    void RefreshUserFeatures();
    bool IsShowingHiddenFeatures() const { return m_bShowHiddenFeatures; }

    // ---- The small windows (QuillonViewWindows.cpp) ----
    // View/"Legend": the legend series of the series shown in a legend
    // window or, without one, its legend picture in a picture window.
    void OnLegend();
    // The data folder's "Legends/<sLegend>.BMP", the name matched without
    // regard to case; as written when no such file exists.
    CStringX GetLegendBitmapPath() const;
    // A new legend series (the view's copy stays) of the name, with the
    // program folder as its data folder; null when none is installed.
    std::unique_ptr<CSourceMap> MakeLegendSeries(const CStringX& name) const;
    // View/"Overview": opens or closes the overview window.
    void OnOverview();
    // File/"Manage map images": the map-image manager, modally.
    void OnManageMapImages();
    // File/"Options": the options dialog on a copy of the view's options.
    // After Save the copy becomes the view's, is written to the settings file
    // at once (a crash later keeps it), and the maps reload.
    void OnOptions();

    // ---- Screen images (QuillonViewScreenImage.cpp) ----
    // The map as shown, of the back buffer's size, with the footer: the sheet
    // at the centre, the series' attribution, "Printed by". Null without a map.
    QImage RenderScreenImage();
    // Edit/"Copy": the picture to the clipboard.
    void OnCopyScreen();
    // The picture as a JPEG file (quality 90) at the path, whatever its
    // extension. False, after "Could not create file", when it cannot be
    // written; an old file there is then left whole.
    bool SaveScreenImage(const CStringX& path);
    // File/"Save screen as": a file chosen by the user.
    void OnSaveScreenAs();
    // File/"Email screen": the picture, named by the grid and the centre
    // ("NZTM E1744500 N5456500.jpg"), in the run's attachment folder, then
    // handed to the mail program.
    void OnEmailScreen();
    CStringX GetScreenImageMailName() const;
    // The getting-started dialog's turn of the housekeeping timer.
    void OfferGettingStarted();
    CPopupWnd& GetPopupWnd() { return m_PopupWnd; }
    CDistanceWnd& GetDistanceWnd() { return m_DistanceWnd; }

    // ---- 3D mode (QuillonView3D.cpp, QuillonViewFly.cpp) ----
    // The timer that keeps the 3D view: every second while in 3D mode.
    static constexpr int k3DTimer = 77;
    static constexpr int k3DTimerMs = 1000;
    bool Is3DMode() const { return m_b3DMode; }
    bool Is3DAllowed() const { return true; }
    C3DQuillonViewPort* Get3DViewPort() const { return m_p3DViewPort.get(); }
    C3DViewWidget* Get3DWidget() const;
    // A camera flight or queued frames are under way.
    bool Is3DBusy() const;
    bool IsFlightPlaying() const;
    bool IsInSizeMove() const { return m_bInSizeMove; }
    bool UsesPow2Textures() const { return m_bPow2Textures; }
    int Get3DSamples() const { return m_n3DSamples; }
    // Where the probe's facts come from (tests); the machine's OpenGL when empty.
    void SetGLProbeSource(std::function<tarnwick::GLProbeFacts()> source);
    // Checks the OpenGL of the machine; false with the failed check's name.
    bool ProbeDirect3D(std::string& failure);
    // The 3D view's surface over the client area; 1 when the probe failed.
    int Create3DDevice();
    bool Enter3DMode();
    void Exit3DMode();
    void Reset3D();
    void Save3DState();
    // "3D"/"Normal" (31991, 31992).
    void On3DMode();
    void OnFly3D();
    void OnPresent3D();
    // The queued calls of 3D mode: enter, enter and fly, enter and present.
    bool OnEnter3DMessage();
    bool OnFly3DMessage();
    bool OnPresent3DMessage();
    // "Fly" on the context feature, in 3D mode.
    void OnFly();
    void OnStopPlay();
    void OnEnterSizeMove();
    void OnExitSizeMove();
    // Timer 77: unused segments purged; open print previews made anew in 3D
    // once the camera has settled after a move.
    void On3DTimer();
    // The ground point under a point of the window: on the terrain in 3D mode.
    CGroundPoint ScreenPointToGround(QPoint point) const;
    // The viewport that answers for the screen: the 3D one in 3D mode.
    CBaseQuillonViewPort* ScreenViewPort() const;
    // Centres the 2D map where the 3D view looks.
    void CentreOn3DLookAt();
    // Leaving 3D: the 2D map back where it was when the camera has not moved
    // since 3D mode was entered, else on the ground under the 3D view's middle.
    void CentreOnLeaving3D();
    // Printing and previewing the 3D view: a page of the map printer's size.
    std::unique_ptr<C3DQuillonBitmapViewPort> Create3DPrintViewport();
    void Print3DMap();
    void On3DPrintPreview();

    // ---- Presentations (QuillonViewPresent.cpp) ----
    bool IsPresenting() const { return m_bPresenting; }
    CUserFeature* GetPresentFeature() const { return m_pPresentFeature; }
    // The rows of "User features" marked PresentPoint within the bounds (included).
    std::unique_ptr<CQuery> FindPresentPoints(int west, int east, int north, int south);
    void OnPresent();
    void OnStopPresentation();
    void PresentTrack(CUserFeature* feature);
    void PresentNavRoute(CUserFeature* route);
    // Where the running presentation's photos are shown (tests: a fake).
    using PhotoViewer = std::function<int(CUserFeature* feature, bool fromLast)>;
    void SetPhotoViewer(PhotoViewer viewer) { m_PhotoViewer = std::move(viewer); }

    // ---- Photos and links (QuillonViewPhotos.cpp) ----
    // Shows the feature's photos one after another (from the last when asked)
    // until the viewer is left: the key it was left with (Qt::Key_Escape,
    // Qt::Key_Left or Qt::Key_Right), or -1 when no photo could be shown or
    // the window was closed before any key.
    int ShowFeaturePhotos(CUserFeature* feature, bool startAtLast);
    // A picture window on paths[index] captioned with the feature's name and
    // the file's, opening where the replaced window (the same viewer's photo
    // shown before) is; null when the file does not exist.
    QWidget* ShowPhoto(const CStringXVector& paths, const CStringX& featureName, int index, QWidget* replacing);
    QWidget* GetPhotoWnd() const { return m_hPhotoWnd; }
    void OnViewPhotos();
    void OnUrl();

    // ---- Track profiles (QuillonViewProfiles.cpp) ----
    // The track-profile window with the graphs of the features (tracks and
    // routes); null when none of them is a path.
    QWidget* ShowTrackProfiles(const std::vector<CUserFeature*>& features);
    void OnTrackProfiles();
    // Where saved pictures of the map and of graphs go first.
    const CStringX& GetJpegDirectory() const { return m_strJPEGDirectory; }

    // While one lives, every command of the view waits: events served
    // meanwhile (a page printing, a copy reporting its progress, a question
    // on the way) start nothing. Closing is not its concern: the work that a
    // close must not cut off also keeps the main window open (KeepOpenScope).
    class HoldScope {
    public:
        explicit HoldScope(CQuillonView& view);
        ~HoldScope();
        HoldScope(const HoldScope&) = delete;
        HoldScope& operator=(const HoldScope&) = delete;

    private:
        CQuillonView& m_view;
    };
    // A progress dialog at the top of the view, centred, for a long copy that
    // reports to ProgressCallback; the view holds its commands meanwhile, and
    // the main window stays open once the copy reports its progress (a
    // question before it keeps nothing). The dialog goes with the scope.
    class ProgressScope {
    public:
        ProgressScope(CQuillonView& view, const CStringX& caption);
        ~ProgressScope();
        ProgressScope(const ProgressScope&) = delete;
        ProgressScope& operator=(const ProgressScope&) = delete;
        CProgressDialog* GetDialog() const;

    private:
        HoldScope m_hold;
        QPointer<CProgressDialog> m_dialog;
        tarnwick::KeepOpenScope m_keepOpen;
    };

    // ---- The Search menu's table searches (QuillonViewSearch.cpp) ----
    // Place (31778), road (31779) and user-feature (31812) search: the
    // dialog over its table; a place chosen with OK is where the map goes.
    // True when it went there.
    bool OnTableSearch(const tarnwick::SearchCommand& command);
    // The table a search runs over: a gazetteer, or the "User features" table.
    CMemoryTable& GetSearchTable(const tarnwick::SearchCommand& command);
    // A new collection (the document as its manager) of the user features not
    // hidden on screen within range km of the place (north, east in the
    // current series' grid); empty without a map or off its grid.
    std::unique_ptr<CDatabaseObjectCollection> GetNearbyFeatures(int north, int east, int range);

    // ---- The "User features" table and automatic names (QuillonViewFeatureTable.cpp) ----
    // Builds the table from every feature of the document (cached or stored),
    // twenty features resident at a time, and records their automatic numbers.
    void BuildUserFeatureTable();
    // Appends the feature's row to a table image, after converting the feature
    // to the series' grid; the device measures the label (the screen when null).
    void AddFeatureRow(CByteStream& image, CUserFeature* feature, QPaintDevice* device);
    // Replaces the row with the feature's id, or appends one; records its number.
    void UpdateFeatureRow(CUserFeature* feature);
    // Deletes the row with the feature's id, if any; frees its number unless
    // another row's short name still carries it.
    void RemoveFeatureRow(CUserFeature* feature);
    // The N of a short name "Z"N of 1 to 10 characters (case and blanks around
    // it ignored); 0 for any other text.
    static uint32_t GetNameNumber(const CStringX& text);
    void AddUsedNumber(uint32_t number);
    void RemoveUsedNumber(uint32_t number);
    // The first of count consecutive numbers that no automatic name uses.
    uint32_t GetNextFreeNumber(int count) const;
    const std::vector<uint32_t>& GetUsedNumbers() const { return m_UsedNumbers; }
    // Some row's "Name" equals the text, ignoring case.
    bool FeatureNameExists(const CStringX& name);
    // The row of the feature with the id; -1 when it has none.
    int FindFeatureRow(uint32_t id) const;
    const tarnwick::FeatureRowIndex& GetFeatureRowIndex() const { return m_RowIndex; }

    // ---- Undo and redo (QuillonViewUndo.cpp) ----
    // A new step described by the feature's type name in lower case, pushed on
    // the undo stack; the redo stack is emptied. The caller adds the copies.
    CUndoItem* PushUndoForFeature(CUserFeature* feature, int kind);
    CUndoItem* PushUndoItem(const CStringX& description, int kind);
    // Takes the step off the undo stack, wherever it lies, when what it
    // recorded is undone some other way.
    void DiscardUndoStep(CUndoItem* step);
    // Edit/Undo and Edit/Redo; a failed write leaves the step on its stack.
    void OnUndo();
    void OnRedo();
    void OnUpdateUndo(tarnwick::CommandUpdate& update);
    void OnUpdateRedo(tarnwick::CommandUpdate& update);
    // Converts the feature to the series' grid and centres a point that lies outside the view.
    void RedisplayFeature(CUserFeature* feature);
    void RedisplayFeatureById(uint32_t id);
    CUndoStack& GetUndoStack() { return m_UndoStack; }
    CUndoStack& GetRedoStack() { return m_RedoStack; }

    // ---- Committing user features (QuillonViewCommit.cpp). Each runs in an
    // operation scope (app/undo/FeatureOperationScope.h): open one around
    // several calls so that they are stored, or rolled back, together ----
    // Stores the feature (a new one gets an id), updates its row and redraws
    // it. Restoring (undo and redo) inserts it under the id it has. False when
    // nothing was stored.
    bool SaveFeature(CUserFeature* feature, bool restoring = false);
    // Deletes the feature and its row; with deleteChildren, the stored points
    // of a navigation route too (each recorded in the step when one is given).
    // A point leaves every route holding it, each route's copy recorded as changed.
    bool DeleteFeature(CUserFeature* feature, bool deleteChildren, CUndoItem* step);
    void RedrawFeature(CUserFeature* feature);
    void RedrawFeatures(CDatabaseObjectCollection* collection);
    // Brings the rows and the screen of the navigation routes holding the point up to date.
    void RefreshNavRoutesContaining(uint32_t pointId);
    void RefreshNavRoutesContainingAny(const std::set<uint32_t>& pointIds);
    // The routes of the points the running operation wrote, brought up to date together.
    void RefreshNavRoutesOfOperation();
    // Every stored route that is behind its points (by their ids) stored again, redrawn.
    void RefreshNavRoutes(const std::function<bool(uint32_t, const CDatabaseObjectCollection&)>& behind);
    // A feature stored by the running operation: when it is the route being
    // built, its distance is shown again as the operation ends.
    void NoteStoredFeature(const CUserFeature& feature);
    // Why the document's store refused the last write.
    CStringX DatabaseFailure() const;
    // Stores every feature of the collection that can be had in one
    // operation: new ones get their ids, rows follow, the screen is redrawn
    // and the visible features reloaded once. False when nothing was stored.
    // With a step, each feature is recorded in it as created, as stored.
    bool SaveFeatures(CDatabaseObjectCollection* collection, CUndoItem* recordCreated = nullptr);
    // For operations that store features themselves: the document's object
    // event inside the current operation (a failure fails the operation).
    bool RaiseFeatureEvent(CUserFeature* feature, int kind);
    // Reserves count consecutive new ids inside the current operation; 0 on a failure.
    uint32_t TakeNewFeatureIds(int count);
    // The operation scope running now (outermost state), or null.
    tarnwick::FeatureOperation* GetCurrentOperation() const { return m_pOperation; }

    // ---- Mouse tools and editing modes (QuillonViewMouse.cpp, QuillonViewEditModes.cpp,
    // QuillonViewContextMenu.cpp, ToolCursors.cpp) ----
    // The drawing tools, as m_nDrawTool numbers them.
    enum DrawTool : int { kPencilTool = 0, kEraserTool = 1, kNudgeTool = 2, kLineTool = 3, kBigNudgeTool = 4 };
    // What the distance display was last handed.
    using DistanceFigures = tarnwick::DistanceFigures;
    // Building a navigation route, moving, drawing, joining or presenting.
    bool IsInEditMode() const;
    bool IsDrawing() const { return m_bDrawing; }
    bool IsMeasuring() const { return m_bMeasuring; }
    bool IsMoving() const { return m_bMoving; }
    bool IsDragging() const { return m_bDragging; }
    bool IsLineActive() const { return m_bLineActive; }
    bool IsContextMenuOpen() const { return m_bContextMenuOpen; }
    int GetDrawTool() const { return m_nDrawTool; }
    CUserFeature* GetEditFeature() const { return m_pEditFeature; }
    CUserFeature* GetContextFeature() const { return m_pContextFeature; }
    // The feature with the id becomes the context feature (none for 0).
    void SetContextFeature(uint32_t id);
    // Drawing mode on the context feature; the pencil is chosen.
    void StartDrawing();
    void StopDrawing();
    void OnDrawFeature();
    void OnStopDrawing();
    void OnMeasureDistance();
    void SelectDrawTool(int tool);
    void OnMoveFeature();
    void OnMoveToHere();
    void OnMoveToCoords();
    void OnStopCurrentOperation();
    // Puts the feature's root at the ground point and stores it; the routes
    // holding a point follow. False when the write failed (the feature is back as stored).
    bool MovePointFeature(CUserFeature* feature, CGroundPoint point);
    // Ends the modes of the mouse tools before the map closes; at teardown
    // without touching the frame or the screen.
    void EndEditModes(bool teardown);
    // The screen's dots per inch as the tools size themselves (logicalDpiX
    // unless a source is set).
    int GetScreenDpi() const;
    void SetDpiSource(std::function<int()> source) { m_dpiSource = std::move(source); }
    // k of the tool sizes: the whole multiple of 96 dpi (at least 1) x 100 / zoom percent.
    double GetToolScale() const;
    // The same for the drawing pencil, raised where its reach would come to
    // fewer than 20 pixels.
    double GetPencilScale() const;
    // Leg length in metres and true bearing in degrees of the line tool's line.
    void GetLineLengthAndBearing(double& leg, double& bearing) const;
    // The line's end for the cursor: with Shift kept on the stored direction.
    QPoint ConstrainLineEnd(QPoint point, Qt::KeyboardModifiers modifiers) const;
    void StoreLineDirection();
    // Path points below 1 m take the altitude grid's value, when the series has one.
    void FillTrackAltitudes(CUserFeature* feature);
    // The text in the distance display, in the main window's font, shown.
    void ShowDistanceText(const CStringX& text);
    // The formatted total, or the total, the leg and its true bearing, shown.
    void ShowTotalDistance(double metres);
    void ShowLegAndBearing(double total, double leg, double bearing);
    const DistanceFigures& GetDistanceFigures() const { return m_DistanceFigures; }
    const CStringX& GetDistanceText() const { return m_strDistanceText; }
    const CStringX& GetPopupText() const { return m_strPopupText; }
    QRect GetDragRect() const { return m_rcDrag; }
    // The cursor of the tool (as DrawTool numbers them).
    const QCursor& GetToolCursor(int tool) const;
    // ---- User-feature operations: committing collections, creating,
    // deleting, splitting, joining, thinning and converting
    // (QuillonViewOperations.cpp, QuillonViewCombine.cpp,
    // QuillonViewOperationCommands.cpp). Each runs in one operation scope and
    // records at most one undo step; every question is asked before the
    // first write ----
    // Deletes the features of a chosen list as one "delete" step; every
    // waypoint question comes first. False when nothing was deleted.
    bool DeleteFeatures(CDatabaseObjectCollection* collection);
    // The map position of the last right click (the view's centre until one).
    CGroundPoint GetContextPoint() const;
    void SetContextPoint(CGroundPoint point) { m_ptContext = point; }
    // The same as a point of the current series' grid; false without a map or off its grid.
    bool GetContextPosition(CGeoPoint& position) const;
    // Keeps the query's rows of "User features" within range km of the
    // centre (a point of the current series' grid); nothing for a range below 1.
    void SelectFeaturesInRange(CQuery& query, const CGeoPoint& centre, int rangeKm);
    // A new feature with the defaults of the options (a reference held, not
    // stored); the position is a point of the current series' grid.
    CUserFeature* CreateUserFeature(const CGeoPoint& position, int type);
    CUserFeature* NewTrackAt(const CGeoPoint& position);
    // The place search's "New point feature": stored without an undo step; its id (0 on a failure).
    uint32_t CreateFeatureFromSearchResult(const CStringX& name, const CStringX& description, int north, int east);
    // Splits the track or route at the path point nearest the grid position.
    bool SplitTrack(CUserFeature* feature, CGroundPoint position);
    // The body of "Split at time gaps" after its dialog gave the hours.
    bool SplitAtTimeGaps(CUserFeature* feature, double hours);
    // "Smooth" after its question: the path thinned at 20 m.
    bool RemoveExcessTrackPoints(CUserFeature* feature);
    // Joins the second feature onto the first at their join ends; true when made.
    bool JoinFeatures(QWidget* parent, CUserFeature* first, CUserFeature* second);
    // The body of "Convert to nav route" after its dialog: a navigation
    // route of places on the track thinned to maxPoints within the deviation.
    bool ConvertTrackToNavRoute(CUserFeature* feature, int maxPoints, uint32_t deviationMetres, bool showNames);
    bool IsJoining() const { return m_bJoining; }
    CUserFeature* GetJoinFeature() const { return m_pJoinFeature; }
    // Ends joining mode: the join end cleared and redrawn, the reference released.
    void StopJoining();
    // Context-menu commands.
    void OnDeleteFeature();
    void OnNewTrack();
    void OnSplitTrack();
    void OnRemoveExcessTrackPoints();
    void OnJoin();
    void OnJoinToThis();
    void OnStopJoining();
    void OnMapObjectCreateUserFeature();
    // ---- Building navigation routes on the map (QuillonViewNavRoutes.cpp).
    // Each command is one operation; a failed write leaves the route, its
    // points and the stacks as stored, and building goes on ----
    // New/"Nav route from point" on the context point: a route north of it
    // holding it, recorded as two steps (new, then add waypoint); building starts.
    void OnNavRouteFromPoint();
    // New/"Nav route": a new point at the last right click, then a route from it (three steps).
    void OnNewNavRoute();
    // Nav route/"Build" on the context route.
    void OnBuildNavRoute();
    // A new point at the last right click appended to the route built.
    void OnAddNewPointToNavRoute();
    // The context point appended to the route built.
    void OnAddExistingPointToNavRoute();
    // A new point put on the leg nearest the last right click (appended while
    // the route has fewer than two points).
    void OnInsertNewPointInNavRoute();
    // Ends building; a route of fewer than two points is deleted (alone) after Yes, or building goes on.
    void OnStopBuildingNavRoute();
    // The body of "Add existing": with recordCreated the point is added to the step as created too.
    bool AddExistingPointToNavRoute(bool recordCreated);
    // The route's total, and from two points its last leg and bearing, in the distance display.
    void ShowNavRouteDistance();
    bool IsBuildingNavRoute() const { return m_bBuildingNavRoute; }
    CUserFeature* GetNavRoute() const { return m_pNavRoute; }
    // Where 3D mode marks every scene segment for redrawing after a route changed.
    void Refresh3DSegments();
    // After a failed write: the route as it was before the operation, its stored points by id.
    void RestoreNavRoute(CUserFeature* route, const CUserFeature& before);
    // ---- The properties dialogs (QuillonViewFeatureDialog.cpp) ----
    // Runs a properties dialog over the feature with the view as its host,
    // then stores the feature after OK, in one operation: the dialog's undo
    // step goes when the save fails. True when the feature was stored.
    bool EditFeatureProperties(CBaseUserFeaturePropertiesDialog& dialog, CUserFeature* feature);
    // The properties dialog of the feature's type (tracks and routes, or
    // points, or the navigation route window) with the parent window,
    // the feature stored after Save. True when it was stored.
    bool ShowFeatureProperties(CUserFeature* feature, QWidget* parent);
    // The navigation route window over the route, outside any operation:
    // Save stores the route with one undo step. True when it was stored.
    bool EditNavRoute(CUserFeature* route, QWidget* parent);

    // ---- The user-feature management window ----
    // "Manage in bulk": the select-features dialog, then the window on its
    // result (none when the selection is cancelled).
    CManageUserFeaturesDialog* OnManageInBulk();
    // The window on the features shown on screen within the range (km) of the
    // position, for "Manage nearby features".
    CManageUserFeaturesDialog* OpenManageFeaturesForArea(const CGeoPoint& position, int rangeKm);
    QWidget* GetManageFeaturesWindow() const { return m_hManageFeaturesWnd; }
    // A new feature of the type at the position (a point of the series' grid),
    // shown in its properties dialog; after Save it is stored with its "new"
    // undo step, in one operation. Its id; 0 when cancelled or not stored,
    // leaving no row, step or automatic number behind. The step, when asked
    // for, is the one that holds the stored feature (null when none was stored).
    uint32_t NewFeatureAt(const CGeoPoint& position, int type, CUndoItem** step = nullptr);
    // Properties (31830) on the context feature, then the map shows it.
    void OnProperties();
    // New/Point feature (31825): a Place at the last right click.
    void OnNewPointFeature();
    // 31824: a Route at the last right click, then drawn at once.
    void OnNewTrackInDrawMode();
    // Split at time gaps (31912): the gap asked, then SplitAtTimeGaps.
    void OnSplitAtTimeGaps();
    // Convert to nav route (31864): the dialog on the options' numbers, then ConvertTrackToNavRoute.
    void OnConvertToNavRoute();
    // Search/Coords (31777): typed coordinates, and the map goes there.
    void OnCoordSearch();
    // Map object/Info (31983): the segment file under the context-menu point,
    // added to the information window (made when there is none).
    void OnMapObjectInfo();
    CMapObjectInfoDialog* GetMapObjectInfoWindow() const;
    // ---- Import commands (QuillonViewImport.cpp) ----
    // "Import from file": the open dialog, then the reader for the file's kind.
    void OnImportFromFile();
    // The reader chosen by the end of the name (".xmlf", ".gpx", ".tcx",
    // ".fit", ".csv", ignoring case); "Invalid import file type" for any other.
    void ImportFile(const CStringX& path);
    // "Import from Tarnwick database": the open dialog, then ImportFromDatabase.
    void OnImportFromDatabase();
    // Reads every user feature of another database file, opened read-only,
    // as new candidates; "Could not import from this database" when it cannot.
    void ImportFromDatabase(const CStringX& path);
    // The file the program was started with (message WM_USER+25).
    void OnImportDocumentFile();
    void ImportXmlfFile(const CStringX& path);
    void ImportGpxFile(const CStringX& path, bool descriptionFlag);
    // Append the file's features to the candidates; a malformed file leaves
    // through the reader's exception with none of its features appended.
    // Points whose positions cannot be are left out and counted for the
    // import selection.
    void ParseGpxFile(const CStringX& path, bool descriptionFlag, CDatabaseObjectCollection& candidates, bool dedup);
    void ParseGpxBuffer(const char* text, size_t length, bool descriptionFlag, CDatabaseObjectCollection& candidates,
                        bool dedup);
    // ---- Activity and text imports (QuillonViewImportActivity.cpp, QuillonViewImportText.cpp) ----
    void ImportTcxFile(const CStringX& path);
    void ImportFitFile(const CStringX& path);
    // Appends a track per Track of the file's activities, each named by the
    // local time of its first point, and counts its courses as left out; a
    // malformed file leaves through the reader's exception with none of its
    // tracks appended.
    void ParseTcxFile(const CStringX& path, CDatabaseObjectCollection& candidates, bool dedup);
    // Appends the file's track (its records with a position; those without
    // are counted as left out, and so are its location messages); false,
    // after the failure message, when the file could not be read whole. The
    // points read before the failure stay.
    bool ParseFitFile(const CStringX& path, CDatabaseObjectCollection& candidates);
    // A comma-separated file of points: read, reported and run through the
    // import selection; a line without a position is a point left out, and
    // the lines after a blank line, which ends the reading, are left out too.
    void ImportCsvFile(const CStringX& path);
    void ParseCsvFile(const CStringX& path);
    // "Import from Quillon Pro file": a tab-separated export file of tracks
    // or points, chosen by the user.
    void OnImportQuillonProFile();
    // The Quillon Pro file's features as candidates: tracks (one per run of
    // lines with one "sTrackDescr") or points; false, after "Invalid import
    // file", when it has neither set of columns.
    bool ReadQuillonProFile(CImportFile& file, CDatabaseObjectCollection& candidates);
    // True when an entry of the collection is the same feature (names,
    // description and record).
    static bool IsDuplicateFeature(CDatabaseObjectCollection& collection, const CUserFeature& feature);
    // The matchers of the import selection: the stored feature the candidate
    // stands for, with a reference added; null for none. One the test
    // refuses is passed over; of the points that match, the nearest is
    // taken, and of several at its place the one holding its values (none
    // where none does).
    CUserFeature* FindExistingPoint(const CUserFeature& candidate, const tarnwick::StoredFeatureTest& accept = {});
    // The stored point a route's waypoint stands for: at its place (within
    // a metre), by its short name whatever its name, or by its name, and
    // bringing no height, symbol or comment the point lacks or holds otherwise.
    CUserFeature* FindExistingRoutePoint(const CUserFeature& waypoint, const tarnwick::StoredFeatureTest& accept = {});
    // The stored route or track of the candidate's name that runs through
    // its places, point for point; of several, the one that holds everything
    // the candidate brings (none where none does).
    CUserFeature* FindExistingNavRoute(const CUserFeature& candidate, const tarnwick::StoredFeatureTest& accept = {});
    CUserFeature* FindExistingTrack(const CUserFeature& candidate, const tarnwick::StoredFeatureTest& accept = {});
    // The import selection after a reading, once what has no position is
    // left out (LeaveOutUnplaced): what was read before a failure is still
    // offered, and what was left out still said, but a failure that gave
    // nothing else has been said and opens no window.
    void OfferReadCandidates(CDatabaseObjectCollection& candidates, bool read);
    // The same for one file, once what has no position is left out: a file
    // read whole that leaves nothing to map says so once ("Nothing to import
    // from file ...") and opens no window either.
    void OfferFileCandidates(const CStringX& path, CDatabaseObjectCollection& candidates, bool read);
    // Projects candidates that have their positions and runs the import
    // selection on them, with what was left out.
    void OpenImportSelection(CDatabaseObjectCollection& candidates);
    // How long a press of Import stores before its progress window comes up
    // (about two seconds); tests shorten it rather than wait.
    std::chrono::milliseconds GetImportProgressDelay() const { return m_ImportProgressDelay; }
    void SetImportProgressDelay(std::chrono::milliseconds delay) { m_ImportProgressDelay = delay; }
    // A unit in mass-storage mode: the GPX files of its import folders and
    // their sub-folders (each feature once), its long tracks thinned when the
    // options ask for it, into the import selection (which comes also when
    // nothing was read, unless a file failed).
    void ImportFromMassStorage(CGPS& unit);
    // A portable device: the GPX files of its import folders (each feature
    // once) into the import selection; a file that cannot be read ends the
    // import with a message.
    void ImportFromDevice(CGPS& unit);

    // ---- Exports (QuillonViewExport.cpp, QuillonViewExportCsv.cpp) ----
    // Appends the GPX document of the entries first..last (last -1 or past
    // the end: the last entry).
    void WriteGpx(CByteStream& stream, CDatabaseObjectCollection* collection, bool descriptionFlag, int first,
                  int last);
    // Writes the GPX document of the whole collection into the file; false,
    // with the errno in error, when it could not (an earlier file stays).
    bool ExportGpxFile(CDatabaseObjectCollection* collection, const CStringX& path, bool descriptionFlag,
                       int& error);
    // The one export entry: a ".gpx" path (any case) gets GPX, any other the
    // feature file. A failed write says "Export failed - " and why, owned by
    // the parent; false then.
    bool ExportFeaturesToXml(QWidget* parent, CDatabaseObjectCollection* collection, const CStringX& path,
                             bool descriptionFlag);
    // Asks for the file (the first feature's name proposed) and exports;
    // true when a file was written.
    bool ExportFeaturesToFile(QWidget* parent, CDatabaseObjectCollection* collection);
    // "Export to XML/GPX file" of a feature's context menu (203).
    void OnExportToXmlGpxFile();
    // Writes the points file and, when the collection holds a track, route or
    // navigation route and the user names one, the tracks file. False when a
    // file could not be written (the parent has said so).
    bool ExportCsv(QWidget* parent, CDatabaseObjectCollection* collection, const CStringX& pointsPath);
    // Asks for the points file, then ExportCsv; true when it was written.
    bool ExportFeaturesToCsv(QWidget* parent, CDatabaseObjectCollection* collection);
    // "Backup all features" (31851): every feature into a GPX file (".gpx"),
    // a feature file (".xmlf") or comma-separated text (any other).
    void OnBackupAllFeatures();
    // "Email XML/GPX file" (31901): the context feature, mailed.
    void OnEmailXmlGpxFile();
    // Exports the collection into the mail attachments' folder under the
    // name (sanitised; kMailFileName when nothing is left) and mails it;
    // false when the export failed (no mail then).
    bool MailFeatures(CDatabaseObjectCollection* collection, const CStringX& name);
    // The attachment's name when the features mailed have no name of their own.
    static constexpr const char* kMailFileName = "TarnwickUserFeatures";
    // The nearby-features commands after their proximity question: range in
    // km around the context position. False when no feature lies in range
    // ("No features within the specified range" said) or the export failed.
    bool NearbyFeaturesToGps(int range);
    bool NearbyFeaturesToXmlGpxFile(int range);
    bool NearbyFeaturesToEmail(int range);
    // Writes the collection as a GPX file onto a unit in mass-storage mode,
    // asking before earlier uploads are deleted, and says how it went.
    // False when cancelled or failed.
    bool ExportToMassStorage(CGPS& unit, QWidget* parent, CDatabaseObjectCollection* collection);
    // Writes the collection as a GPX file onto a portable device; true when
    // the write succeeded (the caller reports it).
    bool ExportToDeviceMedia(CGPS& unit, QWidget* parent, CDatabaseObjectCollection* collection);

    // ---- GPS commands (QuillonViewGps.cpp) ----
    // "Import from GPS": the unit's routes, waypoints and tracks into the import selection.
    void OnImportFromGps();
    // "Export to GPS" of a feature's context menu: that feature alone.
    void OnExportToGps();
    // "About connected GPS": what the unit says of itself, and whether it is supported.
    void OnAboutConnectedGps();
    // Help/"Supported GPS's": the receivers of the data folder's table, by
    // name; nothing when the table cannot be read.
    void OnSupportedGps();
    // Sends the collection's features to the unit; true when it got them
    // (also when some collided or a list was refused), false when no unit
    // was reached or the transfer was cancelled.
    bool ExportFeaturesToGps(QWidget* parent, CDatabaseObjectCollection* collection);
    // The port a unit answers on: -1 for USB (tried first), 1 to 8 for a
    // serial port, or -2 when none answered or the search was cancelled.
    int DetectGarminUsb(QWidget* parent);
    // A unit in mass-storage mode: the first drive root holding a Garmin or
    // a companion description fills the unit from it. A description that is
    // not well formed leaves through the XML parser's CUserException.
    bool FindMassStorageGps(CGPS& unit);
    // Fills the unit's description from the connection the options name; false when none answered.
    bool DescribeConnectedGps(CGPS& unit, const CQuillonOptions& options, QWidget* parent);
    bool IsGpsBusy() const { return m_bGpsBusy; }
    // Whether a live capture's source runs.
    bool IsCaptureDialogOpen() const { return m_bCaptureDialogOpen; }
    // The running communicator's window, while one is up.
    QWidget* GetGpsDialog() const { return m_hGpsDialog; }

    // ---- Live GPS capture (QuillonViewLiveCapture.cpp) ----
    // The three commands set the capture flags and run the capture.
    void OnCaptureTrack();
    void OnCapturePointByAveraging();
    void OnTrackPosition();
    // Records what the live source the options name reports until the user
    // ends it: a track, a point averaged from every fix, or the position only.
    void CaptureLiveGps();
    // Every live source hands its fixes here, with the view as context.
    static void OnLivePosition(void* context, CGeoPoint fix, double speed, int heading);
    // The speed in the distance window, in the options' units.
    void ShowSpeed(double kilometresPerHour);
    // The feature a running capture records; null otherwise.
    CUserFeature* GetCaptureFeature() const { return m_pEditFeature2; }

    // ---- Other ----
    // A handheld reached through the Windows CE remote API: never on Linux,
    // where the library has no entry points; false.
    bool ConnectRapi();
    // Ends a connection ConnectRapi made; none is ever made here.
    void DisconnectRapi();
    const CRAPILibrary& GetRapiLibrary() const { return m_RapiLibrary; }
    // Message 0x709: loads the collection on the UI thread for a worker; 0.
    int OnLoadCollection(CDatabaseObjectCollection* collection);
    // Asked before the main window closes: closes the print previews and the
    // page navigator and stops a 3D flight; true when the close must wait.
    bool OnQueryClose();

    // ---- Printing (QuillonViewPrint.cpp) ----
    // A viewport of the page centred on the ground point, on the map printer
    // at the scale shown on screen; none when the printer does not open or
    // its margins leave no page.
    std::unique_ptr<CBaseQuillonViewPort> CreatePrintViewport(CGroundPoint centre) override;
    // A viewport of the current series' legend sized into the margins; none
    // without a legend or a printer to print it on.
    std::unique_ptr<CBaseQuillonViewPort> CreateLegendPrintViewport();
    // Prints the page on the map printer and adds it to the pages printed;
    // false when it was not printed (cancelled in its progress window, refused).
    bool PrintMap(CBaseQuillonViewPort& page);
    // True while a page prints: every command waits, and closing is ignored.
    bool IsPrinting() const override { return m_bPrinting; }
    bool HoldsCommands() const override { return m_nHolds > 0; }
    const CPreviewRectangles& GetPrintedPages() const { return m_PreviewRects; }
    // The preview windows (1, 2, 3) and the page navigator report their closing.
    void OnPreviewClosed(int previewId) override;
    void OnNavigatorClosed() override;
    // The page navigator asks for one of its pages to be printed, in the page's orientation.
    bool OnNavigatorPrint(const CPreviewRectangle& page) override;
    // The page navigator's page in the preview from the navigator, opened
    // when needed; that preview's window, null when there is no page.
    QWidget* OnNavigatorPreview(const CPreviewRectangle& page) override;
    // A previewed navigator page moved: the preview from the navigator follows.
    QWidget* OnNavigatorRefresh(const CPreviewRectangle& page) override;
    void PostViewCommand(int command) override;
    void RefreshPrintWindow(QWidget* window) override;
    // Shows the 3D page's viewport (as 3D mode makes it for the map printer)
    // in a new 3D print preview, closing an open one; the failure message when
    // it does not render.
    void Open3DPrintPreview(std::unique_ptr<C3DQuillonBitmapViewPort> page);
    // Prints a report of the features, one row each in report print order,
    // on the report printer.
    void PrintFeatureReport(CDatabaseObjectCollection* collection);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // Mouse tools and context menus (QuillonViewMouse.cpp, QuillonViewContextMenu.cpp).
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    static constexpr const char* kDatabaseFileName = "UserFeatures.mdb";

private:
    friend class QuillonViewTestAccess;
    friend class tarnwick::FeatureOperationScope;
    friend class tarnwick::ViewGraphHost;
    friend class tarnwick::FeatureOperation;

    // Why the user-feature database could not be opened, each said once for
    // its file until it opens.
    enum class DatabaseProblem { None, InUse, CannotOpen, CannotSetAside };
    struct LivePosition {
        CGroundPoint point; // east 0: no fix shown
        CGeoPoint fix;
        double speed = 0.0;
        int heading = -1;
    };

    // The map shown drawn again from its files, its series back on disk.
    void RedrawMapFromDisk();
    // The steps in order; false where one ends the first update early.
    bool RunFirstUpdate();
    CStringX ChooseDatabaseFolder();
    void ChooseMapFolders();
    // Opens the folder's database through the document; an unusable file is
    // set aside and a new database made. False when none is open afterwards.
    bool OpenUserFeatureDatabase(const CStringX& folder);
    void ReportDatabaseProblem(DatabaseProblem problem, const std::string& path, const std::string& text);
    // The commands that store user features show disabled while no database
    // is open; registered after every other command.
    void RegisterDatabaseConditions();
    // A housekeeping tick with the map shown and no database: the database
    // is tried again, and once it opens its features join the map.
    void RetryUserFeatureDatabase();
    // A table file of the program folder; a missing file is false, a
    // malformed one loads as an empty table.
    bool LoadProgramTable(CMemoryTable& table, const char* fileName);
    CSourceMap* ChooseMap() const;
    void CreateViewPort(CSourceMap* series);
    void ImportCommandLineFile();
    void OnCompactDatabase();
    void RegisterImportCommands();
    // The rows whose "Short name" equals the short name (pass 0) and then
    // those whose "Name" equals the name (pass 1), in table order, to the
    // visit (row, pass), until it returns true.
    template <typename Visit> void ForEachRowByName(const CStringX& shortName, const CStringX& name, Visit visit);
    // Those rows for the names a candidate is known by.
    template <typename Visit> void ForEachRowNaming(const CUserFeature& candidate, Visit visit);
    // The feature of the table's row, with a reference added; null when it cannot be had.
    CUserFeature* LoadFeatureOfRow(int row);
    // The features of the candidate's rows (only those within 50 m of its
    // place where nearOnly) that fit (feature, pass), each once with the pass
    // it was found in and a reference added.
    template <typename Fits>
    std::vector<std::pair<CUserFeature*, int>> FindAllByName(const CUserFeature& candidate, bool nearOnly, Fits fits);
    // Of the points of the candidate's rows within 50 m of its place that fit
    // (feature, pass), the one meant that the caller's test lets through.
    template <typename Fits>
    CUserFeature* FindNearestPointByName(const CUserFeature& candidate, Fits fits, const tarnwick::StoredFeatureTest& accept);
    // Of the routes or tracks of the candidate's rows that fit and run
    // through its places, the one meant that the caller's test lets through.
    template <typename Fits>
    CUserFeature* FindRunByName(const CUserFeature& candidate, Fits fits, const tarnwick::StoredFeatureTest& accept);
    // GPS commands.
    class GpsTransferScope;
    void RegisterGpsCommands();
    void RegisterExportCommands();
    // needsGps: the command is disabled while the GPS setting is "NMEA".
    void RegisterNearbyCommand(int command, const char* recordName, bool needsGps,
                               bool (CQuillonView::*exportNearby)(int));
    // "Export failed - " and the system's text for the errno.
    static void ReportExportFailure(int error);
    // The context position's features within range km, loaded; null, after
    // the message, when there are none.
    std::unique_ptr<CDatabaseObjectCollection> LoadedNearbyFeatures(int range);
    // Import and Export need a free view and not "NMEA"; Export needs the
    // context feature.
    void UpdateGpsTransferCommand(tarnwick::CommandUpdate& update, bool isUpload);
    // A portable device holding a unit's description fills the unit from it.
    bool FindPortableDevice(CGPS& unit);
    // Live capture: the commands, the feature recorded, the source run.
    void RegisterLiveCaptureCommands();
    void UpdateLiveCaptureCommand(tarnwick::CommandUpdate& update);
    // The new feature, saved and held in m_pEditFeature2; false when it could not be stored.
    bool CreateCaptureFeature();
    // Runs the sensor (sensor) or the communicator of the port until it ends (QuillonViewGps.cpp).
    void ReceiveLivePositions(GpsTransferScope& transfer, int port, bool sensor);
    // The feature finished (averaged, stored) or deleted when it has no point.
    void FinishCaptureFeature();
    // Stores the feature in an operation of its own; a failure ends the capture.
    bool StoreCaptureFeature();
    void TakeLivePosition(CGeoPoint fix, double speed, int heading);
    void RecordLiveFix(const CGeoPoint& fix, double speed, int heading);
    void FollowLiveFix(const CGeoPoint& fix, double speed, int heading);
    // Centres the map on the fix and draws it all again.
    void CentreOnLiveFix(const CGeoPoint& fix);
    // The upload onto a portable device, under a progress bar, and its result said.
    bool ExportToPortableDevice(CGPS& unit, QWidget* parent, CDatabaseObjectCollection* collection);
    // Empties both undo stacks when the document opened another file than before.
    void ForgetStepsOfOtherFile();

    // The feature table's row image of one feature.
    void WriteFeatureRow(CByteStream& image, CUserFeature& feature, QPaintDevice* device);
    // Applies a step's three collections for undo (forward false) or redo;
    // the opposite step is filled on the way.
    void RunStep(CUndoStack& from, CUndoStack& to, bool redo);
    void ApplyStep(CUndoItem& step, CUndoItem& opposite, bool redo);
    void RestoreChangedCopies(CUndoItem& step, CUndoItem& opposite);
    void RegisterUndoCommands();
    void RegisterSearchCommands();
    CUndoItem* PushStep(std::unique_ptr<CUndoItem> step);
    // Number bookkeeping shared by row updates.
    void RemoveFeatureRowById(uint32_t id);
    // The ids of the rows whose "Type" is "Navigation route".
    std::vector<uint32_t> NavRouteIds() const;
    // The document's feature with a reference for the caller; null when none.
    CUserFeature* LoadFeature(uint32_t id) const;
    // Takes the points out of every route that holds them by id, recording each route's copy.
    void RemovePointsFromNavRoutes(const std::set<uint32_t>& pointIds, CUndoItem* step);
    // Deletes made while one is open (inside an operation) take their points
    // out of the routes together when it closes, recording the routes' copies
    // in the step; the outermost one does.
    class PointRemovalBatch {
    public:
        PointRemovalBatch(CQuillonView& view, CUndoItem* step);
        ~PointRemovalBatch();
        PointRemovalBatch(const PointRemovalBatch&) = delete;
        PointRemovalBatch& operator=(const PointRemovalBatch&) = delete;

    private:
        CQuillonView& m_view;
        CUndoItem* m_step;
        bool m_outermost;
        std::set<uint32_t> m_points;
    };
    void InvalidateScreenRect(const QRect& rect);
    // Where the feature is drawn on screen now; empty off the map or without one.
    QRect FeatureScreenRect(CUserFeature* feature) const;
    // The viewport's visible features read again now, or at the end of the operation running.
    void ReloadVisibleFeatures();
    // The index follows rows deleted from the table (ascending, numbered as before).
    void RenumberRowsAfter(const std::vector<int>& deletedRows);
    // Rows deleted while a batch was open leave the table now, together.
    void FlushRowDeletes();
    // Every operation holds its deleted rows back until it ends (batches nest).
    void BeginRowBatch();
    void EndRowBatch();

    // Mouse tools and editing modes.
    void RegisterEditModeCommands();
    void RegisterNavRouteCommands();
    // A stored route from the stored point (inside the caller's operation), a reference for the caller; null on failure.
    CUserFeature* StartNavRouteFrom(CUserFeature* point);
    // Building mode on the route, whose reference the mode takes.
    void BeginBuilding(CUserFeature* route);
    void AddNewPointToNavRoute(bool insert);
    // After a point was added: the route as it was when the write failed, then the 3D scene and the distances.
    void EndRouteStep(CUserFeature* route, const CUserFeature& before, bool stored);
    // The end of building: the route's mark cleared and redrawn, released; the distance display hidden.
    void EndNavRouteBuilding();
    // The same at close and teardown: flags and references only.
    void EndNavRouteBuildingQuietly();
    void OnLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers);
    void OnMouseMove(QPoint point, Qt::KeyboardModifiers modifiers, bool buttonDown);
    void OnLButtonUp(QPoint point, Qt::KeyboardModifiers modifiers);
    void OnContextMenu(QPoint globalPoint, QPoint point);
    void HoverAt(QPoint point);
    // The id of the user feature drawn at the window point (0: none, or features hidden).
    uint32_t FeatureIdAt(QPoint point) const;
    // Applies the drawing tool at the point; true when the path changed.
    bool ApplyDrawTool(QPoint point, Qt::KeyboardModifiers modifiers);
    // The pencil at the ground point: within its reach of an end it takes that
    // end, which then follows the mouse for the rest of the drag.
    bool ExtendWithPencil(CUserFeature* feature, const CGroundPoint& ground, CMapRect& rect);
    // The pencil's reach in ground metres at the zoom shown.
    int PencilReach() const;
    void StartLine(QPoint point, Qt::KeyboardModifiers modifiers);
    // The ground end of the line for the cursor, on the stored direction with Shift.
    CGroundPoint ConstrainLineGround(QPoint point, Qt::KeyboardModifiers modifiers) const;
    // The path end the line starts from, in ground units.
    CGroundPoint LineAnchorGround() const;
    void FinishLine();
    // Stores the feature being drawn after a stroke, in an operation of its own.
    void StoreEditFeature();
    void ShowPathLength();
    // The figures in the distance display, as their units read.
    void ShowDistanceFigures();
    // The description popup of the context feature beside the point.
    void ShowFeaturePopup(QPoint point);
    void RegisterWindowCommands();
    void RegisterScreenImageCommands();
    void RegisterPhotoCommands();
    void RegisterProfileCommands();
    void RegisterMenuCommands();
    void RegisterManageFeaturesCommands();
    void OnManageNearbyFeatures();
    // Keeps the window as the open one and gives it the view's actions.
    void ConnectManageFeaturesWindow(CManageUserFeaturesDialog* window);
    // The toggles of the View menu.
    void OnToggleUserFeaturesOnScreen();
    void OnToggleDubiousSpacing();
    void OnToggleHiddenFeatures();
    void OnToggleDescriptionOnPopups();
    // The main window's font, for the popups; null when it has none.
    const QFont* MainWindowFont() const;
    tarnwick::FeatureMenuFacts ContextFeatureFacts() const;
    void InvalidateGroundRect(const CMapRect& rect);
    void InvalidateDragRect();
    void StopMoving();
    void ReleaseEditFeature();
    // Ends drawing or moving before another mode takes the edit feature.
    void EndRunningMode();
    // Drawing of the context feature that New has just stored under the step:
    // ended with fewer than two points, the feature goes with the step.
    void StartDrawingNewFeature(CUndoItem* step);
    void MakeToolCursors();
    void UpdateToolCursor();


    // Commands and their update handlers.
    void RegisterCommands();
    // 3D mode: its commands, timer 77 and the watch of window sizing.
    void Register3DCommands();
    // Where the 3D view can run, the main window is made for OpenGL from its
    // first showing on, so that entering 3D keeps its native window.
    void PrepareWindowFor3D();
    void RegisterPresentationCommands();
    // The 3D surface goes (its viewport stays).
    void Destroy3DDevice();
    // A frame of the 3D surface failed: a lost context resets 3D, anything else leaves it.
    void On3DFrameFailed(int result);
    // Enters 3D mode and marks the feature the context feature; false when 3D could not start.
    bool Enter3DForFeature();
    // The presentation's nested loop, its keys handed to the machine; ends
    // with m_bPresenting, a quit or the application closing.
    void RunPresentationLoop(tarnwick::PresentationKeys& keys);
    // Centres the 2D map on the point (of the presented path) and, in 3D, looks at it or flies there.
    void CentrePresentation(const CGeoPoint& point, bool lookIn3D);
    // The end of a presentation: the feature released, in 3D the saved camera
    // back (at once when the presentation was stopped in flight).
    void EndPresentation(CByteStream& savedEye, bool stoppedInFlight);
    // The user-feature operations' commands (QuillonViewOperationCommands.cpp).
    void RegisterFeatureOperationCommands();
    // The feature's path or root converted to the series' grid; false when it does not convert.
    bool ConvertToSeriesGrid(CUserFeature* feature) const;
    // The name of a piece split off a feature: its name cut at the last "_",
    // then "_" and the first counter from start that names no feature.
    CStringX NextPieceName(const CStringX& name, int& counter);
    // The context and join features as an operation found them (references
    // held), put back when it fails: a rolled-back delete leaves them chosen.
    struct HeldSelection {
        CUserFeature* context = nullptr;
        CUserFeature* join = nullptr;
        bool joining = false;
        int joinEnd = 0;
    };
    HeldSelection HoldSelection() const;
    void ReleaseSelection(HeldSelection& held, bool restore);
    void OnZoomIn();
    void OnZoomOut();
    void OnCopyPosition();
    void OnMapPointColour();
    void UpdateMapCommand(tarnwick::CommandUpdate& update);

    // Painting.
    void OnDraw(QPainter& painter, const QRect& clip);
    void DrawPositionMarker(QPainter& painter, int north, int east);
    void DrawHeadingMarker(QPainter& painter, int north, int east);
    void OnBackBufferChanged(const QRegion& region);
    void InvalidateWindow();
    void ShowPopupsAgain();
    // The series and the part of it on screen, as the description popup and
    // the status line were last made for them.
    struct ViewPlace {
        CStringX series;
        double topNorthing = 0.0;
        double leftEasting = 0.0;
        double xScale = 0.0;
        double yScale = 0.0;
        bool operator==(const ViewPlace&) const = default;
    };
    ViewPlace CurrentViewPlace() const;
    // Takes the view's place as the one shown; when it differs from the last,
    // the description popup goes (it pointed at a place of the screen that
    // now shows something else) and true is returned.
    bool NoteViewPlace();
    // After the map moved, zoomed or changed series by any way: the popup
    // goes and the status line describes the ground now under the mouse.
    void FollowViewPlace();

    // Navigation.
    void ScrollByArrow(int key);
    void CentreOnHistoryPoint(const CGeoPoint& point);
    void EndDrag();
    CMainFrame* GetMainFrame() const;
    // Half the view's ground width, the distance rule of the histories.
    double GetViewGroundWidth() const;
    void RebuildPreviews();

    // Printing.
    class PrintingScope;
    void RegisterPrintCommands();
    void OnMapPrinterSetup();
    void OnReportPrinterSetup();
    // The printer setup dialog on the printer; true when it ended with OK.
    bool RunPrinterSetup(CPrinter& printer);
    void OnPrintMap();
    void OnPrintLegend();
    // Opens or refreshes the screen centred preview.
    void OnPrintPreview();
    // Opens or refreshes the page navigator.
    void OnPrintPreviewNavigator();
    // The preview from the navigator on the page's viewport, made when needed.
    QWidget* ShowNavigatorPreview(const CBaseQuillonViewPort& page);
    void OnToggleLandscapePortrait();
    void OnUserFeaturesOnPrintout();

    CQuillonDoc* m_pDocument;
    bool m_bInitialising = false;
    bool m_bRestore3D = false;
    QPointer<QWidget> m_p3DPreview;
    QPointer<QWidget> m_pPreview;
    QPointer<QWidget> m_pPreview2;
    QPointer<QWidget> m_pNavigator;
    int m_nZoomIndex = 3;
    std::unique_ptr<CBaseQuillonViewPort> m_pViewPort;
    CQuillonOptions m_Options;
    CUserFeature* m_pEditFeature = nullptr;
    CUserFeature* m_pContextFeature = nullptr;
    CUserFeature* m_pNavRoute = nullptr;
    CUserFeature* m_pPresentFeature = nullptr;
    QPointer<QWidget> m_hOverviewWnd;
    CMemoryTable m_PlacesTable{"Places"};
    CMemoryTable m_RoadsTable{"Roads"};
    CMemoryTable m_SheetsTable{"Sheets"};
    CMemoryTable m_SeriesTable{"Series"};
    CMemoryTable m_AddressesTable{"Addresses"};
    CMemoryTable m_UserFeaturesTable{"User features"};
    // Row of each feature id in the "User features" table, the navigation
    // routes and the automatic numbers of the rows.
    tarnwick::FeatureRowIndex m_RowIndex;
    // Ascending numbers N of the automatic names "Z"N in use.
    std::vector<uint32_t> m_UsedNumbers;
    CUndoStack m_UndoStack;
    CUndoStack m_RedoStack;
    // The outermost operation scope's state while one runs.
    tarnwick::FeatureOperation* m_pOperation = nullptr;
    // While features are deleted together: the points whose routes lose them at the end.
    std::set<uint32_t>* m_pRemovedPoints = nullptr;
    bool m_bButtonDown = false;
    bool m_bDrawing = false;
    bool m_bMoving = false;
    bool m_bDragging = false;
    bool m_bCaptureDialogOpen = false;
    bool m_bBuildingNavRoute = false;
    // Keeps the stop from running again while it deletes the route.
    bool m_bStoppingNavRoute = false;
    // The point New/Nav route made for the route being built (0: none): a
    // route given up with that one point takes it along; a point that was
    // there before the route stays.
    uint32_t m_nNavRouteOwnPoint = 0;
    bool m_bJoining = false;
    // The first feature of a join in progress (a reference held).
    CUserFeature* m_pJoinFeature = nullptr;
    bool m_bMeasuring = false;
    // While a track or route made by New is drawn: the step that made it.
    CUndoItem* m_pNewFeatureStep = nullptr;
    CUserFeature* m_pEditFeature2 = nullptr;
    // Live capture: keep only fixes 40 m apart; record nothing, show the position.
    bool m_bCaptureTrack = false;
    bool m_bPositionOnly = false;
    // A store of the capture failed: the feature stays as last stored.
    bool m_bCaptureStoreFailed = false;
    // Ends the running live source; empty when none runs.
    std::function<void()> m_EndCapture;
    QPoint m_ptLineAnchor;
    QPoint m_ptLineEnd;
    bool m_bLineActive = false;
    // Mouse tools.
    int m_nDrawTool = kPencilTool;
    int m_nLineEnd = 1;
    // The end the pencil's drag extends: 1 the last, 0 the first, -1 none yet.
    int m_nPencilEnd = -1;
    double m_dLineAngle = 0.0;
    CGroundPoint m_ptLineEndMap; // m_ptLineEnd without the rounding to pixels
    QPoint m_ptDown;
    QRect m_rcDrag;
    QPoint m_ptDragLast;
    bool m_bContextMenuOpen = false;
    std::vector<QCursor> m_hToolCursors;
    std::function<int()> m_dpiSource;
    DistanceFigures m_DistanceFigures;
    CStringX m_strDistanceText;
    CStringX m_strPopupText;
    CGroundPoint m_ptContext;
    CGroundPoint m_ptMarker;
    LivePosition m_LivePosition;
    CPrinter m_MapPrinter;
    CPrinter m_ReportPrinter;
    CPopupWnd m_PopupWnd;
    CDistanceWnd m_DistanceWnd;
    CStringX m_strImportDirectory;
    CStringX m_strImportExtension;
    CStringX m_strBackupDirectory;
    CStringX m_strBackupExtension;
    CStringX m_strJPEGDirectory;
    CSourceMaps m_SourceMaps;
    // The series of a closed map while its 3D viewport waits for its flight to stop.
    CSourceMaps m_3DExitSourceMaps;
    CSourceMaps m_LegendMaps;
    CSourceMap m_GarminMap;
    CStringX m_strCurrentMap;
    CGeoPoint m_MapCentre;
    bool m_bMapLoaded = false;
    bool m_bGpsBusy = false;
    QPointer<QWidget> m_hLegendWnd;
    QPointer<QWidget> m_hPhotoWnd;
    std::unique_ptr<tarnwick::ViewGraphHost> m_pGraphHost;
    std::vector<QPointer<QWidget>> m_TrackProfileWnds;
    int m_nInitTicks = 0;
    bool m_bInTimer = false;
    CGroundPoint m_ptCursorMap;
    // Where the mouse was last over the view; the view's centre until it comes.
    std::optional<QPoint> m_ptMouse;
    ViewPlace m_ShownPlace;
    CGeoPath m_BackHistory;
    CGeoPath m_ForwardHistory;
    QPointer<QWidget> m_hManageFeaturesWnd;
    QPointer<QWidget> m_hGpsDialog;
    QPointer<CMapObjectInfoDialog> m_hMapObjectInfo;
    bool m_bShowHiddenFeatures = false;
    CRAPILibrary m_RapiLibrary;
    bool m_bPresenting = false;
    bool m_b3DAllowed = false;
    bool m_b3DMode = false;
    // 3D mode: the 3D viewport and the surface it draws on (a child of the view).
    std::unique_ptr<C3DQuillonViewPort> m_p3DViewPort;
    QPointer<C3DViewWidget> m_p3DWidget;
    bool m_bPow2Textures = false;
    int m_n3DSamples = 0;
    bool m_bInSizeMove = false;
    // The 2D centre 3D mode was entered at and the camera's eye it gave.
    CGroundPoint m_3DEntryCentre;
    tarnwick::Vector3 m_3DEntryEye;
    tarnwick::Vector3 m_3DEntryEyeVector;
    // A flight walks its legs (the 3D view must stay while it does).
    bool m_bFlying = false;
    uint32_t m_nFlyFeatureId = 0;
    QTimer m_3DTimer;
    tarnwick::SizeMoveWatch* m_pSizeMoveWatch = nullptr;
    std::function<tarnwick::GLProbeFacts()> m_GLProbeSource;
    // The 3D view moved with a print preview open: made anew at a tick of
    // timer 77 once the camera has settled.
    bool m_b3DPreviewStale = false;
    // The running presentation's loop and photo viewer.
    QEventLoop* m_pPresentLoop = nullptr;
    PhotoViewer m_PhotoViewer;
    bool m_bPresentingPhotos = false;
    class PresentationView;
    // The pages printed so far, given to every new page navigator.
    CPreviewRectangles m_PreviewRects;
    bool m_bPrinting = false;
    // Hold scopes alive.
    int m_nHolds = 0;

    // The window the viewports draw into, painted by paintEvent.
    tarnwick::BackBufferWindow m_BackBuffer;
    bool m_bPainting = false;
    // The first update posted OnMapLoaded before the window had a size.
    bool m_bMapLoadWaitsForSize = false;
    QTimer m_HousekeepingTimer;
    DatabaseProblem m_lastDatabaseProblem = DatabaseProblem::None;
    std::string m_lastDatabaseProblemPath;
    // The matchers' look-ups of the "User features" table by name (made on
    // first use; they go before the table).
    std::unique_ptr<tarnwick::TextColumnIndex> m_pNameIndex;
    std::unique_ptr<tarnwick::TextColumnIndex> m_pShortNameIndex;
    // What the readings of the import under way left out, and why; the
    // import selection says so and starts the next with nothing.
    tarnwick::ImportLeftOut m_LeftOut;
    std::chrono::milliseconds m_ImportProgressDelay{2000};
};
