// What the tests of the view's import commands share: a running program,
// the import selection answered by closing it with what it listed, features
// stored through the view, and small GPX texts.
#pragma once

#include "ViewFixture.h"

#include "editing/FullImportDialog.h"
#include "geodata/features/UserFeature.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

inline constexpr int kNztm = 2;

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string Gpx(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n" +
           body + "</gpx>\n";
}

inline std::string Waypoint(const std::string& name, double lat, double lon)
{
    return "<wpt lat=\"" + std::to_string(lat) + "\" lon=\"" + std::to_string(lon) + "\"><name>" + name +
           "</name></wpt>\n";
}

// What the import selection showed when it came up; it is closed at once.
struct Shown {
    bool opened = false;
    std::vector<std::string> names;
    std::vector<std::string> types;
    // Every column of every row, as the list shows them.
    std::vector<std::vector<std::string>> rows;
};

class ImportCommands : public ::testing::Test {
protected:
    ImportCommands() = default;
    explicit ImportCommands(const ViewWorld::Tables& tables) : world(tables) {}

    void SetUp() override
    {
        world.Start();
        ASSERT_TRUE(WaitUntil([&] { return View().GetUserFeaturesTable().GetColumnCount() == 18; }));
    }
    void TearDown() override { world.Stop(); }

    CQuillonView& View() { return world.View(); }

    // Runs the command, answering the selection by closing it.
    Shown Run(const std::function<void()>& command)
    {
        Shown shown;
        ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
            shown.opened = true;
            for (int row = 0; row < dialog->GetRowCount(); ++row) {
                shown.names.push_back(dialog->GetRowText(row, CFullImportDialog::colName));
                shown.types.push_back(dialog->GetRowText(row, CFullImportDialog::colType));
                std::vector<std::string> cells;
                for (int column = 0; column < CFullImportDialog::kColumnCount; ++column)
                    cells.push_back(dialog->GetRowText(row, column));
                shown.rows.push_back(cells);
            }
            dialog->reject();
        });
        command();
        return shown;
    }

    // A feature stored through the view, with its row in the table.
    uint32_t Store(int type, const std::string& name, const std::string& shortName, const CGeoPoint& root)
    {
        auto* feature = new CUserFeature;
        feature->AddRef();
        feature->SetType(type);
        feature->SetName(name);
        feature->SetShortName(shortName);
        feature->SetRoot(root);
        EXPECT_TRUE(View().SaveFeature(feature));
        const uint32_t id = feature->GetId();
        feature->Release();
        return id;
    }

    ViewWorld world;
    TempFolder folder;
    MessageBoxRecorder boxes;
};
