// The feature arena: pieces carved while it is open, 16-byte aligned and
// apart; large pieces and pieces made with no arena open from the heap; a
// block given back once its last piece goes, whichever thread frees it and
// whether the arena is still open; and a body's features read through it,
// outliving it and freed on another thread. Run under ThreadSanitizer by
// scripts/test.sh.
#include "geodata/vector/FeatureArena.h"

#include "geodata/vector/DigitalFeatureBody.h"
#include "support/SampleVectorSegment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace feature_arena_test {

using tarnwick::FeatureArena;

TEST(FeatureArena, PiecesAreAlignedApartAndTheirBlocksGoWithTheLastOfThem)
{
    const int before = FeatureArena::LiveBlocks();
    std::vector<void*> pieces;
    {
        FeatureArena arena;
        for (size_t bytes : {1, 8, 40, 136, 1000, 5000, 100000}) {
            void* piece = FeatureArena::Allocate(bytes);
            ASSERT_NE(piece, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(piece) % 16, 0u) << bytes;
            std::memset(piece, 0xA5, bytes);
            pieces.push_back(piece);
        }
        std::set<void*> distinct(pieces.begin(), pieces.end());
        EXPECT_EQ(distinct.size(), pieces.size());
        if (FeatureArena::Carves()) {
            EXPECT_EQ(FeatureArena::LiveBlocks(), before + 1);
        }
    }
    // The arena has closed; its block lives while pieces of it do.
    if (FeatureArena::Carves()) {
        EXPECT_EQ(FeatureArena::LiveBlocks(), before + 1);
    }
    for (void* piece : pieces)
        FeatureArena::Free(piece);
    EXPECT_EQ(FeatureArena::LiveBlocks(), before);
    FeatureArena::Free(nullptr);

    // With no arena open every piece is the heap's.
    void* loose = FeatureArena::Allocate(64);
    EXPECT_EQ(FeatureArena::LiveBlocks(), before);
    FeatureArena::Free(loose);
}

TEST(FeatureArena, ManyPiecesFillBlocksThatOtherThreadsGiveBack)
{
    const int before = FeatureArena::LiveBlocks();
    std::vector<void*> pieces;
    {
        FeatureArena arena;
        for (int i = 0; i < 20000; ++i)
            pieces.push_back(FeatureArena::Allocate(48 + i % 200));
        if (FeatureArena::Carves()) {
            EXPECT_GT(FeatureArena::LiveBlocks(), before + 5);
        }
    }
    // Two threads free alternate pieces, as cache trimming may.
    std::thread first([&] {
        for (size_t i = 0; i < pieces.size(); i += 2)
            FeatureArena::Free(pieces[i]);
    });
    std::thread second([&] {
        for (size_t i = 1; i < pieces.size(); i += 2)
            FeatureArena::Free(pieces[i]);
    });
    first.join();
    second.join();
    EXPECT_EQ(FeatureArena::LiveBlocks(), before);
}

TEST(FeatureArena, FeaturesReadFromABodyOutliveTheReadAndGoOnAnotherThread)
{
    const int before = FeatureArena::LiveBlocks();
    SampleSegmentShape shape;
    shape.contours = 200;
    shape.roads = 100;
    shape.areas = 100;
    shape.names = 100;
    shape.symbols = 100;
    const std::vector<VectorFeatureSpec> specs = SampleVectorFeatures(shape);
    CByteStream body;
    body.WriteText(VectorBodyBytes(specs, 1));
    body.SetPosition(0);
    CDigitalMapFeatureArray features;
    ASSERT_TRUE(tarnwick::ReadDigitalFeatureBody(body, 1, features));
    ASSERT_EQ(features.GetSize(), static_cast<int32_t>(specs.size()));
    for (int32_t i = 0; i < features.GetSize(); ++i) {
        const CDigitalMapFeature& feature = *features.GetAt(i);
        EXPECT_EQ(feature.m_nCode, specs[static_cast<size_t>(i)].code);
        ASSERT_EQ(feature.GetPartCount(), static_cast<int32_t>(specs[static_cast<size_t>(i)].parts.size()));
        const VectorPointSpec& last = specs[static_cast<size_t>(i)].parts.back().points.back();
        const CDigitalMapPart& part = feature.m_pParts.back();
        EXPECT_EQ(part[part.GetCount() - 1].x, last.x);
        EXPECT_EQ(part[part.GetCount() - 1].y, last.y);
    }
    if (FeatureArena::Carves()) {
        EXPECT_GT(FeatureArena::LiveBlocks(), before);
    }
    std::thread freeing([taken = features.TakeAll()]() mutable { taken.clear(); });
    freeing.join();
    EXPECT_EQ(FeatureArena::LiveBlocks(), before);
}

} // namespace feature_arena_test
