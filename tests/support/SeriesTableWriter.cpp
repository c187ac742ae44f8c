/*
 * Builds the bytes of a "Series.dat" table with TableFileWriter. It declares 26 columns by kind
 * and name (12 text, 6 double, 4 int32, 4 bool), then writes each row's values in that same order.
 */
#include "support/SeriesTableWriter.h"

#include "support/TableFileWriter.h"

std::string SeriesTableBytes(const std::vector<SeriesRow>& rows)
{
    // The order of this list is the file's column order. The loop below writes each row's values
    // in the same order and kinds, so a new column needs its value added at the matching place
    // there.
    TableFileWriter writer({{TableFileWriter::kText, "sSeriesName"},    {TableFileWriter::kText, "sSeriesID"},        {TableFileWriter::kText, "sLegend"},
                            {TableFileWriter::kText, "sProjection"},    {TableFileWriter::kText, "sCopyright"},       {TableFileWriter::kText, "sSeriesPath"},
                            {TableFileWriter::kText, "sSeriesDisplayName"}, {TableFileWriter::kText, "sDatum1"},      {TableFileWriter::kText, "sDatum2"},
                            {TableFileWriter::kText, "sProjection2"},   {TableFileWriter::kText, "sClass"},           {TableFileWriter::kText, "sOverlayPath"},
                            {TableFileWriter::kDouble, "fScale"},       {TableFileWriter::kDouble, "fScaleFactor"},   {TableFileWriter::kDouble, "fResolution"},
                            {TableFileWriter::kDouble, "fPixelsPerSegment"}, {TableFileWriter::kDouble, "fNorthOrigin"}, {TableFileWriter::kDouble, "fEastOrigin"},
                            {TableFileWriter::kInt32, "iDigitalFormat"}, {TableFileWriter::kInt32, "iMinScale"},      {TableFileWriter::kInt32, "iMaxScale"},
                            {TableFileWriter::kInt32, "iGridSpacing"},  {TableFileWriter::kBool, "bHidden"},          {TableFileWriter::kBool, "bDigital"},
                            {TableFileWriter::kBool, "bSeriesHasGrid"}, {TableFileWriter::kBool, "b3D"}});
    // Rows are written in vector order, one table row per SeriesRow.
    for (const SeriesRow& row : rows) {
        writer.Text(row.sSeriesName).Text(row.sSeriesID).Text(row.sLegend).Text(row.sProjection);
        writer.Text(row.sCopyright).Text(row.sSeriesPath).Text(row.sSeriesDisplayName).Text(row.sDatum1);
        writer.Text(row.sDatum2).Text(row.sProjection2).Text(row.sClass).Text(row.sOverlayPath);
        // Each value is written as its declared kind. For example, the default fScale of 50000
        // goes into the fScale column as a double, not as an integer.
        writer.Double(row.fScale).Double(row.fScaleFactor).Double(row.fResolution).Double(row.fPixelsPerSegment);
        writer.Double(row.fNorthOrigin).Double(row.fEastOrigin);
        writer.Int(row.iDigitalFormat).Int(row.iMinScale).Int(row.iMaxScale).Int(row.iGridSpacing);
        // The bool columns come last, matching their place at the end of the column list.
        writer.Bool(row.bHidden).Bool(row.bDigital).Bool(row.bSeriesHasGrid).Bool(row.b3D);
    }
    // The returned bytes are the whole table file, ready to be written as it stands.
    return writer.Bytes();
}
