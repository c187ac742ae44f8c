#include "support/PlacementRecord.h"

#include "foundation/ParameterStreamer.h"

#include <cstdint>

CByteStream PlacementRecord(const QRect& rect, int command)
{
    CByteStream stream;
    {
        // The block is complete once the streamer is gone.
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        block.PutUInt("CMD", static_cast<uint32_t>(command));
        block.PutUInt("L", static_cast<uint32_t>(rect.left()));
        block.PutUInt("T", static_cast<uint32_t>(rect.top()));
        block.PutUInt("R", static_cast<uint32_t>(rect.left() + rect.width()));
        block.PutUInt("B", static_cast<uint32_t>(rect.top() + rect.height()));
    }
    return stream;
}

QRect RectOfRecord(CByteStream& record)
{
    record.SetPosition(0);
    CParameterStreamer block(record, CParameterStreamer::modeRead);
    const QPoint topLeft(int32_t(block.GetUInt("L")), int32_t(block.GetUInt("T")));
    return QRect(topLeft, QPoint(int32_t(block.GetUInt("R")) - 1, int32_t(block.GetUInt("B")) - 1));
}
