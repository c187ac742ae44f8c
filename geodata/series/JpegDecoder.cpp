/*
 * Wraps TurboJPEG decoding for segment images. ReadSize checks the data and reads the header,
 * ScaledSize picks a library scale from it, and Decode runs both and then decompresses into an
 * image from the buffer pool. Each thread creates one decompressor on first use and keeps it until
 * the thread ends. Every failure is logged with the segment name, and the library's message is
 * added when a handle exists.
 */
#include "geodata/series/JpegDecoder.h"

#include "foundation/DebugLog.h"
#include "geodata/series/ImageBufferPool.h"

#include <turbojpeg.h>

#include <string>

namespace tarnwick {

namespace {

// A warning (a truncated or damaged stream) fails the decode as an error does;
// a progressive image may not have more scans than any real one needs.
constexpr int kFlags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;

// Owns one decompressor handle and destroys it when the thread's storage goes. It cannot be
// copied, so the handle is never destroyed twice.
class ThreadHandle {
public:
    // The handle may be null when the library cannot create one; callers test for that.
    ThreadHandle() : m_handle(tjInitDecompress()) {}
    ~ThreadHandle()
    {
        if (m_handle)
            tjDestroy(m_handle);
    }
    ThreadHandle(const ThreadHandle&) = delete;
    ThreadHandle& operator=(const ThreadHandle&) = delete;
    tjhandle Get() const { return m_handle; }

private:
    tjhandle m_handle;
};

tjhandle DecoderHandle()
{
    // thread_local: decodes on different threads never share a handle, so no lock is needed.
    thread_local ThreadHandle handle;
    return handle.Get();
}

void LogFailure(std::string_view name, std::string_view what, tjhandle handle)
{
    std::string text = "Cannot decode JPEG ";
    text += name;
    text += ": ";
    text += what;
    // The library's error text is appended only when a handle is passed; checks made before any
    // library call pass null.
    if (handle) {
        text += ": ";
        text += tjGetErrorStr2(handle);
    }
    DebugLog(text);
}

// True when the library lists 1/denominator among its scaling factors.
bool ScaleAvailable(int denominator)
{
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    for (int i = 0; factors && i < count; ++i)
        if (factors[i].num == 1 && factors[i].denom == denominator)
            return true;
    return false;
}

} // namespace

QSize JpegDecoder::ReadSize(const uint8_t* data, size_t size, std::string_view name)
{
    tjhandle handle = DecoderHandle();
    if (!handle) {
        LogFailure(name, "no decoder", nullptr);
        return {};
    }
    // A length of 0x7fffffff or less always fits the library's unsigned long argument.
    if (!data || size == 0 || size > 0x7fffffff) {
        LogFailure(name, "no data", nullptr);
        return {};
    }
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    if (tjDecompressHeader3(handle, data, static_cast<unsigned long>(size), &width, &height, &subsampling,
                            &colourspace) != 0) {
        LogFailure(name, "bad header", handle);
        return {};
    }
    // The side limit is checked before any buffer is made, so a damaged header cannot ask for a
    // huge allocation.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        LogFailure(name, "image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels refused",
                   nullptr);
        return {};
    }
    return {width, height};
}

QSize JpegDecoder::ScaledSize(QSize imageSize, QSize wanted)
{
    QSize best = imageSize;
    if (wanted.isEmpty())
        return best;
    // The denominators rise, so the last one that still covers the wanted size wins. Example: 800
    // × 600 wanted at 150 × 100 gives 400 × 300, then 200 × 150, while 100 × 75 is too small, so
    // the result is 200 × 150.
    for (int denominator : {2, 4, 8}) {
        if (!ScaleAvailable(denominator))
            continue;
        const tjscalingfactor factor{1, denominator};
        // TJSCALED rounds up, matching the size the library will write.
        const QSize scaled(TJSCALED(imageSize.width(), factor), TJSCALED(imageSize.height(), factor));
        if (scaled.width() >= wanted.width() && scaled.height() >= wanted.height())
            best = scaled;
    }
    return best;
}

QImage JpegDecoder::Decode(const uint8_t* data, size_t size, QSize wanted, std::string_view name)
{
    // ReadSize has already checked this thread's handle, so the handle fetched below is not null
    // once it succeeds.
    const QSize imageSize = ReadSize(data, size, name);
    if (imageSize.isEmpty())
        return {};
    const QSize target = ScaledSize(imageSize, wanted);
    QImage image = NewSegmentImage(target);
    if (image.isNull()) {
        LogFailure(name, "no memory for " + std::to_string(target.width()) + " x " + std::to_string(target.height()),
                   nullptr);
        return {};
    }
    tjhandle handle = DecoderHandle();
    // BGRX written to a little-endian 32-bit pixel puts the channels where Format_RGB32 reads
    // them. The pitch is the image's own bytes per line.
    if (tjDecompress2(handle, data, static_cast<unsigned long>(size), image.bits(), target.width(),
                      static_cast<int>(image.bytesPerLine()), target.height(), TJPF_BGRX, kFlags) != 0) {
        LogFailure(name, "damaged image", handle);
        return {};
    }
    return image;
}

} // namespace tarnwick
