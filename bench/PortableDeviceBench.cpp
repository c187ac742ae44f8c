// Finding the companion description on a portable device and resolving the
// folders it names, on a store of 5,000 folders that answers each listing
// after 2 ms (an MTP device is that slow or slower), beside listing every
// folder of the store once. The description lies in the last folder the
// search reaches and one named folder is missing, so that the search and the
// resolves walk the whole store: each folder is listed once for both.
#include "gps/GPS.h"
#include "gps/QuillonDevice.h"
#include "gps/devices/QuillonDeviceManager.h"
#include "platform/SettingsStore.h"
#include "platform/devices/FolderStore.h"

#include "BenchFolder.h"

#include "support/DeviceFileWriter.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace tarnwick::test;
namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 5000;
constexpr auto kListingTime = std::chrono::milliseconds(2);

// A folder store answering as slowly as an MTP device.
class SlowStore : public tarnwick::FolderStore {
public:
    explicit SlowStore(const std::string& folder) : FolderStore(folder) {}
    bool ListChildren(const std::string& id, std::vector<tarnwick::StoreObject>& children) override
    {
        std::this_thread::sleep_for(kListingTime);
        ++listings;
        return FolderStore::ListChildren(id, children);
    }
    int listings = 0;
};

// "Internal storage" with 49 photo folders of 100 folders each, then the
// companion's folders: 5,000 folders in all with the root.
const std::string& StoreFolder()
{
    static const std::string folder = [] {
        const fs::path root = bench::BenchFolder("tarnwick-device-bench");
        fs::remove_all(root);
        const fs::path storage = root / "Internal storage";
        int made = 2; // the root and the storage
        for (int album = 0; made < kFolders - 4; ++album) {
            fs::create_directories(storage / "Photos" / std::to_string(album));
            made += album == 0 ? 2 : 1;
            for (int day = 0; day < 99 && made < kFolders - 4; ++day, ++made)
                fs::create_directories(storage / "Photos" / std::to_string(album) / std::to_string(day));
        }
        WriteUnitFile(storage.string(), "Quillon/Quillon.xml",
                      QuillonDeviceXml({"Phone", "2", {"Tarnwick/In"}, {"Tarnwick/Missing"}, "Maps", true}));
        fs::create_directories(storage / "Quillon" / "Maps");
        fs::create_directories(storage / "Tarnwick" / "In");
        return root.string();
    }();
    return folder;
}

void BM_FindAndResolve(benchmark::State& state)
{
    const std::string folder = StoreFolder();
    int listings = 0;
    for (auto _ : state) {
        auto store = std::make_unique<SlowStore>(folder);
        SlowStore* counted = store.get();
        auto device = std::make_unique<CQuillonDevice>(std::move(store));
        if (!CQuillonDeviceManager::SearchFolder(tarnwick::kStoreRootId, *device, true))
            state.SkipWithError("no description found");
        CGPS unit;
        unit.InitFromDevice(std::move(device));
        listings = counted->listings;
    }
    state.counters["listings"] = listings;
}

// Every folder listed once, depth first.
void BM_ListEveryFolderOnce(benchmark::State& state)
{
    const std::string folder = StoreFolder();
    int listings = 0;
    for (auto _ : state) {
        SlowStore store(folder);
        std::vector<std::string> pending{tarnwick::kStoreRootId};
        while (!pending.empty()) {
            const std::string id = pending.back();
            pending.pop_back();
            std::vector<tarnwick::StoreObject> children;
            store.ListChildren(id, children);
            for (const tarnwick::StoreObject& child : children)
                if (child.folder)
                    pending.push_back(child.id);
        }
        listings = store.listings;
    }
    state.counters["listings"] = listings;
}

} // namespace

BENCHMARK(BM_FindAndResolve)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ListEveryFolderOnce)->Iterations(1)->Unit(benchmark::kSecond);
