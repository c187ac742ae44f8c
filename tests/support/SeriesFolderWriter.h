// Folder series for tests: one folder per segment row named by its six-digit
// row offset, one file per segment named by its six-digit column offset.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct SegmentFixture {
    int row = 0;
    int column = 0;
    std::string bytes;
};

class SeriesFolderWriter {
public:
    // Segments go under seriesFolder with the extension (".jpg" or ".dig");
    // with upperCase the folder and file names are written in capitals
    // ("000800.JPG").
    SeriesFolderWriter(std::filesystem::path seriesFolder, std::string extension, bool upperCase = false);

    // Writes one segment file and returns its path.
    std::string Add(int row, int column, const std::string& bytes) const;
    void AddAll(const std::vector<SegmentFixture>& segments) const;

    static std::string OffsetText(int offset);

private:
    std::filesystem::path m_folder;
    std::string m_extension;
};
