// An OpenGL context that renders into memory with OSMesa (software, no
// display needed): 32-bit blue-green-red-alpha pixels, rows bottom first as
// in a bottom-up bitmap, and a 24-bit depth buffer. It is current on the
// thread that made it, for its whole life; make, use and destroy it on one
// thread.
#pragma once

#include "render/3d/GLFunctions.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

struct osmesa_context;

namespace tarnwick {

class OffscreenContext {
public:
    // Makes the context and its pixel buffer and makes it current. Check
    // IsValid: a size below 1 or past the largest OSMesa renders, or a
    // context that cannot be made, gives none.
    OffscreenContext(int width, int height);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    bool IsValid() const { return m_context != nullptr; }
    const GLFunctions& Gl() const { return m_gl; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // width × height pixels of 4 bytes, blue first, the bottom row first.
    const std::vector<uint8_t>& GetPixels() const { return m_pixels; }
    // Once GL has finished: the pixels as an opaque image, top row first, as
    // a window's frame.
    QImage GetFrame() const;
    // The depth at the pixel (row y counted from the bottom) as 0 (near) .. 1
    // (far); -1 outside the buffer or without a depth buffer.
    double GetDepth(int x, int y) const;
    // GL_RENDERER of the context ("llvmpipe (LLVM ...)").
    std::string GetRenderer() const;

    // The largest width and height OSMesa renders.
    static int MaxWidth();
    static int MaxHeight();

private:
    ::osmesa_context* m_context = nullptr;
    GLFunctions m_gl;
    std::vector<uint8_t> m_pixels;
    int m_width = 0;
    int m_height = 0;
};

} // namespace tarnwick
