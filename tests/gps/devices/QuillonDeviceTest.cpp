// Portable devices on folder stores (a phone's or a unit's storage as the
// desktop mounts it, named by "Machine/DriveRoots"): finding the device that
// holds a description, resolving the folders the description names, reading
// the files to import, writing uploads with progress and a cancel, and
// deleting only the program's own uploads. Then the real MTP search with
// nothing attached.
#include "gps/GPS.h"
#include "gps/QuillonDevice.h"
#include "gps/devices/QuillonDeviceManager.h"
#include "platform/SettingsStore.h"
#include "platform/devices/FolderStore.h"

#include "support/DeviceFileWriter.h"
#include "support/GpsProtocolsWriter.h"
#include "support/TempFolder.h"

#include "foundation/Utilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <utime.h>

namespace quillon_device_test {

using namespace tarnwick::test;
namespace fs = std::filesystem;

namespace {

// A folder store that counts how often each folder is listed.
class CountingStore : public tarnwick::FolderStore {
public:
    // listings is held by reference, so the map must outlive the store; the test reads it once the
    // device is done.
    CountingStore(std::string folder, std::map<std::string, int>& listings)
        : FolderStore(std::move(folder)), m_listings(listings)
    {
    }
    bool ListChildren(const std::string& id, std::vector<tarnwick::StoreObject>& children) override
    {
        // The count rises before delegating, so a failed listing counts as well; keys are folder
        // ids such as "DEVICE" or "Storage/Photos".
        ++m_listings[id];
        return FolderStore::ListChildren(id, children);
    }

private:
    std::map<std::string, int>& m_listings;
};

class PortableDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings go to a temporary folder, so "Machine/DriveRoots" written by the tests never
        // touches the real settings.
        tarnwick::RedirectSettingsFolder((m_settings.Path() / "settings").string());
        if (const char* old = std::getenv("TARNWICK_DATA_DIR"))
            m_oldData = old;
        // The data folder is the same temporary folder; the protocols table of the Garmin test is
        // written there.
        setenv("TARNWICK_DATA_DIR", m_settings.Path().c_str(), 1);
        // Starts with no volume folders, so each test sees only the volumes it lists.
        UseVolumes({});
    }
    void TearDown() override
    {
        if (m_oldData.empty())
            unsetenv("TARNWICK_DATA_DIR");
        else
            setenv("TARNWICK_DATA_DIR", m_oldData.c_str(), 1);
    }

    // Joins the folders with ";" into DriveRoots under "Machine"; an empty list writes an empty
    // text.
    static void UseVolumes(const std::vector<std::string>& folders)
    {
        std::string text;
        for (const std::string& folder : folders)
            text += (text.empty() ? "" : ";") + folder;
        ASSERT_TRUE(tarnwick::WriteSettingsText("DriveRoots", text, "Machine"));
    }
    std::string Root() const { return m_phone.Path().string(); }
    void Put(const std::string& relative, const std::string& text = "")
    {
        ASSERT_TRUE(WriteUnitFile(Root(), relative, text));
    }
    std::unique_ptr<CQuillonDevice> Find()
    {
        // Lists only this test's phone folder as a volume, so a device is found only if a
        // description lies below Root().
        UseVolumes({Root()});
        return CQuillonDeviceManager().FindDevice();
    }

    TempFolder m_settings;
    TempFolder m_phone;
    std::string m_oldData;
};

// A minimal GPX document; read-back checks compare against its byte size.
const std::string kGpx = "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"test\"></gpx>";

} // namespace

// ---- The description search ----

TEST_F(PortableDevice, ACompanionFolderBelowTheInternalStorageIsFound)
{
    // The song is a folder that holds no description; the search must go on down through "Internal
    // storage" to the Quillon folder.
    Put("Internal storage/Music/song.mp3");
    Put("Internal storage/Quillon/Quillon.xml", QuillonDeviceXml({}));
    std::unique_ptr<CQuillonDevice> device = Find();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetKind(), CQuillonDevice::kQuillonDescription);
    // Folder ids are paths below the volume root, joined by "/".
    EXPECT_EQ(device->GetDescriptionFolderId(), "Internal storage/Quillon");
    const std::unique_ptr<CByteStream> description = device->ReadDescriptionFile();
    ASSERT_NE(description, nullptr);
    // GetSize returns int32_t, hence the cast.
    EXPECT_EQ(description->GetSize(), static_cast<int32_t>(QuillonDeviceXml({}).size()));
}

TEST_F(PortableDevice, AGarminDescriptionIsKnownInAnyLetterCase)
{
    // The file name is all capitals, yet the device is known as one with a Garmin description.
    Put("Garmin/GARMINDEVICE.XML", GarminDeviceXml(TypicalGarminUnit()));
    std::unique_ptr<CQuillonDevice> device = Find();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetKind(), CQuillonDevice::kGarminDescription);
}

TEST_F(PortableDevice, HiddenAndSkippedFoldersAreNotSearched)
{
    // Each of these folders holds a valid companion description, yet none of them is found.
    for (const char* folder : {".thumbnails", "ANDROID", "Help", "tutorials", "Tracker", "poi", "backups"})
        Put(std::string(folder) + "/Quillon/Quillon.xml", QuillonDeviceXml({}));
    EXPECT_EQ(Find(), nullptr);
    // A description further on is found all the same.
    Put("zzz/GarminDevice.xml", GarminDeviceXml(TypicalGarminUnit()));
    std::unique_ptr<CQuillonDevice> device = Find();
    ASSERT_NE(device, nullptr);
    // The description lies directly in "zzz", so that is its folder id.
    EXPECT_EQ(device->GetDescriptionFolderId(), "zzz");
}

TEST_F(PortableDevice, NothingAttachedFindsNothing)
{
    // Real MTP search (nothing on this computer's USB) and no volume folders.
    UseVolumes({});
    CQuillonDeviceManager manager;
    EXPECT_EQ(manager.FindDevice(), nullptr);
    std::vector<CDeviceEndPoint> storages;
    manager.ListStorages(storages);
    EXPECT_TRUE(storages.empty());
    EXPECT_EQ(manager.OpenDevice("no such device"), nullptr);
    // A folder of the list opens by its path, with no description looked for.
    UseVolumes({Root()});
    // OpenDevice takes a path from the volume list directly; the device id is that path and its
    // kind is kNoDescription.
    std::unique_ptr<CQuillonDevice> opened = manager.OpenDevice(Root());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetKind(), CQuillonDevice::kNoDescription);
    EXPECT_EQ(opened->GetDeviceId(), Root());
}

// ---- Resolving the description's folders ----

TEST_F(PortableDevice, PathsResolveAtAnyDepthWithEitherSeparator)
{
    Put("Internal storage/Garmin/GPX/Current.gpx");
    // A device built straight on a folder store, with no search; "DEVICE" is the id of its root.
    CQuillonDevice device(std::make_unique<tarnwick::FolderStore>(Root()));
    const CStringX expected = "Internal storage/Garmin/GPX";
    // The names match in any letter case and come back as spelled on disk, a trailing separator of
    // either kind is ignored, and "Garmin" is found below "Internal storage" rather than at the
    // root.
    EXPECT_EQ(device.ResolvePath("DEVICE", "Garmin/GPX"), expected);
    EXPECT_EQ(device.ResolvePath("DEVICE", "Garmin\\GPX\\"), expected);
    EXPECT_EQ(device.ResolvePath("DEVICE", "garmin/gpx/"), expected);
    // A path that begins with its separator is one whole name, and found nowhere.
    EXPECT_EQ(device.ResolvePath("DEVICE", "/Garmin/GPX"), "");
    // An empty id means not found.
    EXPECT_EQ(device.ResolvePath("DEVICE", "Garmin/Missing"), "");
}

// As on a drive, a name holding ":" is not followed, though a folder of that name is there.
TEST_F(PortableDevice, NamesHoldingAColonAreNotFollowed)
{
    // Every folder named below exists on disk, so only the colon makes these paths fail.
    Put("Phone/Tarnwick:In/Z1.gpx", kGpx);
    Put("Phone/Tarnwick/In:x/Z1.gpx", kGpx);
    Put("Phone/Maps:a/map.sqlite");
    CQuillonDevice device(std::make_unique<tarnwick::FolderStore>(Root()));
    for (const char* path : {"Tarnwick:In", "Tarnwick:In/", "Phone\\Tarnwick:In\\", "Tarnwick/In:x/", "C:\\Tarnwick"})
        EXPECT_EQ(device.ResolvePath("DEVICE", path), "") << path;
    // Resolving finds "Tarnwick" one level down, below "Phone".
    EXPECT_EQ(device.ResolvePath("DEVICE", "Tarnwick/"), "Phone/Tarnwick") << "the same names without one are";
    // Each folder given with a colon stays unresolved, so the id, counts and map list below all
    // stay empty.
    device.ResolveInputToDevice("Tarnwick:In/");
    device.AddImportFolder("Tarnwick/In:x/");
    device.ResolveInputOutput("Tarnwick:In/");
    device.SetDescription(CQuillonDevice::kQuillonDescription, "Phone", "");
    device.ResolveMaps("Maps:a/");
    EXPECT_EQ(device.GetInputToDeviceFolderId(), "");
    EXPECT_EQ(device.GetReceivingFileCount(), 0);
    EXPECT_EQ(device.GetImportFileCount(), 0);
    EXPECT_TRUE(device.GetMapFiles().empty());
}

TEST_F(PortableDevice, ACompanionDescriptionsFoldersAndFiles)
{
    Put("Phone/Quillon/Quillon.xml",
        QuillonDeviceXml({"Phone", "2", {"Tarnwick/Inbox"}, {"Tarnwick/Outbox"}, "Maps", true}));
    Put("Phone/Tarnwick/Inbox/Z1.gpx", kGpx);
    Put("Phone/Tarnwick/Inbox/notes.txt");
    Put("Phone/Tarnwick/Outbox/walk.GPX", kGpx);
    Put("Phone/Tarnwick/Outbox/.gpx", kGpx);
    Put("Phone/Quillon/Maps/Topo.sqlite");
    CGPS unit;
    // The found device is handed over as a unique_ptr; the unit owns it and fills its fields from
    // the description.
    unit.InitFromDevice(Find());
    CQuillonDevice* device = unit.GetDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(unit.Media, "Media");
    EXPECT_EQ(unit.Description, "Phone");
    EXPECT_EQ(device->GetInputToDeviceFolderId(), "Phone/Tarnwick/Inbox");
    // Only Z1.gpx counts in Inbox; notes.txt is not a receiving file.
    EXPECT_EQ(device->GetReceivingFileCount(), 1);
    // ".GPX" in capitals counts; a file named just ".gpx" does not.
    ASSERT_EQ(device->GetImportFileCount(), 1);
    const std::unique_ptr<CByteStream> file = device->ReadImportFile(0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetSize(), static_cast<int32_t>(kGpx.size()));
    // An index past the last import file gives null rather than failing.
    EXPECT_EQ(device->ReadImportFile(1), nullptr);
    EXPECT_EQ(device->GetMapsFolderId(), "Phone/Quillon/Maps");
    // Map files are listed by their full ids; the maps folder resolves to "Phone/Quillon/Maps".
    EXPECT_EQ(device->GetMapFiles(), std::vector<CStringX>{"Phone/Quillon/Maps/Topo.sqlite"});
}

TEST_F(PortableDevice, AGarminDescriptionsFoldersAreReadAndWrittenBothWays)
{
    ReceiverEntry entry;
    // The row has the typical unit's id, so Name and CmtBug come from the table in the data
    // folder.
    entry.columns = {{"ID", "3403247847"}, {"Name", "Phone Garmin"}, {"CmtBug", "T"}};
    entry.importTags = {"A100"};
    entry.exportTags = {"A100"};
    ASSERT_TRUE(WriteGpsProtocols(m_settings.Path().string(), {entry}));
    Put("Primary/Garmin/GarminDevice.xml", GarminDeviceXml(TypicalGarminUnit()));
    Put("Primary/Garmin/GPX/Current.gpx", kGpx);
    Put("Primary/Garmin/GPX/Z2.gpx", kGpx);
    CGPS unit;
    unit.InitFromDevice(Find());
    CQuillonDevice* device = unit.GetDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(unit.Name, "Phone Garmin");
    EXPECT_TRUE(unit.CmtBug);
    // Current.gpx and Z2.gpx in Garmin/GPX are both files to import.
    EXPECT_EQ(device->GetImportFileCount(), 2);
    // The input-output folder's files are receiving files too; the NewFiles folder does not exist.
    EXPECT_EQ(device->GetReceivingFileCount(), 2);
    // The description's input folder, NewFiles, does not exist, so its id stays empty.
    EXPECT_EQ(device->GetInputToDeviceFolderId(), "");
}

TEST_F(PortableDevice, FindingAndResolvingListEachFolderOnce)
{
    // Twenty photo folders make a wide tree, so any folder listed twice would show as a count
    // above 1.
    Put("Storage/Garmin/GarminDevice.xml", GarminDeviceXml(TypicalGarminUnit()));
    for (int i = 0; i < 20; ++i)
        Put("Storage/Photos/" + std::to_string(i) + "/a.jpg");
    Put("Storage/Garmin/GPX/Current.gpx", kGpx);
    std::map<std::string, int> listings;
    auto device = std::make_unique<CQuillonDevice>(std::make_unique<CountingStore>(Root(), listings));
    ASSERT_TRUE(CQuillonDeviceManager::SearchFolder("DEVICE", *device, true));
    CGPS unit;
    // The device moves into the unit together with its CountingStore, which goes on counting while
    // the folders are resolved.
    unit.InitFromDevice(std::move(device));
    EXPECT_EQ(unit.GetDevice()->GetImportFileCount(), 1);
    ASSERT_FALSE(listings.empty());
    // Each folder was listed once over both the search and the resolving, so nothing the search
    // listed was listed again. The 25 folders are DEVICE, Storage, Garmin, Garmin/GPX, Photos and
    // its 20 subfolders.
    for (const auto& [id, count] : listings)
        EXPECT_EQ(count, 1) << id;
    // The missing folders were looked for everywhere: every folder was listed.
    EXPECT_EQ(listings.size(), 1u + 1u + 1u + 1u + 20u + 1u);
}

// ---- Writing and deleting ----

TEST_F(PortableDevice, AnUploadReportsItsProgressAndJoinsTheReceivingFiles)
{
    // Current.gpx makes NewFiles exist, so it resolves and the receiving count starts at 1.
    Put("Garmin/NewFiles/Current.gpx", kGpx);
    CQuillonDevice device(std::make_unique<tarnwick::FolderStore>(Root()));
    device.ResolveInputToDevice("Garmin\\NewFiles\\");
    // 300 KiB in 64 KiB pieces is four full pieces and one of 44 KiB, hence five reports, the last
    // at 1.0.
    const std::string data(300 * 1024, 'x');
    std::vector<double> reported;
    device.SetProgressCallback([&reported](double done) {
        reported.push_back(done);
        // Returning false lets the write go on; true cancels it, as the next test shows.
        return false;
    });
    ASSERT_TRUE(device.WriteStream(reinterpret_cast<const uint8_t*>(data.data()), data.size(), "Z1.gpx", "Z1",
                                   device.GetInputToDeviceFolderId()));
    EXPECT_EQ(reported.size(), 5u); // pieces of 64 KiB
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_DOUBLE_EQ(reported.back(), 1.0);
    EXPECT_EQ(GetFileSizeByName(Root() + "/Garmin/NewFiles/Z1.gpx"), static_cast<int>(data.size()));
    // Current.gpx plus the new Z1.gpx: the upload joins the receiving files.
    EXPECT_EQ(device.GetReceivingFileCount(), 2);
    // A second write of the same name makes no second object over the first.
    EXPECT_FALSE(device.WriteStream(reinterpret_cast<const uint8_t*>("y"), 1, "Z1.gpx", "Z1",
                                    device.GetInputToDeviceFolderId()));
    // The failed second write leaves the first file at its full size.
    EXPECT_EQ(GetFileSizeByName(Root() + "/Garmin/NewFiles/Z1.gpx"), static_cast<int>(data.size()));
}

TEST_F(PortableDevice, ACancelledUploadLeavesNoFileBehind)
{
    Put("Garmin/NewFiles/Current.gpx", kGpx);
    CQuillonDevice device(std::make_unique<tarnwick::FolderStore>(Root()));
    device.ResolveInputToDevice("Garmin/NewFiles/");
    const std::string data(300 * 1024, 'x');
    // Reports come at about 0.21, 0.43 and 0.64, so the write is cancelled at the third piece,
    // part way through the file.
    device.SetProgressCallback([](double done) { return done > 0.5; });
    EXPECT_FALSE(device.WriteStream(reinterpret_cast<const uint8_t*>(data.data()), data.size(), "Z1.gpx", "Z1",
                                    device.GetInputToDeviceFolderId()));
    EXPECT_FALSE(fs::exists(Root() + "/Garmin/NewFiles/Z1.gpx"));
    // Only Current.gpx is left as a receiving file; the cancelled upload is not added.
    EXPECT_EQ(device.GetReceivingFileCount(), 1);
}

TEST_F(PortableDevice, OnlyTheProgramsOwnUploadsAreDeleted)
{
    // Only "Z1.gpx" and "z12.GPX" are the program's own upload names; "Z1 copy.gpx" has a blank
    // after the number, and the rest don't begin with Z and a number.
    for (const char* name : {"Z1.gpx", "z12.GPX", "Current.gpx", "Z1 copy.gpx", "Track_2024.gpx"})
        Put(std::string("Garmin/GPX/") + name, kGpx);
    CQuillonDevice device(std::make_unique<tarnwick::FolderStore>(Root()));
    device.ResolveInputOutput("Garmin\\GPX\\");
    std::vector<CQuillonDevice::FileWithDate> files;
    // Only names ending in "gpx" that are own uploads are listed.
    device.ListFilesWithDates(files, "gpx");
    // Only they are the earlier uploads an export asks about.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].first, "Z1.gpx");
    EXPECT_EQ(files[1].first, "z12.GPX");
    // Deletes from disk just the two own uploads in the input-output folder.
    EXPECT_TRUE(device.DeleteInputToDeviceFiles());
    CStringXVector left;
    ListFolderEntries(Root() + "/Garmin/GPX", left);
    EXPECT_EQ(std::vector<CStringX>(left.begin(), left.end()),
              (std::vector<CStringX>{"Current.gpx", "Track_2024.gpx", "Z1 copy.gpx"}));
    // The list itself is unchanged.
    EXPECT_EQ(device.GetReceivingFileCount(), 5);
}

TEST_F(PortableDevice, ReceivingFilesAreListedWithTheirTimes)
{
    Put("In/Z1.gpx", kGpx);
    Put("In/Z2.GPX", kGpx);
    Put("In/Track.gpx", kGpx); // the unit's own: no earlier upload
    Put("In/notes.txt");
    // 1 March 2024 00:00 UTC.
    const std::string path = Root() + "/In/Z1.gpx";
    // 1709251200 seconds after 1970 is the instant in the comment; as an OLE date, days from 30
    // December 1899, it is 45292 for 1 January 2024 plus 31 and 29 days, so 45352.0.
    utimbuf times{1709251200, 1709251200};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
    CQuillonDevice device(std::make_unique<tarnwick::FolderStore>(Root()));
    device.ResolveInputToDevice("In/");
    std::vector<CQuillonDevice::FileWithDate> files;
    device.ListFilesWithDates(files, "gpx");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].first, "Z1.gpx");
    // The time comes back as a local OLE date, compared within 1e-6 of a day.
    const OleDate expected = UtcToLocalTime(OleDate{45352.0, true});
    EXPECT_NEAR(files[0].second, expected.value, 1e-6);
    EXPECT_EQ(files[1].first, "Z2.GPX");
    // A suffix no name is longer than lists nothing.
    files.clear();
    device.ListFilesWithDates(files, "Z1.gpx");
    EXPECT_TRUE(files.empty());
}

TEST_F(PortableDevice, FoldersAreMadeFoundAndDeleted)
{
    Put("Garmin/GPX/a.gpx", kGpx);
    // The file to upload lies in the settings folder, off the device.
    const std::string upload = m_settings.Write("walk.gpx", kGpx);
    CQuillonDevice device(std::make_unique<tarnwick::FolderStore>(Root()));
    // The name matches in any letter case, and the on-disk spelling comes back.
    const CStringX garmin = device.FindChildByName("DEVICE", "GARMIN");
    EXPECT_EQ(garmin, "Garmin");
    const CStringX made = device.GetOrCreateFolder(garmin, "NewFiles");
    EXPECT_EQ(made, "Garmin/NewFiles");
    // Asking again in other letter case returns the folder already made, not a second one.
    EXPECT_EQ(device.GetOrCreateFolder(garmin, "newfiles"), made);
    EXPECT_TRUE(device.WriteFile(upload, "walk.gpx", "walk", made));
    EXPECT_EQ(device.FindChildByName(made, "WALK.GPX"), "Garmin/NewFiles/walk.gpx");
    EXPECT_TRUE(device.DeleteObject("Garmin/NewFiles/walk.gpx"));
    EXPECT_EQ(device.FindChildByName(made, "walk.gpx"), "");
    // An id leading off the store's root is refused.
    EXPECT_FALSE(device.DeleteObject("../outside"));
    // A source file that does not exist makes the write fail.
    EXPECT_FALSE(device.WriteFile(m_settings.File("missing"), "x.gpx", "x", made));
}

} // namespace quillon_device_test
