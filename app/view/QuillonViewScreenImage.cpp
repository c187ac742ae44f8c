// The map as a picture: copied to the clipboard, saved as a JPEG file and
// sent by e-mail. In 2D the picture carries the footer of a printout: the
// sheet at the centre, the series' attribution and "Printed by".
#include "app/view/QuillonView.h"

#include "app/commands/CommandTable.h"
#include "app/shell/QuillonDoc.h"
#include "app/view/3DViewWidget.h"
#include "geodata/coords/Projections.h"
#include "geodata/series/SourceMap.h"
#include "platform/FileChooser.h"
#include "platform/Mail.h"
#include "platform/MessageBox.h"
#include "render/BaseQuillonViewPort.h"
#include "render/3d/3DQuillonViewPort.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <cstdio>

using namespace tarnwick;

namespace {

constexpr int kSaveScreenAsCommand = 31850;
constexpr int kEmailScreenCommand = 31898;
constexpr int kJpegQuality = 90;

} // namespace

void CQuillonView::RegisterScreenImageCommands()
{
    OnCommand(ID_EDIT_COPY, [this] { OnCopyScreen(); });
    OnUpdateCommand(ID_EDIT_COPY, [this](CommandUpdate& update) { update.Enable(IsFree()); });
    OnCommand(kSaveScreenAsCommand, [this] { OnSaveScreenAs(); });
    OnUpdateCommand(kSaveScreenAsCommand, [this](CommandUpdate& update) { update.Enable(IsFree()); });
    OnCommand(kEmailScreenCommand, [this] { OnEmailScreen(); });
    OnUpdateCommand(kEmailScreenCommand,
                    [this](CommandUpdate& update) { update.Enable(IsFree() && IsMailAvailable()); });
}

QImage CQuillonView::RenderScreenImage()
{
    // In 3D mode the on-screen frame as it is, without a footer.
    if (m_b3DMode && m_p3DViewPort && m_p3DWidget) {
        const QRect frame(QPoint(0, 0), m_p3DWidget->size() * m_p3DWidget->devicePixelRatio());
        std::vector<uint8_t> pixels(size_t(frame.width()) * size_t(frame.height()) * 4);
        if (frame.isEmpty() || !m_p3DViewPort->CopyFrameToBitmap(pixels.data(), frame))
            return QImage();
        // The rows come bottom-up.
        return QImage(pixels.data(), frame.width(), frame.height(), frame.width() * 4, QImage::Format_RGB32)
            .mirrored();
    }
    if (!m_pViewPort || m_BackBuffer.GetImage().isNull())
        return QImage();
    // The viewport draws what still waits in the back buffer, whose picture
    // is then the map as drawn for the screen: copied, not drawn again.
    m_bPainting = true;
    m_BackBuffer.Redraw(*m_pViewPort);
    m_bPainting = false;
    QImage image = m_BackBuffer.GetImage().copy();
    QPainter painter(&image);
    const CGroundPoint centre = m_pViewPort->GetCenter();
    const CSourceMap* series = GetCurrentSourceMap();
    const CStringX attribution = series ? series->GetCopyright() : CStringX();
    m_pViewPort->SetCaption(GetSheetDescription(centre.north, centre.east) + "\n[" + attribution + "]");
    m_pViewPort->DrawPrintedBy(&painter, false);
    return image;
}

void CQuillonView::OnCopyScreen()
{
    const QImage image = RenderScreenImage();
    if (image.isNull())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setImage(image);
}

bool CQuillonView::SaveScreenImage(const CStringX& path)
{
    const QImage image = RenderScreenImage();
    // Written beside the old file and renamed over it: a failed write leaves
    // the old picture whole, and a read-only one is replaced as before.
    QSaveFile file(QString::fromStdString(std::string(path)));
    bool saved = !image.isNull() && file.open(QIODevice::WriteOnly);
    if (saved) {
        QImageWriter writer(&file, "jpeg");
        writer.setQuality(kJpegQuality);
        saved = writer.write(image) && file.commit();
    }
    if (!saved) {
        file.cancelWriting();
        ShowMessageBox("Could not create file", "Error", MessageButtons::Ok, MessageIcon::Error);
    }
    return saved;
}

void CQuillonView::OnSaveScreenAs()
{
    SaveFileRequest request;
    request.title = "Save screen as";
    request.folder = m_strJPEGDirectory;
    request.filters = {"JPEG files (*.jpg)"};
    request.defaultSuffix = "jpg";
    const std::optional<std::string> path = ChooseSaveFile(this, request);
    if (path)
        SaveScreenImage(*path);
}

CStringX CQuillonView::GetScreenImageMailName() const
{
    const CSourceMap* series = GetCurrentSourceMap();
    const CGroundPoint centre = GetCentre();
    char place[40];
    std::snprintf(place, sizeof place, " E%.7u N%.7u", static_cast<unsigned>(centre.east),
                  static_cast<unsigned>(centre.north));
    return CStringX(CoordinateSystemName(series ? series->GetCoordinateSystem() : 0)) + place + ".jpg";
}

void CQuillonView::OnEmailScreen()
{
    const std::string folder = MailAttachmentFolder();
    if (folder.empty()) {
        ShowMessageBox("Could not create file", "Error", MessageButtons::Ok, MessageIcon::Error);
        return;
    }
    // The picture stays in the run's own folder until the program ends: the
    // mail program reads it after xdg-email has returned.
    const CStringX path = folder + "/" + std::string(GetScreenImageMailName());
    if (!SaveScreenImage(path))
        return;
    if (CQuillonDoc* document = GetDocument())
        document->SendFileByMail(path);
}
