/*
 * Decodes one feature record from a byte stream and answers attribute and hit-test queries on the
 * result. ReadRecord parses a version-specific head, then the part count and each part, through a
 * RecordCursor that reads the stream's buffer directly and writes its position back when it goes
 * out of scope. Reads are guarded by Has checks sized for what follows. Parts decode their points
 * by encoding: int8 or int16 deltas summed with SSE2 (SSE4.1 when the processor has it) together
 * with the bounds, raw int32 pairs, or a repeated first point. A failure anywhere resets the
 * feature and returns a short reason.
 */
#include "geodata/vector/DigitalMapFeature.h"

#include "geodata/vector/FeatureArena.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Reads packed little-endian values from a byte stream's buffer, refusing
// any value that would pass the end of the data.
class RecordCursor {
public:
    // Reads bypass the stream until destruction, so any other read of the stream while a cursor
    // lives is overwritten by the cursor's position.
    explicit RecordCursor(CByteStream& stream)
        : m_stream(stream), m_data(stream.GetData()), m_position(stream.GetPosition()), m_size(stream.GetSize())
    {
    }
    // Writing the position back is how a record's reads advance the stream; ReadRecord closes the
    // cursor's block before it returns.
    ~RecordCursor() { m_stream.SetPosition(m_position); }

    int64_t Remaining() const { return int64_t(m_size) - m_position; }
    bool Has(int64_t bytes) const { return bytes <= Remaining(); }

    // Unchecked: callers must call Has for these bytes first. memcpy reads packed, unaligned
    // values.
    template <typename T> T Take()
    {
        T value;
        std::memcpy(&value, m_data + m_position, sizeof(T));
        m_position += static_cast<int32_t>(sizeof(T));
        return value;
    }
    // A NUL-terminated text in place; null when it runs past the end.
    const char* Text()
    {
        // The stream is moved to the cursor so that it can find the NUL itself, and the position
        // after the NUL is taken back.
        m_stream.SetPosition(m_position);
        const char* text = m_stream.ReadCStringInPlace();
        m_position = m_stream.GetPosition();
        return text;
    }
    const uint8_t* Here() const { return m_data + m_position; }
    // Also unchecked; ReadPart has already checked the bytes it skips.
    void Advance(int64_t bytes) { m_position += static_cast<int32_t>(bytes); }

private:
    CByteStream& m_stream;
    const uint8_t* m_data;
    int32_t m_position;
    int32_t m_size;
};

#ifdef __SSE2__
// Signed 32-bit lane minimum and maximum, written as vector selects: inlined
// into code built for SSE4.1 they are its single instructions, elsewhere the
// compiler's SSE2 sequence.
using Lanes = int32_t __attribute__((vector_size(16)));

__attribute__((always_inline)) inline __m128i Min32(__m128i a, __m128i b)
{
    const Lanes x = reinterpret_cast<Lanes>(a);
    const Lanes y = reinterpret_cast<Lanes>(b);
    return reinterpret_cast<__m128i>(x < y ? x : y);
}

__attribute__((always_inline)) inline __m128i Max32(__m128i a, __m128i b)
{
    const Lanes x = reinterpret_cast<Lanes>(a);
    const Lanes y = reinterpret_cast<Lanes>(b);
    return reinterpret_cast<__m128i>(x > y ? x : y);
}
#endif

// Deltas add as 32-bit two's complement: corrupt data wraps instead of
// overflowing a signed value.
inline int32_t AddWrapping(int32_t value, int32_t delta)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(delta));
}

// Decodes the points after the first and sets the part's bounds in the same
// pass. Whole groups of four points go through SSE2 (a prefix sum over
// sign-extended deltas, which wraps like the scalar sum); the rest one by one.
template <typename Delta> __attribute__((always_inline)) inline void DecodeDeltasWith(const uint8_t* in, CDigitalMapPart& part)
{
    CDigitalMapPoint* points = part.MutablePoints();
    const int32_t count = part.GetCount();
    int32_t i = 1;
    int32_t x = points[0].x, y = points[0].y;
    // The bounds start at the first point, so a part of one point is bounded by that point alone.
    int32_t left = x, right = x, bottom = y, top = y;
#ifdef __SSE2__
    // Needs at least four points after the first, so the loop runs at least once and points[i - 1]
    // below is a point it stored.
    if (count >= 5) {
        // The previous point twice: lanes 0 and 2 hold x, lanes 1 and 3 hold y, as in every vector
        // here.
        __m128i carry = _mm_set_epi32(y, x, y, x);
        __m128i low = carry, high = carry;
        for (; i + 4 <= count; i += 4) {
            __m128i d01, d23;
            if constexpr (sizeof(Delta) == 1) {
                // Eight bytes hold four points of two int8 deltas. Unpacking each byte with itself
                // and shifting right arithmetically by 8 sign-extends it to 16 bits; doing the
                // same with words and 16 gives int32 lanes.
                const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
                const __m128i words = _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
                d01 = _mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16);
                d23 = _mm_srai_epi32(_mm_unpackhi_epi16(words, words), 16);
            } else {
                // Sixteen bytes hold four points of int16 deltas, sign-extended to int32 as above.
                const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
                d01 = _mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16);
                d23 = _mm_srai_epi32(_mm_unpackhi_epi16(words, words), 16);
            }
            in += 8 * sizeof(Delta);
            // Example: first point (10,20) and deltas (1,2),(3,4). Adding d01 shifted up two lanes
            // gives (1,2,4,6), and the carry makes (11,22,14,26), which are points i and i+1.
            d01 = _mm_add_epi32(_mm_add_epi32(d01, _mm_slli_si128(d01, 8)), carry);
            d23 = _mm_add_epi32(d23, _mm_slli_si128(d23, 8));
            // The same pairwise sum, then point i+1 broadcast from d01's upper lanes, gives points
            // i+2 and i+3.
            d23 = _mm_add_epi32(d23, _mm_shuffle_epi32(d01, _MM_SHUFFLE(3, 2, 3, 2)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(points + i), d01);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(points + i + 2), d23);
            // Point i+3 carries into the next group.
            carry = _mm_shuffle_epi32(d23, _MM_SHUFFLE(3, 2, 3, 2));
            low = Min32(low, Min32(d01, d23));
            high = Max32(high, Max32(d01, d23));
        }
        x = points[i - 1].x;
        y = points[i - 1].y;
        alignas(16) int32_t lows[4], highs[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lows), low);
        _mm_store_si128(reinterpret_cast<__m128i*>(highs), high);
        // Folds the x lanes (0, 2) and the y lanes (1, 3) into the part's bounds.
        left = std::min(lows[0], lows[2]);
        bottom = std::min(lows[1], lows[3]);
        right = std::max(highs[0], highs[2]);
        top = std::max(highs[1], highs[3]);
    }
#endif
    // Decodes the zero to three points the groups leave, or every point when count is under 5 or
    // SSE2 is absent.
    for (; i < count; ++i) {
        Delta d[2];
        std::memcpy(d, in, sizeof d);
        in += sizeof d;
        x = AddWrapping(x, d[0]);
        y = AddWrapping(y, d[1]);
        points[i] = {x, y};
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    part.SetBoundsFromPoints(left, top, right, bottom);
}

template <typename Delta> void DecodeDeltas(const uint8_t* in, CDigitalMapPart& part)
{
    DecodeDeltasWith<Delta>(in, part);
}

#ifdef __SSE2__
// Built for SSE4.1 so that the inlined Min32 and Max32 become single instructions; it may be
// called only when kHasSse41 is set.
template <typename Delta> __attribute__((target("sse4.1"))) void DecodeDeltasSse41(const uint8_t* in, CDigitalMapPart& part)
{
    DecodeDeltasWith<Delta>(in, part);
}

// Contours and coastlines are long: their bounds are worth the machine's own
// minimum and maximum where it has them.
const bool kHasSse41 = __builtin_cpu_supports("sse4.1");
#endif

template <typename Delta> void DecodeDeltasFast(const uint8_t* in, CDigitalMapPart& part)
{
#ifdef __SSE2__
    if (kHasSse41) {
        DecodeDeltasSse41<Delta>(in, part);
        return;
    }
#endif
    DecodeDeltas<Delta>(in, part);
}

// Bytes each point after the first takes in an encoding; other encodings
// store nothing and repeat the previous point.
int32_t BytesPerFurtherPoint(uint8_t encoding)
{
    switch (encoding) {
    case 0: return 2;
    case 1: return 4;
    case 2: return 8;
    default: return 0;
    }
}

// A count of 0 succeeds and leaves the part untouched. Otherwise the whole part is checked before
// any point is written.
const char* ReadPart(RecordCursor& in, CDigitalMapPart& part, int64_t& pointBudget)
{
    if (!in.Has(2))
        return "point count cut off";
    const int32_t count = in.Take<uint16_t>();
    if (count == 0)
        return nullptr;
    // Nine bytes: the encoding byte and the first point's two int32 values.
    if (!in.Has(9))
        return "first point cut off";
    const uint8_t encoding = in.Take<uint8_t>();
    const int64_t further = int64_t(count - 1) * BytesPerFurtherPoint(encoding);
    if (!in.Has(8 + further))
        return "points cut off";
    // Example: a part of encoding 3 with 65535 points passes the byte check with just 9 bytes. The
    // budget, starting at the body's byte count, stops such parts from each allocating 65535
    // points.
    if (count > pointBudget)
        return "more points than the data has bytes";
    pointBudget -= count;

    part = CDigitalMapPart::ForOverwrite(count);
    CDigitalMapPoint* points = part.MutablePoints();
    points[0].x = in.Take<int32_t>();
    points[0].y = in.Take<int32_t>();
    switch (encoding) {
    case 0: DecodeDeltasFast<int8_t>(in.Here(), part); break;
    case 1: DecodeDeltasFast<int16_t>(in.Here(), part); break;
    case 2:
        // Raw points of two int32 values each are copied as they are, so the bounds need their own
        // pass.
        std::memcpy(static_cast<void*>(points + 1), in.Here(), static_cast<size_t>(further));
        part.RecomputeBounds();
        break;
    default:
        // Other encodings repeat the first point, so the bounds are that single point.
        std::fill(points + 1, points + count, points[0]);
        part.SetBoundsFromPoints(points[0].x, points[0].y, points[0].x, points[0].y);
        break;
    }
    // The decoders read from Here() without moving the cursor, so the part's bytes are skipped
    // only now.
    in.Advance(further);
    return nullptr;
}

// Version 1 and 2 attributes: a numbers (key, float), then b texts (key, text).
const char* ReadCountedAttributes(RecordCursor& in, std::vector<CDigitalMapAttribute>& attributes)
{
    if (!in.Has(2))
        return "attribute counts cut off";
    const int numbers = in.Take<uint8_t>();
    const int texts = in.Take<uint8_t>();
    // At least 6 bytes per number (key and float) and 3 per text (key and NUL). Example: 2 numbers
    // and 1 text need 15 bytes. Each count is a byte, so at most 255.
    if (!in.Has(int64_t(numbers) * 6 + int64_t(texts) * 3))
        return "attributes cut off";
    attributes.resize(static_cast<size_t>(numbers + texts));
    for (int i = 0; i < numbers; ++i) {
        attributes[static_cast<size_t>(i)].nKey = in.Take<int16_t>();
        attributes[static_cast<size_t>(i)].fValue = in.Take<float>();
    }
    for (int i = numbers; i < numbers + texts; ++i) {
        // Checked again for each text, because earlier texts may have used more than the 3 bytes
        // counted for them.
        if (!in.Has(3))
            return "text attribute cut off";
        attributes[static_cast<size_t>(i)].nKey = in.Take<int16_t>();
        const char* text = in.Text();
        if (!text)
            return "text attribute without its end";
        attributes[static_cast<size_t>(i)].pszText.emplace(text); // kept even when empty
    }
    return nullptr;
}

const char* ReadHeadV0(RecordCursor& in, CDigitalMapFeature& f)
{
    // Code, height and attribute count, two bytes each.
    if (!in.Has(6))
        return "record head cut off";
    f.m_nCode = in.Take<uint16_t>();
    f.m_nHeight = in.Take<int16_t>();
    const int32_t count = in.Take<int16_t>();
    if (count < 0)
        return "negative attribute count";
    // Each attribute takes at least 7 bytes (key, float, NUL). Checking this bounds the resize;
    // texts of any length are then checked one by one.
    if (!in.Has(int64_t(count) * 7))
        return "attributes cut off";
    f.m_pAttributes.resize(static_cast<size_t>(count));
    for (CDigitalMapAttribute& attribute : f.m_pAttributes) {
        if (!in.Has(7))
            return "attribute cut off";
        attribute.nKey = in.Take<int16_t>();
        attribute.fValue = in.Take<float>();
        const char* text = in.Text();
        if (!text)
            return "attribute text without its end";
        if (*text)
            attribute.pszText.emplace(text); // an empty text is none in this version
    }
    return nullptr;
}

const char* ReadHeadV1(RecordCursor& in, CDigitalMapFeature& f)
{
    // Identifier (4 bytes), code (2) and two flag bytes.
    if (!in.Has(8))
        return "record head cut off";
    f.m_nId = in.Take<int32_t>();
    f.m_nCode = in.Take<uint16_t>();
    f.m_bHitTestable = in.Take<uint8_t>();
    f.m_bCollectable = in.Take<uint8_t>();
    if (const char* failure = ReadCountedAttributes(in, f.m_pAttributes))
        return failure;
    // The label follows the attributes and may be empty.
    const char* label = in.Text();
    if (!label)
        return "label without its end";
    f.m_sLabel = label;
    return nullptr;
}

const char* ReadHeadV2(RecordCursor& in, CDigitalMapFeature& f)
{
    // Identifier, code and height.
    if (!in.Has(8))
        return "record head cut off";
    f.m_nId = in.Take<int32_t>();
    f.m_nCode = in.Take<uint16_t>();
    f.m_nHeight = in.Take<int16_t>();
    return ReadCountedAttributes(in, f.m_pAttributes);
}

} // namespace

void* CDigitalMapFeature::operator new(size_t bytes)
{
    return tarnwick::FeatureArena::Allocate(bytes);
}

void CDigitalMapFeature::operator delete(void* memory) noexcept
{
    tarnwick::FeatureArena::Free(memory);
}

// The body reader multiplies a feature count by this to reject counts the bytes cannot hold.
int32_t CDigitalMapFeature::MinimumRecordSize(int version)
{
    switch (version) {
    case 0: return 8;  // code, height, attribute count, part count
    case 1: return 13; // id, code, two flags, two counts, label NUL, part count
    case 2: return 12; // id, code, height, two counts, part count
    default: return 2; // part count
    }
}

void CDigitalMapFeature::Reset()
{
    m_nId = 0;
    m_nCode = 0;
    m_nHeight = 0;
    m_bHitTestable = m_bCollectable = 0;
    m_sLabel.clear();
    m_pAttributes.clear();
    m_pParts.clear();
    m_rcBounds = CMapRect();
    m_dSize = 88.0;
}

bool CDigitalMapFeature::Read(CByteStream& stream, int version)
{
    // The budget is the stream's remaining bytes, so no record may claim more points than there
    // are bytes.
    int64_t budget = stream.GetRemaining();
    return ReadRecord(stream, version, budget) == nullptr;
}

const char* CDigitalMapFeature::ReadRecord(CByteStream& stream, int version, int64_t& pointBudget)
{
    // Reset first, so a feature read twice starts empty.
    Reset();
    const char* failure = nullptr;
    {
        RecordCursor in(stream);
        switch (version) {
        case 0: failure = ReadHeadV0(in, *this); break;
        case 1: failure = ReadHeadV1(in, *this); break;
        case 2: failure = ReadHeadV2(in, *this); break;
        // Unknown versions have no head, only the parts.
        default: break; // no head
        }
        if (!failure && !in.Has(2))
            failure = "part count cut off";
        if (!failure) {
            // The count is signed on disk, so negatives are rejected. Each part needs at least its
            // 2-byte point count, which bounds the resize.
            const int32_t parts = in.Take<int16_t>();
            if (parts < 0)
                failure = "negative part count";
            else if (!in.Has(int64_t(parts) * 2))
                failure = "parts cut off";
            else
                m_pParts.resize(static_cast<size_t>(parts));
        }
        // Bounds come from the first part with points, widened by later ones. Empty parts add
        // nothing, and a feature without points keeps an empty CMapRect.
        bool bounded = false;
        for (size_t i = 0; !failure && i < m_pParts.size(); ++i) {
            CDigitalMapPart& part = m_pParts[i];
            failure = ReadPart(in, part, pointBudget);
            if (failure || part.GetCount() == 0)
                continue;
            // Example: one part of 10 points gives 88 + 80 + 32 = 200.
            m_dSize += 8.0 * part.GetCount();
            const CMapRect& b = part.GetBounds();
            if (!bounded) {
                m_rcBounds = b;
                bounded = true;
            } else {
                m_rcBounds.Widen(b);
            }
        }
        m_dSize += 32.0 * static_cast<double>(m_pParts.size());
    }
    // Reset runs after the cursor's block has closed, so the stream stays where reading stopped
    // while the feature is emptied.
    if (failure)
        Reset();
    return failure;
}

const CDigitalMapAttribute* CDigitalMapFeature::FindAttribute(int key) const
{
    // The first attribute of the key wins; any later duplicates are never found.
    for (const CDigitalMapAttribute& attribute : m_pAttributes)
        if (attribute.nKey == key)
            return &attribute;
    return nullptr;
}

const char* CDigitalMapFeature::GetName() const
{
    return GetText(1123);
}

const char* CDigitalMapFeature::GetText(int key) const
{
    const CDigitalMapAttribute* attribute = FindAttribute(key);
    return attribute ? attribute->GetText() : nullptr;
}

const char* CDigitalMapFeature::GetText(int key, int alternate) const
{
    const char* text = GetText(key);
    // The alternate key is also tried when the key is present but has no text.
    return text ? text : GetText(alternate);
}

bool CDigitalMapFeature::TextIs(const char* text, const char* value)
{
    return text && std::strcmp(text, value) == 0;
}

double CDigitalMapFeature::GetNumber(int key) const
{
    const CDigitalMapAttribute* attribute = FindAttribute(key);
    // A missing key reads as 0, the same as a stored 0.
    return attribute ? attribute->fValue : 0.0;
}

bool CDigitalMapFeature::InsideRings(const CGroundPoint& point) const
{
    // Part 0 is the outer ring, and any other part containing the point counts as a hole. A
    // feature without parts holds nothing.
    if (m_pParts.empty() || !m_pParts[0].Contains(point.east, point.north))
        return false;
    for (size_t i = 1; i < m_pParts.size(); ++i)
        if (m_pParts[i].Contains(point.east, point.north))
            return false; // in a hole
    return true;
}

bool CDigitalMapFeature::IsLabelCode(int code)
{
    struct Range {
        int first;
        int last;
    };
    static constexpr Range kRanges[] = {
        {4000, 4007}, {4009, 4016}, {4103, 4103}, {4107, 4107}, {4112, 4112}, {4116, 4116},
        {5001, 5003}, {5005, 5005}, {5008, 5008}, {5014, 5014}, {5020, 5020},
        {5101, 5103}, {5105, 5105}, {5108, 5108}, {5114, 5114}, {5120, 5120},
        {5201, 5203}, {5205, 5205}, {5208, 5208}, {5214, 5214}, {5220, 5220},
        {5301, 5303}, {5305, 5305}, {5308, 5308}, {5314, 5314}, {5320, 5320},
        {5401, 5403}, {5405, 5405}, {5408, 5408}, {5414, 5414},
    };
    // The ranges are inclusive, scanned in order.
    for (const Range& range : kRanges)
        if (code >= range.first && code <= range.last)
            return true;
    return false;
}
