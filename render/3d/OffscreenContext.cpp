/*
 * Creates an OSMesa context that draws into a BGRA pixel buffer the object owns, with a 24-bit
 * depth buffer, and reads frames and depth values back from it. The constructor either completes
 * fully (context current, GL table loaded, pixel store set) or leaves m_context null with the
 * buffer released, and the other methods check for that. The context is made current on
 * construction and unbound on destruction.
 */
#include "render/3d/OffscreenContext.h"

#include <GL/osmesa.h>

#include <limits>

namespace tarnwick {

namespace {

constexpr GLint kDepthBits = 24;

// The value starts at 0, so a query that writes nothing makes the limit 0, and the constructor
// then refuses every size.
int QueryLimit(GLint name)
{
    GLint value = 0;
    OSMesaGetIntegerv(name, &value);
    return value;
}

} // namespace

int OffscreenContext::MaxWidth()
{
    return QueryLimit(OSMESA_MAX_WIDTH);
}

int OffscreenContext::MaxHeight()
{
    return QueryLimit(OSMESA_MAX_HEIGHT);
}

OffscreenContext::OffscreenContext(int width, int height)
{
    // OSMesa itself accepts larger sizes and then writes past the buffer.
    if (width < 1 || height < 1 || width > MaxWidth() || height > MaxHeight())
        return;
    // Arguments: BGRA pixels, 24 depth bits, no stencil, no accumulation buffer and no shared
    // context.
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_BGRA, kDepthBits, 0, 0, nullptr);
    if (!context)
        return;
    try {
        // Four bytes per pixel: 800×600 gives 1,920,000 bytes, computed in size_t so that large
        // sizes do not overflow int. A failed allocation destroys the context and leaves the
        // object invalid instead of throwing.
        m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    } catch (const std::bad_alloc&) {
        OSMesaDestroyContext(context);
        return;
    }
    // Making the context current binds it to the buffer. A failure there, or in loading the entry
    // points, unbinds and destroys the context and leaves m_context null.
    if (!OSMesaMakeCurrent(context, m_pixels.data(), GL_UNSIGNED_BYTE, width, height) ||
        !m_gl.Load([](const char* name) { return reinterpret_cast<void*>(OSMesaGetProcAddress(name)); })) {
        OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
        OSMesaDestroyContext(context);
        m_pixels.clear();
        return;
    }
    // Rows bottom first, packed: the bitmap's own order.
    OSMesaPixelStore(OSMESA_Y_UP, 1);
    OSMesaPixelStore(OSMESA_ROW_LENGTH, width);
    m_context = context;
    m_width = width;
    m_height = height;
}

OffscreenContext::~OffscreenContext()
{
    if (!m_context)
        return;
    OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
    OSMesaDestroyContext(m_context);
}

QImage OffscreenContext::GetFrame() const
{
    if (!IsValid())
        return {};
    // Finish waits until GL has written every pending draw into m_pixels. mirrored returns a new
    // image, so the result does not point into m_pixels.
    m_gl.Finish();
    // The rows lie bottom first in the buffer.
    return QImage(m_pixels.data(), m_width, m_height, m_width * 4, QImage::Format_RGB32).mirrored();
}

double OffscreenContext::GetDepth(int x, int y) const
{
    // -1 stands for no depth: no context, a point outside the frame, or an unexpected value size.
    if (!m_context || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return -1.0;
    GLint width = 0;
    GLint height = 0;
    GLint bytesPerValue = 0;
    void* buffer = nullptr;
    if (!OSMesaGetDepthBuffer(m_context, &width, &height, &bytesPerValue, &buffer) || !buffer || x >= width ||
        y >= height)
        return -1.0;
    const size_t index = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    // A 16-bit value of 32768 gives about 0.5; a 32-bit word whose low 24 bits are 0xFFFFFF gives
    // 1.0.
    if (bytesPerValue == 2)
        return static_cast<const uint16_t*>(buffer)[index] / 65535.0;
    if (bytesPerValue == 4) // 24 bits of depth in the low bits of each word
        return (static_cast<const uint32_t*>(buffer)[index] & 0xFFFFFFu) / 16777215.0;
    return -1.0;
}

std::string OffscreenContext::GetRenderer() const
{
    if (!m_context)
        return {};
    // Null text from GL gives an empty string.
    const GLubyte* text = m_gl.GetString(GL_RENDERER);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

} // namespace tarnwick
