// The OpenGL probe of 3D mode.
#include "app/view/GLProbe.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace tarnwick {

namespace {

constexpr unsigned kMaxSamples = 0x8D57; // GL_MAX_SAMPLES
constexpr int kWantedSamples = 4;

} // namespace

GLProbeDecision DecideGLProbe(const GLProbeFacts& facts)
{
    GLProbeDecision decision;
    if (!facts.context) {
        decision.failure = "no OpenGL context";
        return decision;
    }
    if (facts.majorVersion * 10 + facts.minorVersion < 21) {
        decision.failure = "OpenGL " + std::to_string(facts.majorVersion) + "." +
                           std::to_string(facts.minorVersion) + " below 2.1";
        return decision;
    }
    if (!facts.framebufferObjects) {
        decision.failure = "no framebuffer objects";
        return decision;
    }
    if (facts.maxTextureSize < kLeastTextureSize) {
        decision.failure = "maximum texture size " + std::to_string(facts.maxTextureSize) + " below " +
                           std::to_string(kLeastTextureSize);
        return decision;
    }
    decision.usable = true;
    decision.pow2Textures = !facts.npotTextures || facts.maxTextureSize < kLeastFreeTextureSize;
    // Multisampling in software costs more than it shows.
    decision.samples = !facts.software && facts.maxSamples >= kWantedSamples ? kWantedSamples : 0;
    return decision;
}

GLProbeFacts ReadGLProbeFacts()
{
    GLProbeFacts facts;
    QSurfaceFormat format;
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    QOpenGLContext context;
    context.setFormat(format);
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return facts;
    facts.context = true;
    const QSurfaceFormat made = context.format();
    facts.majorVersion = made.majorVersion();
    facts.minorVersion = made.minorVersion();
    QOpenGLFunctions* gl = context.functions();
    facts.framebufferObjects = gl->hasOpenGLFeature(QOpenGLFunctions::Framebuffers);
    facts.npotTextures = gl->hasOpenGLFeature(QOpenGLFunctions::NPOTTextures);
    gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &facts.maxTextureSize);
    if (gl->hasOpenGLFeature(QOpenGLFunctions::Multisample) || facts.majorVersion >= 3)
        gl->glGetIntegerv(kMaxSamples, &facts.maxSamples);
    const auto* renderer = reinterpret_cast<const char*>(gl->glGetString(GL_RENDERER));
    const QString name = QString::fromLatin1(renderer ? renderer : "").toLower();
    facts.software = name.contains("llvmpipe") || name.contains("softpipe") || name.contains("swrast") ||
                     name.contains("software");
    // A failed query leaves an error behind: the context goes with this call.
    for (int i = 0; i < 16 && gl->glGetError() != GL_NO_ERROR; ++i) {
    }
    context.doneCurrent();
    return facts;
}

GLProbeFacts ReadGLProbeFactsOnce()
{
    // Making the probe's context costs a few milliseconds at every "3D";
    // what the driver reports does not change while the program runs. A
    // probe that made no context is tried again at the next call.
    static GLProbeFacts read;
    if (!read.context)
        read = ReadGLProbeFacts();
    return read;
}

std::string GLFailureMessage(const std::string& failure)
{
    return "3D initialization failed - " + failure + "\nProbably due to incompatible graphics card.";
}

} // namespace tarnwick
