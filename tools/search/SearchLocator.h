// The search dialogs' small map of New Zealand beside the list, with a red dot
// on the chosen place. The map covers a fixed NZMG box; its picture is drawn
// at set-up into the data folder and stretched here once to the widget's size.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <optional>

namespace tarnwick {

class SearchLocator : public QWidget {
    Q_OBJECT
public:
    // The NZMG box the picture covers: its west and north edges and its size in metres.
    static constexpr double kWest = 1980000.0;
    static constexpr double kNorth = 6800000.0;
    static constexpr double kWidth = 1040000.0;
    static constexpr double kHeight = 1500000.0;
    // The picture's file in the data folder.
    static constexpr const char* kFileName = "Locator.png";

    explicit SearchLocator(QWidget* parent = nullptr);

    // Stretches the picture once to the widget's present size (a null image: none).
    void SetMap(const QImage& picture);
    const QImage& GetMap() const { return m_map; }

    // Moves the dot to a place given in a grid (north, east, grid kind); a
    // place that has no NZMG position shows no dot.
    void SetPlace(int north, int east, int gridKind);
    void ClearDot();
    const std::optional<QRect>& GetDot() const { return m_dot; }

    // The pixel of an NZMG position in a picture of that size.
    static QPoint PixelOf(double nzmgEast, double nzmgNorth, QSize size);
    // The dot's radius: an eighth of the large icon size.
    int DotRadius() const;
    // The same for another widget of the same style (the overview window's marker).
    static int DotRadius(const QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void MoveDot(std::optional<QRect> dot);

    QImage m_map;
    std::optional<QRect> m_dot;
};

// The locator's picture from the data folder; a null image when it is missing.
QImage LoadLocatorMap();

} // namespace tarnwick
