// tarnwick_sample_data: makes, checks and pictures the sample New Zealand
// map data. scripts/make_sample_data.sh runs it with the unpacked inputs.
//
//   tarnwick_sample_data make OUTPUT --mapdata BASE --marble DATA_FOLDER
//       --mapdata-version V --marble-version V --signature S [--jobs N]
//   tarnwick_sample_data verify OUTPUT --signature S
//   tarnwick_sample_data overview DATA_FOLDER PNG_FOLDER [--size PIXELS]
#include "Manifest.h"
#include "Overview.h"
#include "SampleDataMaker.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

using namespace tarnwick::sample;

int Usage()
{
    std::fprintf(stderr,
                 "usage: tarnwick_sample_data make OUTPUT --mapdata BASE --marble DATA_FOLDER --mapdata-version V\n"
                 "                            --marble-version V --signature S [--jobs N]\n"
                 "       tarnwick_sample_data verify OUTPUT --signature S\n"
                 "       tarnwick_sample_data overview DATA_FOLDER PNG_FOLDER [--size PIXELS]\n");
    return 2;
}

// "--name value" pairs after the positional arguments; false when one lacks its value.
bool ReadOptions(int argc, char** argv, int first, std::map<std::string, std::string>& options)
{
    for (int i = first; i < argc; i += 2) {
        if (i + 1 >= argc || std::string(argv[i]).rfind("--", 0) != 0)
            return false;
        options[argv[i] + 2] = argv[i + 1];
    }
    return true;
}

// A folder of this user's own for Qt's runtime files when the session has none
// (a build or CI job), so that Qt does not warn on every run.
std::string PrivateRuntimeFolder()
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tarnwick-runtime-" + std::to_string(getuid()));
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    return folder.string();
}

int DefaultJobs()
{
    // Both cores of a small machine; no more than four on a shared one.
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

int Make(const std::string& output, std::map<std::string, std::string>& options)
{
    for (const char* required : {"mapdata", "marble", "mapdata-version", "marble-version", "signature"})
        if (options[required].empty())
            return Usage();
    SampleInputs inputs;
    inputs.mapdataBase = options["mapdata"];
    inputs.marbleData = options["marble"];
    inputs.versions = {options["mapdata-version"], options["marble-version"]};
    inputs.signature = options["signature"];
    inputs.jobs = options["jobs"].empty() ? DefaultJobs() : std::max(1, std::stoi(options["jobs"]));
    MakeSampleData(inputs, output);
    return 0;
}

int Verify(const std::string& output, std::map<std::string, std::string>& options)
{
    std::string reason;
    if (Manifest::Verify(output, options["signature"], &reason))
        return 0;
    std::printf("Sample data to be made: %s\n", reason.c_str());
    return 1;
}

int Overview(const std::string& data, const std::string& pngFolder, std::map<std::string, std::string>& options)
{
    const int size = options["size"].empty() ? 1600 : std::stoi(options["size"]);
    std::string reason;
    const std::vector<OverviewPicture> pictures = RenderOverviews(data, size, &reason);
    if (pictures.empty()) {
        std::fprintf(stderr, "tarnwick_sample_data: %s\n", reason.c_str());
        return 1;
    }
    std::filesystem::create_directories(pngFolder);
    for (const OverviewPicture& picture : pictures) {
        const std::string path = pngFolder + "/" + picture.name;
        if (!picture.image.save(QString::fromStdString(path), "PNG")) {
            std::fprintf(stderr, "tarnwick_sample_data: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    // Text is drawn off screen; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", PrivateRuntimeFolder().c_str());
    QGuiApplication application(argc, argv);
    const std::string command = argv[1];
    std::map<std::string, std::string> options;
    try {
        if (command == "make" && ReadOptions(argc, argv, 3, options))
            return Make(argv[2], options);
        if (command == "verify" && ReadOptions(argc, argv, 3, options))
            return Verify(argv[2], options);
        if (command == "overview" && argc >= 4 && ReadOptions(argc, argv, 4, options))
            return Overview(argv[2], argv[3], options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tarnwick_sample_data: %s\n", error.what());
        return 1;
    }
    return Usage();
}
