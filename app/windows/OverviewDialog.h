// COverviewDialog: a small map of the whole country beside the main window
// with a red marker at the centre of the map shown; a click there moves the
// map to the place clicked. Its picture covers a fixed NZMG box (the search
// dialogs' locator picture) and is scaled once for each size of the window.
#pragma once

#include "foundation/DialogFX.h"

#include <QImage>
#include <QRect>

#include <optional>

class COverviewDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplateId = 135;
    // Where the window's position is kept.
    static constexpr const char* kPositionRecord = "Overview";
    // What a move of the marker repaints around its old and new rectangles.
    static constexpr int kRepaintMargin = 5;

    explicit COverviewDialog(QWidget* parent = nullptr);
    ~COverviewDialog() override;

    // The country's picture (a null image: none; the window is white then).
    void SetMap(const QImage& picture);
    const QImage& GetScaledMap() const { return m_scaled; }
    // The marker's rectangle in the window; none before the first position.
    std::optional<QRect> GetMarkerRect() const { return m_marker; }
    // The NZMG place under a point of the window (north, east).
    std::pair<int, int> PlaceAt(QPoint point) const;

    bool OnInitDialog() override;
    void SaveSettings() override;

public slots:
    // Moves the marker to an NZMG place (north, east).
    void ShowPosition(int north, int east);

signals:
    // A click in the window: the NZMG place clicked (north, east).
    void positionChosen(int north, int east);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // How far the marker's pen reaches beyond its rectangle.
    static constexpr int kPenReach = 2;

    std::optional<QRect> MarkerFor(int north, int east) const;
    static QImage DrawMarker(QSize size);

    QImage m_map;
    QImage m_scaled;
    std::optional<std::pair<int, int>> m_place;
    std::optional<QRect> m_marker;
    QImage m_markerPicture;
};
