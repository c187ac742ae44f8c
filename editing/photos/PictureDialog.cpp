#include "editing/photos/PictureDialog.h"

#include "foundation/DefaultPlacement.h"
#include "foundation/DialogRectRecord.h"
#include "foundation/Utilities.h"
#include "platform/SizeMoveWatch.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <algorithm>

namespace {

// The client area a picture window opens with when nothing is remembered.
constexpr int kDefaultClientWidth = 400;
constexpr int kDefaultClientHeight = 300;

} // namespace

CPictureDialog::CPictureDialog(QWidget* parent) : CDialogF(kTemplateId, parent)
{
    // A window of its own, kept over its owner but not inside it: on X11 only
    // dialog and tool windows carry the owner hint that keeps them above it,
    // so it is a dialog, with the buttons of a main window.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kDefaultClientWidth, kDefaultClientHeight);
    // Closing (also by Esc) ends the dialog; then the window goes.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
}

CPictureDialog::~CPictureDialog() = default;

void CPictureDialog::SetNotifyWindow(QObject* window)
{
    m_pNotifyWnd = window;
}

int CPictureDialog::ScreenWidth() const
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

QSize CPictureDialog::DecodeSize(QSize size, int screenWidth)
{
    // Pictures far larger than any screen are decoded at a fraction of their
    // size: it is all that can be seen of them, and it saves memory and time.
    if (screenWidth <= 0)
        return size;
    while (std::max(size.width(), size.height()) >= 2 * screenWidth)
        size = QSize(size.width() / 2, size.height() / 2);
    return size;
}

CStringX CPictureDialog::TitleOf(const CStringX& path)
{
    CStringX name = path.substr(path.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    if (dot != CStringX::npos)
        name.resize(dot);
    return name;
}

void CPictureDialog::CreateAndShow(bool show)
{
    if (FileExists(m_strFilePath))
        LoadPicture();
    else
        m_bMissing = true;
    tarnwick::RestoreRectRecord(*this, GetPlacementRecord());
    StepOffOtherPictures();
    FitAspectRatio();
    m_settledSize = size();
    if (show)
        this->show();
}

void CPictureDialog::showEvent(QShowEvent* event)
{
    CDialogF::showEvent(event);
    if (m_pWatch)
        return;
    // Sizing is watched from after the window's own placing as it shows,
    // which is no drag of the user's.
    m_pWatch = new tarnwick::SizeMoveWatch(this, this);
    m_pWatch->blockSignals(true);
    QTimer::singleShot(0, m_pWatch, [watch = m_pWatch] { watch->blockSignals(false); });
    connect(m_pWatch, &tarnwick::SizeMoveWatch::started, this, &CPictureDialog::OnEnterSizeMove);
    connect(m_pWatch, &tarnwick::SizeMoveWatch::settled, this, &CPictureDialog::OnExitSizeMove);
}

void CPictureDialog::StepOffOtherPictures()
{
    // Windows are compared by their areas' corners: a shown window's frame is
    // known, this one's not yet.
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const auto taken = [this](QPoint corner) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [&](const QWidget* window) {
            return window != this && window != m_pReplaced && qobject_cast<const CPictureDialog*>(window) &&
                   window->isVisible() && window->geometry().topLeft() == corner;
        });
    };
    QRect area = geometry();
    while (taken(area.topLeft()))
        area.translate(step, step);
    if (area != geometry())
        tarnwick::PlaceArea(this, area);
}

void CPictureDialog::OnWidenedForTitle()
{
    FitAspectRatio();
}

void CPictureDialog::LoadPicture()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QImageReader reader(QString::fromStdString(m_strFilePath));
    // The camera's orientation mark turns the picture the way it was taken.
    reader.setAutoTransform(true);
    QSize stored = reader.size();
    if (stored.isValid()) {
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize shown = turned ? stored.transposed() : stored;
        const QSize decoded = DecodeSize(shown, ScreenWidth());
        if (decoded != shown && !decoded.isEmpty())
            reader.setScaledSize(turned ? decoded.transposed() : decoded);
    }
    QImage image = reader.read();
    QGuiApplication::restoreOverrideCursor();
    if (image.isNull()) {
        m_bMissing = true;
        return;
    }
    m_picture = image.convertToFormat(QImage::Format_RGB32);
    m_nWidth = m_picture.width();
    m_nHeight = m_picture.height();
}

CStringX CPictureDialog::GetPlacementRecord() const
{
    if (!m_strPlacementName.empty())
        return m_strPlacementName;
    return m_nWidth >= m_nHeight ? kLandscapeRecord : kPortraitRecord;
}

void CPictureDialog::FitAspectRatio()
{
    if (m_picture.isNull() || m_nWidth <= 0)
        return;
    const int wanted = static_cast<int>(int64_t(width()) * m_nHeight / m_nWidth);
    if (wanted != height())
        resize(width(), wanted);
}

void CPictureDialog::OnEnterSizeMove()
{
    m_bSizing = true;
    if (m_pNotifyWnd)
        emit SizeMoveNotify(true);
}

void CPictureDialog::OnExitSizeMove()
{
    m_bSizing = false;
    if (size() != m_settledSize)
        FitAspectRatio();
    // Nothing was painted while sizing.
    update();
    m_settledSize = size();
    SaveSettings();
    if (m_pNotifyWnd)
        emit SizeMoveNotify(false);
}

void CPictureDialog::OnRefresh(bool sizing)
{
    m_bSizing = sizing;
    if (!sizing)
        repaint();
}

void CPictureDialog::SaveSettings()
{
    tarnwick::SaveRectRecord(*this, GetPlacementRecord());
}

void CPictureDialog::paintEvent(QPaintEvent*)
{
    if (m_bSizing)
        return;
    QPainter painter(this);
    if (m_bMissing || m_picture.isNull()) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_picture);
}
