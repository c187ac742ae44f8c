// Writes the files that go beside the program, at build time, into a share
// folder laid out as an installed prefix holds it: the help page
// (share/tarnwick/Tarnwick.html), the icons (share/icons/hicolor/<n>x<n>/apps/
// tarnwick.png) and the desktop entry (share/applications/tarnwick.desktop).
// Usage: tarnwick_make_shell_files <resources folder> <share folder>
#include "app/commands/HelpPage.h"
#include "app/shell/AppIcon.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s RESOURCES SHARE\n", argv[0]);
        return 2;
    }
    QGuiApplication application(argc, argv);
    const fs::path resources = argv[1];
    const fs::path share = argv[2];
    std::error_code error;

    fs::create_directories(share / "tarnwick", error);
    std::string reason;
    if (!tarnwick::WriteHelpPage((resources / "help" / "Tarnwick.html.in").string(),
                                 (share / "tarnwick" / tarnwick::kHelpFileName).string(), reason)) {
        std::fprintf(stderr, "%s\n", reason.c_str());
        return 1;
    }
    for (int size : {48, 256}) {
        fs::path folder = share / "icons" / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        fs::create_directories(folder, error);
        if (!tarnwick::DrawAppIcon(size).save(QString::fromStdString((folder / "tarnwick.png").string()), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", (folder / "tarnwick.png").c_str());
            return 1;
        }
    }
    fs::create_directories(share / "applications", error);
    fs::copy_file(resources / "tarnwick.desktop", share / "applications" / "tarnwick.desktop",
                  fs::copy_options::overwrite_existing, error);
    if (error) {
        std::fprintf(stderr, "cannot copy the desktop entry: %s\n", error.message().c_str());
        return 1;
    }
    return 0;
}
