// The stores of units reached as files, and where they are looked for: a
// folder store's ids, names and times, what it refuses (links, ids leaving
// its folder, a folder that became a link after it was listed, an existing
// name), writes with progress and a cancel; the
// volume lists named by "Machine/DriveRoots", in the form the README shows;
// libusb's transport and the MTP search with nothing attached (no USB bus here).
#include "platform/SettingsStore.h"
#include "platform/devices/DriveRoots.h"
#include "platform/devices/FolderStore.h"
#include "platform/devices/LibUsbTransport.h"
#include "platform/devices/MtpStore.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace portable_store_test {

namespace fs = std::filesystem;
using tarnwick::FolderStore;
using tarnwick::StoreObject;

namespace {

void Make(const fs::path& path, const std::string& text = "")
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Names(const std::vector<StoreObject>& objects)
{
    std::vector<std::string> names;
    for (const StoreObject& object : objects)
        names.push_back(object.name + (object.folder ? "/" : ""));
    return names;
}

} // namespace

TEST(FolderStore, ListsFilesAndFoldersButNoLinks)
{
    TempFolder unit;
    TempFolder outside;
    Make(unit.Path() / "Garmin/GPX/b.gpx", "bee");
    Make(unit.Path() / "Garmin/GPX/a.gpx", "ay");
    Make(outside.Path() / "secret.gpx", "secret");
    fs::create_directory_symlink(outside.Path(), unit.Path() / "Garmin/Elsewhere");
    fs::create_symlink(outside.Path() / "secret.gpx", unit.Path() / "Garmin/GPX/link.gpx");
    FolderStore store(unit.Path().string());
    std::vector<StoreObject> root, garmin, gpx;
    ASSERT_TRUE(store.ListChildren("DEVICE", root));
    EXPECT_EQ(Names(root), std::vector<std::string>{"Garmin/"});
    EXPECT_EQ(root[0].id, "Garmin");
    ASSERT_TRUE(store.ListChildren("Garmin", garmin));
    EXPECT_EQ(Names(garmin), std::vector<std::string>{"GPX/"});
    ASSERT_TRUE(store.ListChildren("Garmin/GPX", gpx));
    EXPECT_EQ(Names(gpx), (std::vector<std::string>{"a.gpx", "b.gpx"}));
    EXPECT_EQ(gpx[1].id, "Garmin/GPX/b.gpx");
    // The names alone are those of every entry, so that nothing listed or not takes a name in use.
    std::vector<std::string> names;
    ASSERT_TRUE(store.ListNames("Garmin/GPX", names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.gpx", "b.gpx", "link.gpx"}));
    EXPECT_EQ(gpx[1].size, 3u);
    EXPECT_GT(gpx[1].modified, 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(store.Read("Garmin/GPX/b.gpx", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "bee");
    // Nothing through a link, nor by an id that leaves the folder.
    bytes.clear();
    EXPECT_FALSE(store.Read("Garmin/GPX/link.gpx", bytes));
    std::vector<StoreObject> none;
    EXPECT_FALSE(store.ListChildren("Garmin/Elsewhere/..", none));
    EXPECT_FALSE(store.Read("../" + outside.Path().filename().string() + "/secret.gpx", bytes));
    EXPECT_FALSE(store.Read(outside.File("secret.gpx"), bytes));
    EXPECT_FALSE(store.Delete("Garmin/GPX/link.gpx"));
    EXPECT_TRUE(fs::exists(outside.File("secret.gpx")));
    EXPECT_FALSE(store.Delete("DEVICE"));
}

// Ids listed before a folder on their path was replaced by a link to a folder
// outside the store: nothing is read, listed, described, written, made or
// deleted through it.
TEST(FolderStore, AFolderReplacedByALinkAfterListingIsNotFollowed)
{
    TempFolder unit;
    TempFolder outside;
    Make(unit.Path() / "Garmin/NewFiles/Z1.gpx", "unit");
    Make(outside.Path() / "Z1.gpx", "outside");
    fs::create_directories(outside.Path() / "Sub");
    FolderStore store(unit.Path().string());
    std::vector<StoreObject> listed;
    ASSERT_TRUE(store.ListChildren("Garmin/NewFiles", listed));
    ASSERT_EQ(Names(listed), std::vector<std::string>{"Z1.gpx"});
    fs::rename(unit.Path() / "Garmin/NewFiles", unit.Path() / "Garmin/Moved");
    fs::create_directory_symlink(outside.Path(), unit.Path() / "Garmin/NewFiles");

    std::vector<uint8_t> bytes;
    EXPECT_FALSE(store.Read("Garmin/NewFiles/Z1.gpx", bytes));
    EXPECT_TRUE(bytes.empty());
    std::vector<StoreObject> none;
    EXPECT_FALSE(store.ListChildren("Garmin/NewFiles", none));
    EXPECT_FALSE(store.ListChildren("Garmin/NewFiles/Sub", none));
    EXPECT_TRUE(none.empty());
    StoreObject object;
    EXPECT_FALSE(store.Describe("Garmin/NewFiles/Z1.gpx", object));
    EXPECT_FALSE(store.Describe("Garmin/NewFiles", object));
    EXPECT_FALSE(store.Write("Garmin/NewFiles", "Z2.gpx", reinterpret_cast<const uint8_t*>("x"), 1, nullptr));
    EXPECT_FALSE(store.CreateFolder("Garmin/NewFiles", "Made"));
    EXPECT_FALSE(store.Delete("Garmin/NewFiles/Z1.gpx"));
    EXPECT_FALSE(store.Delete("Garmin/NewFiles/Sub"));
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(outside.Path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Sub", "Z1.gpx"}));
    std::ifstream kept(outside.Path() / "Z1.gpx");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "outside");
    // The folder the link stands for is the store's again once it is back.
    fs::remove(unit.Path() / "Garmin/NewFiles");
    fs::rename(unit.Path() / "Garmin/Moved", unit.Path() / "Garmin/NewFiles");
    EXPECT_TRUE(store.Delete("Garmin/NewFiles/Z1.gpx"));
}

TEST(FolderStore, WritesNewFilesOnlyAndLeavesNothingOfACancelledOne)
{
    TempFolder unit;
    fs::create_directories(unit.Path() / "NewFiles");
    FolderStore store(unit.Path().string());
    const std::string data(200 * 1024, 'z');
    std::vector<double> reported;
    const auto written = store.Write("NewFiles", "Z1.gpx", reinterpret_cast<const uint8_t*>(data.data()),
                                     data.size(), [&](double done) {
                                         reported.push_back(done);
                                         return false;
                                     });
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, "NewFiles/Z1.gpx");
    EXPECT_EQ(reported, (std::vector<double>{65536.0 / data.size(), 131072.0 / data.size(), 196608.0 / data.size(), 1.0}));
    // Not over an existing file, not a name that is a path.
    EXPECT_FALSE(store.Write("NewFiles", "Z1.gpx", reinterpret_cast<const uint8_t*>("x"), 1, nullptr));
    EXPECT_EQ(store.WriteFailure(), "File exists");
    EXPECT_EQ(fs::file_size(unit.Path() / "NewFiles/Z1.gpx"), data.size());
    EXPECT_FALSE(store.Write("NewFiles", "../Z2.gpx", reinterpret_cast<const uint8_t*>("x"), 1, nullptr));
    EXPECT_FALSE(store.Write("DEVICE", "..", reinterpret_cast<const uint8_t*>("x"), 1, nullptr));
    // Cancelled half way: no file.
    EXPECT_FALSE(store.Write("NewFiles", "Z2.gpx", reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                             [](double done) { return done >= 0.5; }));
    EXPECT_FALSE(fs::exists(unit.Path() / "NewFiles/Z2.gpx"));
    EXPECT_EQ(store.WriteFailure(), "") << "a cancel is no failure of the store's";
    // A file of no bytes is written without a report.
    EXPECT_TRUE(store.Write("NewFiles", "Z3.gpx", nullptr, 0, [](double) { return true; }).has_value());
    // Folders are made and deleted (when empty).
    const auto made = store.CreateFolder("DEVICE", "Maps");
    ASSERT_TRUE(made.has_value());
    EXPECT_TRUE(store.Delete(*made));
    EXPECT_FALSE(store.Delete("NewFiles"));
    EXPECT_TRUE(store.Delete("NewFiles/Z1.gpx"));
}

TEST(DriveRoots, TheMachineSettingReplacesTheMountedVolumes)
{
    TempFolder settings;
    tarnwick::RedirectSettingsFolder(settings.Path().string());
    // Without the setting: the mounted volumes, the root among them.
    const std::vector<std::string> mounted = tarnwick::DriveRoots();
    EXPECT_NE(std::find(mounted.begin(), mounted.end(), "/"), mounted.end());
    for (const std::string& root : mounted)
        EXPECT_NE(root.rfind("/proc", 0), 0u) << root;
    ASSERT_TRUE(tarnwick::WriteSettingsText("DriveRoots", "/media/unit;;/run/media/me/PHONE", "Machine"));
    EXPECT_EQ(tarnwick::DriveRoots(), (std::vector<std::string>{"/media/unit", "/run/media/me/PHONE"}));
    EXPECT_EQ(tarnwick::RemovableVolumeFolders(), tarnwick::DriveRoots());
    ASSERT_TRUE(tarnwick::WriteSettingsText("DriveRoots", "", "Machine"));
    EXPECT_TRUE(tarnwick::DriveRoots().empty());
    EXPECT_TRUE(tarnwick::RemovableVolumeFolders().empty());
}

// The settings line the README shows, put in the settings file as a user
// would, names every one of its folders; and it is what the program writes.
TEST(DriveRoots, TheReadmesSettingsLineIsReadWhole)
{
    std::ifstream readme(TARNWICK_SOURCE_DIR "/README.md");
    const std::string text((std::istreambuf_iterator<char>(readme)), {});
    const size_t start = text.find("`DriveRoots=");
    ASSERT_NE(start, std::string::npos) << "the README shows the line";
    const std::string line = text.substr(start + 1, text.find('`', start + 1) - start - 1);
    // The folders the line names: between its double quotes, separated by ";".
    std::string value = line.substr(line.find('=') + 1);
    ASSERT_TRUE(value.size() > 2 && value.front() == '"' && value.back() == '"') << line;
    value = value.substr(1, value.size() - 2);
    std::vector<std::string> folders;
    for (size_t from = 0; from <= value.size();) {
        const size_t end = std::min(value.find(';', from), value.size());
        folders.push_back(value.substr(from, end - from));
        from = end + 1;
    }
    ASSERT_GE(folders.size(), 2u) << line;

    TempFolder settings;
    tarnwick::RedirectSettingsFolder(settings.Path().string());
    Make(tarnwick::SettingsFilePath(), "[Machine]\n" + line + "\n");
    EXPECT_EQ(tarnwick::DriveRoots(), folders);
    fs::remove(tarnwick::SettingsFilePath());
    ASSERT_TRUE(tarnwick::WriteSettingsText("DriveRoots", value, "Machine"));
    std::ifstream written(tarnwick::SettingsFilePath());
    const std::string file((std::istreambuf_iterator<char>(written)), {});
    EXPECT_NE(file.find("\n" + line + "\n"), std::string::npos) << file;
}

TEST(DriveRoots, TheDesktopsMtpMountsAreRemovableVolumes)
{
    TempFolder settings;
    tarnwick::RedirectSettingsFolder(settings.Path().string());
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    const fs::path gvfs = fs::path(runtime) / "gvfs";
    fs::create_directories(gvfs / "mtp:host=Phone_1234");
    fs::create_directories(gvfs / "smb-share:server=nas");
    const std::vector<std::string> folders = tarnwick::RemovableVolumeFolders();
    fs::remove_all(gvfs);
    EXPECT_NE(std::find(folders.begin(), folders.end(), (gvfs / "mtp:host=Phone_1234").string()), folders.end());
    for (const std::string& folder : folders)
        EXPECT_EQ(folder.find("smb-share"), std::string::npos);
}

TEST(LibUsbTransport, WithNothingAttachedOpensNothingAndSaysWhy)
{
    tarnwick::LibUsbTransport transport;
    EXPECT_FALSE(transport.Open());
    EXPECT_FALSE(transport.IsOpen());
    EXPECT_FALSE(transport.LastError().empty());
    // Its pipes end at once, as cancelled.
    EXPECT_FALSE(transport.Submit(tarnwick::UsbPipe::BulkIn, nullptr, 64));
    EXPECT_EQ(transport.TakeResult(tarnwick::UsbPipe::BulkIn, nullptr).status, tarnwick::UsbTransferStatus::Cancelled);
    transport.Cancel(tarnwick::UsbPipe::InterruptIn);
    transport.Close();
}

TEST(MtpStore, NothingAttachedOpensNoDevice)
{
    std::string reason;
    EXPECT_TRUE(tarnwick::OpenMtpStores(&reason).empty());
}

} // namespace portable_store_test
