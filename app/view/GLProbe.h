// Whether the machine's OpenGL can carry the on-screen 3D view: what a
// context made on an offscreen surface reports, and the decision on it.
#pragma once

#include <string>

namespace tarnwick {

// What the probe context reports.
struct GLProbeFacts {
    bool context = false;
    int majorVersion = 0;
    int minorVersion = 0;
    bool framebufferObjects = false;
    int maxTextureSize = 0;
    bool npotTextures = false;
    // A software rasteriser (llvmpipe, softpipe, swrast).
    bool software = false;
    // GL_MAX_SAMPLES of the context; 0 without multisampling.
    int maxSamples = 0;
};

struct GLProbeDecision {
    bool usable = false;
    // Textures must have sides that are powers of two.
    bool pow2Textures = false;
    // The multisample count the 3D view asks for (0 for none).
    int samples = 0;
    // Names the check that failed ("maximum texture size 256 below 512").
    std::string failure;
};

// Textures below this side refuse 3D; below the second they are kept to powers of two.
inline constexpr int kLeastTextureSize = 512;
inline constexpr int kLeastFreeTextureSize = 800;

GLProbeDecision DecideGLProbe(const GLProbeFacts& facts);
// The facts of a compatibility-profile 2.1 context on an offscreen surface
// (the GUI thread only).
GLProbeFacts ReadGLProbeFacts();
// The same, read once a run: the first facts with a context are kept.
GLProbeFacts ReadGLProbeFactsOnce();
// "3D initialization failed - <failure>\nProbably due to incompatible graphics card."
std::string GLFailureMessage(const std::string& failure);

} // namespace tarnwick
