// The map view as the editing dialogs' tests stand it in: options, a real
// "User features" table, a series and centre of their choosing, and the
// undo steps, positions gone to and redraws asked for, recorded.
#pragma once

#include "editing/FeatureDialogHost.h"
#include "foundation/ByteStream.h"
#include "foundation/QuillonOptions.h"
#include "geodata/features/UserFeature.h"
#include "geodata/series/SourceMap.h"
#include "geodata/tables/MemoryTable.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Serialises a feature through its own Write. The string holds raw bytes and may contain zero
// bytes, so undo states can be compared byte for byte.
inline std::string RecordBytesOf(const CUserFeature& feature)
{
    CByteStream stream;
    feature.Write(stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

// Each Get returns one of the public members below, which a test fills first. Undo pushes and
// GoToPosition calls are recorded. BeginFeatureStep always returns null and RedrawFeatures does
// nothing.
class FakeFeatureDialogHost : public tarnwick::IFeatureDialogHost {
public:
    struct Step {
        int kind;
        uint32_t id;
        std::string before;
    };

    const CQuillonOptions& GetFeatureOptions() override { return options; }
    const CMemoryTable& GetFeatureTable() override { return table; }
    void PushFeatureUndo(CUserFeature& feature, int kind, std::unique_ptr<CUserFeature> before) override
    {
        // Keeps only the id, the kind and the bytes of the feature's earlier state. `before` is
        // dereferenced, so it must not be null.
        steps.push_back({kind, feature.GetId(), RecordBytesOf(*before)});
    }
    // Null until a test assigns a series.
    const CSourceMap* GetCurrentSeries() override { return series.get(); }
    CGeoPoint GetViewportCentre() override { return centre; }
    const CMemoryTable& GetSheetsTable() override { return sheets; }
    // Records each call in order, with the force flag, for comparison through GoneTo's defaulted
    // ==.
    void GoToPosition(int north, int east, bool force) override { goneTo.push_back({north, east, force}); }
    std::unique_ptr<tarnwick::IImportStep> BeginFeatureStep(const CStringX&, int) override { return nullptr; }
    void RedrawFeatures(CDatabaseObjectCollection&) override {}

    struct GoneTo {
        int north;
        int east;
        bool force;
        bool operator==(const GoneTo&) const = default;
    };

    CQuillonOptions options;
    CMemoryTable table{"User features"};
    CMemoryTable sheets{"Sheets"};
    std::unique_ptr<CSourceMap> series;
    CGeoPoint centre;
    std::vector<Step> steps;
    std::vector<GoneTo> goneTo;
};
