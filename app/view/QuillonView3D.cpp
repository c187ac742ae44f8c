// The map view's 3D mode: the OpenGL probe, entering and leaving 3D with the
// 3D viewport and its surface over the client area, the camera kept between
// runs, resets after a resize or a lost context, and timer 77.
#include "app/view/QuillonView.h"

#include "app/shell/QuillonDoc.h"
#include "app/view/3DViewWidget.h"
#include "app/view/GLProbe.h"
#include "foundation/ByteStream.h"
#include "foundation/CommandUpdate.h"
#include "foundation/WinAppX.h"
#include "geodata/features/UserFeature.h"
#include "platform/MessageBox.h"
#include "platform/SizeMoveWatch.h"
#include "render/3d/3DQuillonViewPort.h"
#include "render/3d/3DScene.h"

#include <QApplication>
#include <QMetaObject>
#include <QOpenGLWidget>

using namespace tarnwick;

namespace {

constexpr const char* k3DStateRecord = "3DState";
constexpr int k3DModeCommand = 31991;
constexpr int k3DModeButton = 31992;
constexpr int kFly3DCommand = 31994;
constexpr int kPresent3DCommand = 32019;
constexpr int kFlyCommand = 31989;
constexpr int kStopPlayCommand = 31990;
// The camera of a first 3D view.
constexpr int kDefaultClearance = 3000;
const Vector3 kDefaultEye{0.0f, 400.0f, -1000.0f};

} // namespace

void CQuillonView::Register3DCommands()
{
    for (int id : {k3DModeCommand, k3DModeButton}) {
        OnCommand(id, [this] { On3DMode(); });
        OnUpdateCommand(id, [this](CommandUpdate& update) {
            const CSourceMap* series = GetCurrentSourceMap();
            if (m_b3DMode) {
                update.Enable(!IsFlightPlaying());
                update.SetText("Normal");
            } else {
                update.Enable(series && series->b3D && m_b3DAllowed && m_bMapLoaded);
                update.SetText("3D");
            }
            update.SetCheck(m_b3DMode);
        });
    }
    for (int id : {kFly3DCommand, kPresent3DCommand}) {
        OnCommand(id, [this, id] { id == kFly3DCommand ? OnFly3D() : OnPresent3D(); });
        OnUpdateCommand(id, [this](CommandUpdate& update) {
            const CSourceMap* series = GetCurrentSourceMap();
            update.Enable(series && series->b3D && m_b3DAllowed && m_bMapLoaded);
        });
    }
    OnCommand(kFlyCommand, [this] { OnFly(); });
    OnUpdateCommand(kFlyCommand, [this](CommandUpdate& update) {
        update.Enable(m_b3DMode && IsMapReady() && m_pContextFeature && !m_bPresenting);
    });
    OnCommand(kStopPlayCommand, [this] { OnStopPlay(); });
    OnUpdateCommand(kStopPlayCommand, [this](CommandUpdate& update) { update.Enable(IsFlightPlaying()); });

    m_3DTimer.setInterval(k3DTimerMs);
    connect(&m_3DTimer, &QTimer::timeout, this, [this] { On3DTimer(); });
    m_pSizeMoveWatch = new SizeMoveWatch(this, this);
    connect(m_pSizeMoveWatch, &SizeMoveWatch::started, this, [this] { OnEnterSizeMove(); });
    connect(m_pSizeMoveWatch, &SizeMoveWatch::settled, this, [this] { OnExitSizeMove(); });
}

void CQuillonView::PrepareWindowFor3D()
{
    // The first OpenGL widget to join a window already on the screen makes Qt
    // create the window's native window anew, for composition through GL: the
    // window manager then sees a new window, which loses its maximised state
    // and placement. A window holding one before it is first shown is made
    // for GL from the start, and keeps its native window when the 3D view
    // comes and goes. Where 3D cannot run the window stays as it was.
    if (!DecideGLProbe(ReadGLProbeFactsOnce()).usable)
        return;
    auto* holder = new QOpenGLWidget(this);
    holder->setObjectName(QStringLiteral("GLWindowHolder"));
    holder->hide();
}

C3DViewWidget* CQuillonView::Get3DWidget() const
{
    return m_p3DWidget.data();
}

bool CQuillonView::Is3DBusy() const
{
    return m_b3DMode && m_p3DViewPort && (m_p3DViewPort->IsAnimating() || !m_p3DViewPort->GetFrames().empty());
}

bool CQuillonView::IsFlightPlaying() const
{
    return m_b3DMode && m_p3DViewPort && (m_p3DViewPort->IsAnimating() || m_bFlying);
}

// ---- The probe and the surface ----

void CQuillonView::SetGLProbeSource(std::function<GLProbeFacts()> source)
{
    m_GLProbeSource = std::move(source);
}

bool CQuillonView::ProbeDirect3D(std::string& failure)
{
    const GLProbeFacts facts = m_GLProbeSource ? m_GLProbeSource() : ReadGLProbeFactsOnce();
    const GLProbeDecision decision = DecideGLProbe(facts);
    if (!decision.usable) {
        failure = decision.failure;
        return false;
    }
    m_bPow2Textures = decision.pow2Textures;
    m_n3DSamples = decision.samples;
    return true;
}

int CQuillonView::Create3DDevice()
{
    if (!m_p3DViewPort)
        return 1;
    auto* widget = new C3DViewWidget(this, m_n3DSamples);
    widget->setGeometry(rect());
    widget->SetViewport(m_p3DViewPort.get());
    // A frame fails inside the surface's paint: the view acts once it is over.
    connect(widget, &C3DViewWidget::frameFailed, this,
            [this](int result) { On3DFrameFailed(result); }, Qt::QueuedConnection);
    // The arrow of a live fix goes over the 3D view, where the 3D view puts the fix.
    widget->SetOverlay([this](QPainter& painter) {
        if (m_LivePosition.point.east != 0)
            DrawHeadingMarker(painter, m_LivePosition.point.north, m_LivePosition.point.east);
    });
    widget->show();
    m_p3DWidget = widget;
    return 0;
}

void CQuillonView::Destroy3DDevice()
{
    if (m_p3DWidget) {
        m_p3DWidget->SetViewport(nullptr);
        delete m_p3DWidget.data();
    }
    m_p3DWidget = nullptr;
}

void CQuillonView::On3DFrameFailed(int result)
{
    if (!m_b3DMode || !m_p3DViewPort)
        return;
    // The 3D view must outlive a flight: the flight stops, then the view acts.
    if (IsFlightPlaying()) {
        m_p3DViewPort->StopAnimation();
        QMetaObject::invokeMethod(this, [this, result] { On3DFrameFailed(result); }, Qt::QueuedConnection);
        return;
    }
    if (result == C3DQuillonViewPort::kDeviceLost)
        Reset3D();
    else
        Exit3DMode();
}

// ---- Entering and leaving ----

bool CQuillonView::Enter3DMode()
{
    CSourceMap* series = GetCurrentSourceMap();
    if (!series || !m_pViewPort)
        return false;
    // The probe decides the textures the 3D viewport makes, so it comes first.
    std::string failure;
    if (!ProbeDirect3D(failure)) {
        ShowMessageBox(GLFailureMessage(failure), "Error", MessageButtons::Ok, MessageIcon::Information);
        return false;
    }
    m_p3DViewPort = std::make_unique<C3DQuillonViewPort>(series, m_bPow2Textures);
    m_p3DViewPort->SetOptions(&m_Options);
    m_p3DViewPort->SetViewRect(m_pViewPort->GetViewRect());
    m_p3DViewPort->SetFeatureTable(&m_UserFeaturesTable);
    m_p3DViewPort->SetDocument(m_pDocument);
    m_p3DViewPort->SetShowHidden(m_bShowHiddenFeatures);
    if (Create3DDevice() != 0) {
        m_p3DViewPort.reset();
        return false;
    }
    const CGroundPoint centre = GetCentre();
    CWinAppX* app = CWinAppX::GetApp();
    CByteStream* saved = app ? app->GetStream(k3DStateRecord) : nullptr;
    if (saved)
        saved->SetPosition(0);
    m_p3DViewPort->SetEye(centre, kDefaultClearance, kDefaultEye, saved);
    m_p3DViewPort->LookAtPoint(centre, 0, false);
    m_3DEntryCentre = centre;
    if (const C3DScene* scene = m_p3DViewPort->GetScene()) {
        m_3DEntryEye = scene->GetEye();
        m_3DEntryEyeVector = scene->GetEyeVector();
    }
    InvalidateWindow();
    m_3DTimer.start();
    return true;
}

void CQuillonView::Exit3DMode()
{
    // A flight runs inside the 3D view: it stops, and the view goes after it.
    if (IsFlightPlaying()) {
        m_p3DViewPort->StopAnimation();
        QMetaObject::invokeMethod(this, [this] { Exit3DMode(); }, Qt::QueuedConnection);
        return;
    }
    if (m_b3DMode && m_p3DViewPort) {
        Save3DState();
        if (m_p3DViewPort->GetScene())
            CentreOnLeaving3D();
    }
    m_b3DMode = false;
    m_3DTimer.stop();
    Destroy3DDevice();
    m_p3DViewPort.reset();
    m_3DExitSourceMaps.DeleteAll();
    InvalidateWindow();
}

void CQuillonView::Reset3D()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Exit3DMode();
    OnEnter3DMessage();
    QApplication::restoreOverrideCursor();
}

void CQuillonView::Save3DState()
{
    CWinAppX* app = CWinAppX::GetApp();
    if (!app || !m_p3DViewPort || !m_p3DViewPort->GetScene())
        return;
    CByteStream record;
    m_p3DViewPort->SaveEye(record);
    app->SetStream(k3DStateRecord, record);
}

void CQuillonView::CentreOn3DLookAt()
{
    if (!m_p3DViewPort || !m_pViewPort)
        return;
    const CGroundPoint look = m_p3DViewPort->GetLookAtPoint();
    m_pViewPort->SetCenter(look.north, look.east);
    m_pViewPort->LoadVisibleFeatures();
}

void CQuillonView::CentreOnLeaving3D()
{
    if (!m_p3DViewPort || !m_p3DViewPort->GetScene() || !m_pViewPort)
        return;
    const C3DScene& scene = *m_p3DViewPort->GetScene();
    // Entering aims the camera before the segments' elevation grids have
    // loaded, so the ground the 3D view shows in its middle, and its look-at
    // point, lie toward the eye from the 2D centre: centring on either would
    // move the map at every trip that moved nothing.
    const bool moved = scene.GetEye() != m_3DEntryEye || scene.GetEyeVector() != m_3DEntryEyeVector;
    const CGroundPoint centre = moved ? m_p3DViewPort->GetGroundAtViewCentre() : m_3DEntryCentre;
    // The map holds its centre to the fraction of a metre: one that has not
    // moved keeps even that.
    if (centre == m_pViewPort->GetCenter())
        return;
    m_pViewPort->SetCenter(centre.north, centre.east);
    m_pViewPort->LoadVisibleFeatures();
}

void CQuillonView::On3DMode()
{
    if (m_b3DMode)
        Exit3DMode();
    else
        OnEnter3DMessage();
}

bool CQuillonView::OnEnter3DMessage()
{
    if (m_b3DMode)
        return true;
    if (!Enter3DMode()) {
        Destroy3DDevice();
        m_p3DViewPort.reset();
        return false;
    }
    m_b3DMode = true;
    InvalidateWindow();
    RebuildPreviews();
    return true;
}

// ---- Sizing ----

void CQuillonView::OnEnterSizeMove()
{
    m_bInSizeMove = true;
    // The surface keeps its last frame until the size settles.
    if (m_p3DWidget)
        m_p3DWidget->setUpdatesEnabled(false);
}

void CQuillonView::OnExitSizeMove()
{
    if (m_pViewPort && m_pViewPort->GetViewRect() != rect() && !m_pViewPort->GetViewRect().isEmpty())
        m_pViewPort->SetViewRect(rect());
    m_bInSizeMove = false;
    if (m_b3DMode) {
        if (IsFlightPlaying()) {
            // The surface follows the size; the reset waits for the flight.
            if (m_p3DWidget) {
                m_p3DWidget->setGeometry(rect());
                m_p3DWidget->setUpdatesEnabled(true);
            }
        } else {
            Reset3D();
        }
    }
    InvalidateWindow();
}

// ---- Timer 77 ----

void CQuillonView::On3DTimer()
{
    if (!m_b3DMode || !m_p3DViewPort)
        return;
    m_p3DViewPort->PurgeSegments();
    // Once the camera has settled: no drag held, no frames still to play.
    if (m_b3DPreviewStale && !m_bButtonDown && !Is3DBusy()) {
        m_b3DPreviewStale = false;
        if (m_p3DPreview || m_pPreview)
            On3DPrintPreview();
    }
}

// ---- The screen in 3D ----

CBaseQuillonViewPort* CQuillonView::ScreenViewPort() const
{
    if (m_b3DMode && m_p3DViewPort)
        return m_p3DViewPort.get();
    return m_pViewPort.get();
}

CGroundPoint CQuillonView::ScreenPointToGround(QPoint point) const
{
    if (m_b3DMode && m_p3DViewPort)
        return m_p3DViewPort->ScreenToTerrain(point.x(), point.y());
    return m_pViewPort ? m_pViewPort->ScreenToGround(point.x(), point.y()) : CGroundPoint{};
}
