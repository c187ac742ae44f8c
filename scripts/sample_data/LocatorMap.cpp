/*
 * Reads .PNT point files into latitude/longitude outlines and keeps those wholly inside New
 * Zealand's box. It projects each point to NZMG, scales it into the locator's pixel box, and fills
 * all rings as one land path on sea before stroking the coast. PngBytes encodes the result for
 * writing.
 */
#include "LocatorMap.h"

#include "SampleFrame.h"

#include "geodata/coords/Projections.h"
#include "geodata/geometry/GeoPoint.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tarnwick::sample {

namespace {

// Codes at or above this value mark the first point of a new outline.
constexpr int kOutlineStart = 1000;

} // namespace

bool ReadPntOutlines(const std::string& path, std::vector<PntOutline>& outlines, std::string* reason)
{
    outlines.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *reason = "cannot read " + path;
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each point is six bytes, three int16 values, so any other length means a cut file.
    if (bytes.size() % 6 != 0) {
        *reason = path + " ends inside a point";
        return false;
    }
    for (size_t at = 0; at < bytes.size(); at += 6) {
        int16_t values[3];
        // The values are copied in host byte order, which is how the file's little-endian triples
        // are read here.
        std::memcpy(values, bytes.data() + at, sizeof(values));
        if (values[0] >= kOutlineStart)
            outlines.emplace_back();
        else if (outlines.empty()) {
            *reason = path + " does not start with an outline";
            return false;
        }
        // Arc-minutes to degrees: -2460 becomes -41.0.
        outlines.back().emplace_back(values[1] / 60.0, values[2] / 60.0);
    }
    return true;
}

std::vector<PntOutline> NewZealandOutlines(const std::vector<PntOutline>& outlines)
{
    std::vector<PntOutline> found;
    for (const PntOutline& outline : outlines) {
        // An empty outline never counts as inside, and a single point outside the box drops the
        // whole outline.
        bool inside = !outline.empty();
        for (const auto& [latitude, longitude] : outline)
            inside = inside && latitude >= -48.0 && latitude <= -34.0 && longitude >= 166.0 && longitude <= 179.0;
        if (inside)
            found.push_back(outline);
    }
    return found;
}

QImage DrawLocatorMap(const std::vector<PntOutline>& outlines, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(kSeaColour));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pixels per metre: 520 pixels over 1040000 m gives 0.0005, that is 2 km a pixel.
    const double xScale = size.width() / kLocatorWidth;
    const double yScale = size.height() / kLocatorHeight;
    QPainterPath land;
    for (const PntOutline& outline : outlines) {
        QPolygonF ring;
        for (const auto& [latitude, longitude] : outline) {
            CGeoPoint point(Semicircles(latitude), Semicircles(longitude), 0, 0.0);
            // A point that cannot be projected is dropped, and the ring keeps the rest.
            if (!point.EnsureGrid(csNZMG))
                continue;
            // y is flipped, since NZMG north grows upwards and image rows grow downwards.
            ring << QPointF((point.east - kLocatorWest) * xScale, (kLocatorNorth - point.north) * yScale);
        }
        // Fewer than three points cannot enclose any land.
        if (ring.size() >= 3)
            land.addPolygon(ring);
    }
    painter.fillPath(land, QColor::fromRgb(kLandColour));
    painter.strokePath(land, QPen(QColor::fromRgb(kCoastColour), 1.0));
    return image;
}

std::string PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

} // namespace tarnwick::sample
