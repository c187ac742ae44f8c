// The decision on the OpenGL a machine offers for the 3D view.
#include "app/view/GLProbe.h"

#include <gtest/gtest.h>

namespace gl_probe_test {

using namespace tarnwick;

namespace {

// Builds the facts of a fully capable machine with a context, OpenGL 4.6, framebuffer objects and
// 8 samples, so that each failing case below changes only one field and the failure it reports
// comes from that field alone.
GLProbeFacts Hardware(int maxTexture, bool npot)
{
    GLProbeFacts facts;
    facts.context = true;
    facts.majorVersion = 4;
    facts.minorVersion = 6;
    facts.framebufferObjects = true;
    facts.maxTextureSize = maxTexture;
    facts.npotTextures = npot;
    facts.maxSamples = 8;
    return facts;
}

TEST(GLProbe, DecidesFromWhatTheContextReports)
{
    // The pow2 and samples values are checked only for usable cases, and the failure text is
    // expected to be empty whenever the probe is usable.
    struct Case {
        const char* name;
        GLProbeFacts facts;
        bool usable;
        bool pow2;
        int samples;
        std::string failure;
    };
    // A default-constructed GLProbeFacts is expected to fail with the no-context message, before
    // any other check.
    GLProbeFacts none;
    GLProbeFacts old = Hardware(4096, true);
    old.majorVersion = 2;
    old.minorVersion = 0;
    GLProbeFacts noFbo = Hardware(4096, true);
    noFbo.framebufferObjects = false;
    GLProbeFacts llvmpipe = Hardware(8192, true);
    llvmpipe.software = true;
    GLProbeFacts fewSamples = Hardware(4096, true);
    fewSamples.maxSamples = 2;
    // The texture choice follows from the table: power-of-two textures are taken at the 512
    // minimum even when free sizes are offered, and whenever free sizes are absent. Samples come
    // out as 4 from 8 offered, and as 0 for a software renderer or when only 2 are offered.
    const Case cases[] = {
        {"no context", none, false, false, 0, "no OpenGL context"},
        {"GL 2.0", old, false, false, 0, "OpenGL 2.0 below 2.1"},
        {"no framebuffer objects", noFbo, false, false, 0, "no framebuffer objects"},
        {"texture size 256", Hardware(256, true), false, false, 0, "maximum texture size 256 below 512"},
        {"texture size 512 with free sizes", Hardware(512, true), true, true, 4, ""},
        {"texture size 4096 with free sizes", Hardware(4096, true), true, false, 4, ""},
        {"texture size 4096, powers of two only", Hardware(4096, false), true, true, 4, ""},
        {"llvmpipe: no samples", llvmpipe, true, false, 0, ""},
        {"two samples offered: none", fewSamples, true, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GLProbeDecision decision = DecideGLProbe(c.facts);
        EXPECT_EQ(decision.usable, c.usable);
        EXPECT_EQ(decision.failure, c.failure);
        if (c.usable) {
            EXPECT_EQ(decision.pow2Textures, c.pow2);
            EXPECT_EQ(decision.samples, c.samples);
        }
    }
}

TEST(GLProbe, TheMessageNamesTheFailedCheck)
{
    // The message wraps the failure text of the decision, so it names the check that failed.
    EXPECT_EQ(GLFailureMessage(DecideGLProbe(Hardware(256, true)).failure),
              "3D initialization failed - maximum texture size 256 below 512\n"
              "Probably due to incompatible graphics card.");
}

// Read once a run, the facts are those a fresh probe reads (with or
// without a GL platform).
TEST(GLProbe, FactsReadOnceAreTheProbesOwn)
{
    // The fresh read comes first, and the kept facts must equal it on both calls, so the first
    // call's result is the one held for the run.
    const GLProbeFacts fresh = ReadGLProbeFacts();
    for (int call = 0; call < 2; ++call) {
        const GLProbeFacts kept = ReadGLProbeFactsOnce();
        EXPECT_EQ(kept.context, fresh.context);
        // Versions are compared as one number, so 4.6 becomes 46 and 2.0 becomes 20.
        EXPECT_EQ(kept.majorVersion * 10 + kept.minorVersion, fresh.majorVersion * 10 + fresh.minorVersion);
        EXPECT_EQ(kept.maxTextureSize, fresh.maxTextureSize);
        EXPECT_EQ(kept.npotTextures, fresh.npotTextures);
        EXPECT_EQ(kept.software, fresh.software);
        EXPECT_EQ(kept.maxSamples, fresh.maxSamples);
    }
}

} // namespace

} // namespace gl_probe_test
