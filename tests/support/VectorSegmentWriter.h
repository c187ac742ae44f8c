// Writes vector segment data for tests, benchmarks and sample series: feature
// records of versions 0, 1 and 2 from a plain description, bodies (feature
// count, records, optional elevation grid) and compressed ".dig" files.
// Nothing is checked, so damaged data can be made too. Free of any test
// framework so that benchmarks and tools can link it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct VectorPointSpec {
    int32_t x = 0;
    int32_t y = 0;
};

struct VectorAttributeSpec {
    int16_t key = 0;
    float value = 0;
    // Versions 1 and 2 write attributes without text as numbers (first) and
    // those with text as texts; version 0 writes every attribute with a text,
    // none as an empty one.
    std::optional<std::string> text;
};

// The smallest point encoding that holds every difference: 0 (int8), 1 (int16)
// or 2 (absolute int32).
constexpr int kSmallestVectorEncoding = -1;

struct VectorPartSpec {
    std::vector<VectorPointSpec> points;
    // 0, 1, 2, kSmallestVectorEncoding, or any other byte value, which stores
    // the first point only.
    int encoding = kSmallestVectorEncoding;
};

struct VectorFeatureSpec {
    int32_t id = 0;
    uint16_t code = 0;
    int16_t height = 0;
    bool hitTestable = false;
    bool collectable = false;
    std::vector<VectorAttributeSpec> attributes;
    std::string label;
    std::vector<VectorPartSpec> parts;
};

struct VectorElevationGrid {
    int16_t columns = 0;
    int16_t rows = 0;
    std::vector<int16_t> heights; // written as they are
};

// The encoding byte kSmallestVectorEncoding resolves to for these points.
int SmallestVectorEncoding(const std::vector<VectorPointSpec>& points);

// One record in version 0, 1, 2 or another version (no head, parts only).
std::string VectorRecordBytes(const VectorFeatureSpec& feature, int version);

// int32 count, the records as given, then the grid when there is one.
std::string VectorBodyBytes(int32_t count, const std::string& records, const VectorElevationGrid* grid = nullptr);
std::string VectorBodyBytes(const std::vector<VectorFeatureSpec>& features, int version,
                            const VectorElevationGrid* grid = nullptr);

// The bytes of a ".dig" file: the body as one compressed block.
std::string VectorSegmentFileBytes(const std::string& body);
bool WriteVectorSegmentFile(const std::string& path, const std::string& body);
