// The view's photo viewer and web links: "View photos" steps through the
// context feature's photos in picture windows, "Url" opens its link.
#include "app/view/QuillonView.h"

#include "app/photos/PhotoKeyLoop.h"
#include "app/photos/PhotoSequence.h"
#include "editing/photos/PictureDialog.h"
#include "foundation/CommandUpdate.h"
#include "foundation/Utilities.h"
#include "geodata/features/UserFeature.h"
#include "platform/OpenUrl.h"

using namespace tarnwick;

namespace {

constexpr int kViewPhotosCommand = 197;
constexpr int kUrlCommand = 31942;

} // namespace

void CQuillonView::RegisterPhotoCommands()
{
    OnCommand(kViewPhotosCommand, [this] { OnViewPhotos(); });
    OnUpdateCommand(kViewPhotosCommand, [this](CommandUpdate& update) {
        update.Enable(IsFree() && !m_bDrawing && !m_bMoving && m_pContextFeature &&
                      !m_pContextFeature->GetPhotoPaths().empty());
    });
    OnCommand(kUrlCommand, [this] { OnUrl(); });
    OnUpdateCommand(kUrlCommand, [this](CommandUpdate& update) {
        update.Enable(IsFree() && m_pContextFeature && !m_pContextFeature->GetLink().empty());
    });
}

QWidget* CQuillonView::ShowPhoto(const CStringXVector& paths, const CStringX& featureName, int index,
                                QWidget* replacing)
{
    if (index < 0 || size_t(index) >= paths.size() || !FileExists(paths[size_t(index)]))
        return nullptr;
    const CStringX name = CPictureDialog::TitleOf(paths[size_t(index)]);
    auto* window = new CPictureDialog(this);
    window->SetFilePath(paths[size_t(index)]);
    window->SetNotifyWindow(this);
    // The next photo of a viewer takes the place of the one it shows; any
    // other viewer open meanwhile is stepped off, not taken over.
    window->SetReplacedWindow(replacing);
    window->CreateAndShow(false);
    window->setWindowTitle(QString::fromStdString(featureName + " - " + name));
    window->show();
    return window;
}

int CQuillonView::ShowFeaturePhotos(CUserFeature* feature, bool startAtLast)
{
    if (!feature || feature->GetPhotoPaths().empty())
        return -1;
    // A copy: the feature may change while the viewer runs.
    const CStringXVector paths = feature->GetPhotoPaths();
    const CStringX featureName = feature->GetName();
    PhotoSequence sequence(static_cast<int>(paths.size()), [this, &paths, &featureName](int index, QWidget* replacing) {
        return ShowPhoto(paths, featureName, index, replacing);
    });
    if (!sequence.Start(startAtLast))
        return -1;
    m_hPhotoWnd = sequence.GetWindow();
    PhotoKeyLoop loop(sequence, [this, &sequence] { m_hPhotoWnd = sequence.GetWindow(); });
    const int result = loop.Run();
    m_hPhotoWnd = sequence.IsOpen() ? sequence.GetWindow() : nullptr;
    return result;
}

void CQuillonView::OnViewPhotos()
{
    if (m_pContextFeature)
        ShowFeaturePhotos(m_pContextFeature, false);
}

void CQuillonView::OnUrl()
{
    if (m_pContextFeature && !m_pContextFeature->GetLink().empty())
        OpenUrlSafely(m_pContextFeature->GetLink());
}
