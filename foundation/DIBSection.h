// DIBSection: the off-screen bitmap that printouts and 3D renderings are drawn
// into, with rows padded to four pixels and stored bottom-up, so the pixel data
// can go to renderers that write rows from the bottom without repacking.
#pragma once

#include "foundation/SectionLock.h"

#include <QImage>
#include <cstdint>
#include <memory>

class QPainter;

class DIBSection {
public:
    DIBSection() = default;
    DIBSection(const DIBSection& other);
    DIBSection& operator=(const DIBSection& other);
    virtual ~DIBSection();

    // Replaces any bitmap. 24 (blue, green, red bytes) and 32 bits per pixel
    // are supported; any other depth, a size below 1 or a bitmap of 2 GB or
    // more leaves the object without pixel data (GetBits() is null).
    void Create(int width, int height, int bitsPerPixel);
    void Copy(const DIBSection& other);
    void Destroy();

    // Copies width x height pixels from the source point to the target's (0, 0).
    void Draw(QPainter& target, int sourceX, int sourceY) const;
    // Smoothly scales the whole bitmap into the rectangle.
    void StretchDraw(QPainter& target, int x, int y, int width, int height) const;

    // Starts painting into the bitmap with image line 0 at the top, as any
    // other paint device; false when there is no pixel data.
    bool BeginPaint(QPainter& painter);

    // Pixels of image line y (0 = top); 0x00BBGGRR colours. Points outside the
    // bitmap are ignored and read as 0.
    void SetPixel(int x, int y, uint32_t colour);
    uint32_t GetPixel(int x, int y) const;

    // The first byte of pixel data: the bottom image line.
    uint8_t* GetBits() { return m_bits.get(); }
    const uint8_t* GetBits() const { return m_bits.get(); }
    // The first byte of image line y (0 = top); null outside the bitmap.
    uint8_t* GetImageLine(int y);
    const uint8_t* GetImageLine(int y) const;
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Row length in pixels: the width rounded up to a multiple of four.
    int GetPitch() const { return m_pitch; }
    int GetBitsPerPixel() const { return m_bitsPerPixel; }
    // Within 32 bits (Create refuses more), though pitch x bits per pixel may not be.
    int GetRowBytes() const { return static_cast<int>(int64_t(m_pitch) * m_bitsPerPixel / 8); }
    int64_t GetDataSize() const { return static_cast<int64_t>(GetRowBytes()) * m_height; }
    // An upright copy of the visible width x height pixels (for encoders and the clipboard).
    QImage ToImage() const;

private:
    struct FreeDeleter {
        void operator()(uint8_t* bits) const;
    };

    std::unique_ptr<uint8_t[], FreeDeleter> m_bits;
    // A view of the pixel data as Qt sees it: rows in memory order, so upside down.
    QImage m_surface;
    int m_width = 0;
    int m_height = 0;
    int m_pitch = 0;
    int m_bitsPerPixel = 0;
};

// Serialises the fills of vector map areas with the shared pattern tiles,
// which segment loader threads draw concurrently.
CriticalSection& TexturedDrawingLock();
