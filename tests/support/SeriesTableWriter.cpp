#include "support/SeriesTableWriter.h"

#include "support/TableFileWriter.h"

namespace {

constexpr int kText = 1;
constexpr int kInt32 = 3;
constexpr int kBool = 5;
constexpr int kDouble = 6;

} // namespace

std::string SeriesTableBytes(const std::vector<SeriesRow>& rows)
{
    TableFileWriter writer({{kText, "sSeriesName"},    {kText, "sSeriesID"},        {kText, "sLegend"},
                            {kText, "sProjection"},    {kText, "sCopyright"},       {kText, "sSeriesPath"},
                            {kText, "sSeriesDisplayName"}, {kText, "sDatum1"},      {kText, "sDatum2"},
                            {kText, "sProjection2"},   {kText, "sClass"},           {kText, "sOverlayPath"},
                            {kDouble, "fScale"},       {kDouble, "fScaleFactor"},   {kDouble, "fResolution"},
                            {kDouble, "fPixelsPerSegment"}, {kDouble, "fNorthOrigin"}, {kDouble, "fEastOrigin"},
                            {kInt32, "iDigitalFormat"}, {kInt32, "iMinScale"},      {kInt32, "iMaxScale"},
                            {kInt32, "iGridSpacing"},  {kBool, "bHidden"},          {kBool, "bDigital"},
                            {kBool, "bSeriesHasGrid"}, {kBool, "b3D"}});
    for (const SeriesRow& row : rows) {
        writer.Text(row.sSeriesName).Text(row.sSeriesID).Text(row.sLegend).Text(row.sProjection);
        writer.Text(row.sCopyright).Text(row.sSeriesPath).Text(row.sSeriesDisplayName).Text(row.sDatum1);
        writer.Text(row.sDatum2).Text(row.sProjection2).Text(row.sClass).Text(row.sOverlayPath);
        writer.Double(row.fScale).Double(row.fScaleFactor).Double(row.fResolution).Double(row.fPixelsPerSegment);
        writer.Double(row.fNorthOrigin).Double(row.fEastOrigin);
        writer.Int(row.iDigitalFormat).Int(row.iMinScale).Int(row.iMaxScale).Int(row.iGridSpacing);
        writer.Bool(row.bHidden).Bool(row.bDigital).Bool(row.bSeriesHasGrid).Bool(row.b3D);
    }
    return writer.Bytes();
}
