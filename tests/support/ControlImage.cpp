/*
 * Compares a render pixel by pixel with a PNG kept under the source tree or, when the update
 * variable is "1", writes the render there in its place. Both images are turned into RGB32 so
 * their rows can be read as QRgb arrays, and a difference image is built during the scan. On a
 * failure the render and the difference image are saved to a folder under the system's temporary
 * directory, and the returned message names them. The close comparison is two runs of the general
 * one with stricter limits.
 */
#include "support/ControlImage.h"

#include <QColor>

#include <algorithm>

#include <cstdlib>
#include <filesystem>

namespace {

bool Updating()
{
    // Only the exact text "1" turns updating on; an unset variable or any other value compares as
    // usual.
    const char* value = std::getenv("TARNWICK_UPDATE_CONTROL_IMAGES");
    return value && std::string(value) == "1";
}

std::string FailureFolder()
{
    const auto folder = std::filesystem::temp_directory_path() / "tarnwick-control-images";
    // No error code is passed, so a folder that cannot be made throws; one that already exists is
    // fine.
    std::filesystem::create_directories(folder);
    return folder.string();
}

} // namespace

std::string ControlImagePath(const std::string& folder, const std::string& name)
{
    // The name is given without ".png", e.g. folder "tests/geodata/data" and name "x" give <source
    // dir>/tests/geodata/data/x.png.
    return std::string(TARNWICK_SOURCE_DIR) + "/" + folder + "/" + name + ".png";
}

std::string CompareWithControlImage(const QImage& render, const std::string& folder, const std::string& name,
                                    int tolerance, double shareBeyond)
{
    const std::string path = ControlImagePath(folder, name);
    const QImage actual = render.convertToFormat(QImage::Format_RGB32);
    // In update mode nothing is compared, and a successful write returns empty, so the test
    // passes.
    if (Updating()) {
        if (!actual.save(QString::fromStdString(path), "PNG"))
            return "cannot write " + path;
        return std::string();
    }
    // A missing or unreadable file gives a null image, which the first branch below reports.
    const QImage expected = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    std::string problem;
    QImage difference(actual.size(), QImage::Format_RGB32);
    // White stays where pixels are equal; pink marks a difference within tolerance, red one beyond
    // it.
    difference.fill(Qt::white);
    if (expected.isNull()) {
        problem = "no control image " + path;
    } else if (expected.size() != actual.size()) {
        problem = "control image " + path + " has another size";
    } else {
        int64_t beyond = 0;
        for (int y = 0; y < actual.height(); ++y) {
            const QRgb* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
            const QRgb* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
            for (int x = 0; x < actual.width(); ++x) {
                // The distance is the largest channel difference, e.g. (10,3,0) against (6,3,2)
                // gives 4, which is not beyond a tolerance of 4.
                const int d = std::max({std::abs(qRed(a[x]) - qRed(e[x])), std::abs(qGreen(a[x]) - qGreen(e[x])),
                                        std::abs(qBlue(a[x]) - qBlue(e[x]))});
                if (d > tolerance) {
                    ++beyond;
                    difference.setPixel(x, y, qRgb(255, 0, 0));
                } else if (d > 0) {
                    difference.setPixel(x, y, qRgb(255, 200, 200));
                }
            }
        }
        // For example, 60 pixels beyond in a 100 by 100 render give 0.006, above the default
        // 0.005, so it fails.
        const double share = static_cast<double>(beyond) / (double(actual.width()) * actual.height());
        if (share > shareBeyond)
            problem = name + ": " + std::to_string(beyond) + " pixels differ by more than " +
                      std::to_string(tolerance) + " levels";
    }
    if (problem.empty())
        return problem;
    // The files are named after the name alone, so equal names from different folders overwrite
    // each other.
    const std::string base = FailureFolder() + "/" + name;
    actual.save(QString::fromStdString(base + "-render.png"), "PNG");
    difference.save(QString::fromStdString(base + "-difference.png"), "PNG");
    return problem + " (render and difference written to " + base + "-*.png)";
}

std::string CompareCloselyWithControlImage(const QImage& render, const std::string& folder, const std::string& name)
{
    // The first run fails on any pixel more than one level off; only when it passes does the
    // second run allow up to 0.1 % of pixels to differ at all.
    const std::string problem = CompareWithControlImage(render, folder, name, 1, 0);
    return problem.empty() ? CompareWithControlImage(render, folder, name, 0, 0.001) : problem;
}
