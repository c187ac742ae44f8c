// CPictureDialog: a modeless window showing one picture file scaled to its
// client area, keeping the picture's aspect ratio as the user resizes it and
// remembering where it was.
#pragma once

#include "foundation/DialogF.h"
#include "foundation/StringX.h"

#include <QImage>
#include <QPointer>
#include <QSize>

namespace tarnwick {
class SizeMoveWatch;
}

class CPictureDialog : public CDialogF {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplateId = 195;
    // The records used when the caller names none: by the picture's shape.
    static constexpr const char* kLandscapeRecord = "PictureV";
    static constexpr const char* kPortraitRecord = "PictureH";

    // The window deletes itself once it is closed.
    explicit CPictureDialog(QWidget* parent = nullptr);
    ~CPictureDialog() override;

    void SetFilePath(const CStringX& path) { m_strFilePath = path; }
    const CStringX& GetFilePath() const { return m_strFilePath; }
    // The settings record of the placement; empty chooses it by the picture's shape.
    void SetPlacementName(const CStringX& name) { m_strPlacementName = name; }
    // The window that hears when a size or move starts and ends (SizeMoveNotify).
    void SetNotifyWindow(QObject* window);
    // The picture window this one takes the place of (the next photo of a
    // viewer): it opens where that one is, not beside it.
    void SetReplacedWindow(QWidget* window) { m_pReplaced = window; }

    // Loads the picture, restores the placement, fits the window to the
    // picture's shape and, when asked, shows it.
    void CreateAndShow(bool show);

    // The record the placement is kept in.
    CStringX GetPlacementRecord() const;
    bool IsMissing() const { return m_bMissing; }
    // The picture as shown (orientation applied, halved when very large).
    const QImage& GetPicture() const { return m_picture; }
    QSize GetPictureSize() const { return {m_nWidth, m_nHeight}; }
    // While sizing nothing is painted; the end of sizing repaints at once.
    void OnRefresh(bool sizing);
    bool IsSizing() const { return m_bSizing; }

    // The size a picture of this stored size is decoded at, for a screen this
    // wide: halved while its longer side is at least twice the screen width.
    static QSize DecodeSize(QSize size, int screenWidth);
    // A photo's title: its file name up to the last "." (all of it without one).
    static CStringX TitleOf(const CStringX& path);

signals:
    // true when the user starts sizing or moving the window, false when done.
    void SizeMoveNotify(bool starting);

protected:
    void SaveSettings() override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void OnWidenedForTitle() override;

private:
    void LoadPicture();
    void FitAspectRatio();
    // Opening where another picture window is shown, it opens a title bar
    // lower and to the right, so that the one does not hide the other.
    void StepOffOtherPictures();
    void OnEnterSizeMove();
    void OnExitSizeMove();
    int ScreenWidth() const;

    bool m_bSizing = false;
    CStringX m_strFilePath;
    CStringX m_strPlacementName;
    QImage m_picture;
    int m_nWidth = 0;
    int m_nHeight = 0;
    // The client size when the last size or move ended (or the window was made).
    QSize m_settledSize;
    QPointer<QObject> m_pNotifyWnd;
    QPointer<QWidget> m_pReplaced;
    bool m_bMissing = false;
    tarnwick::SizeMoveWatch* m_pWatch = nullptr;
};
