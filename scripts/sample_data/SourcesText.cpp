/*
 * Builds the two texts about the data's sources. AttributionText is a short fixed list of sources
 * and licences. SourcesText embeds that list, the kCopyright caption, the frame's origin and the
 * two package versions into a longer fixed account. Only those parts follow the code; every other
 * figure and path in the account is literal text. Neither function writes anything: MakeSampleData
 * stores the results as ATTRIBUTION.txt and SOURCES.txt.
 */
#include "SourcesText.h"

#include "SampleFrame.h"
#include "SampleTables.h"

#include <sstream>

namespace tarnwick::sample {

// Editing this text changes both ATTRIBUTION.txt and the Attribution section of SOURCES.txt, since
// SourcesText streams it in unchanged.
std::string AttributionText()
{
    // A single literal ending in a newline, so the blank line the account adds after it follows on
    // directly.
    return "Sample map data of New Zealand, made from Debian packages:\n"
           "- Coast outline: nzHires of R's mapdata (Richard A. Becker, Allan R. Wilks, Ray Brownrigg), GPL-2.\n"
           "- Towns: GeoNames (www.geonames.org), CC BY 3.0.\n"
           "- Relief: SRTM30 (NASA JPL), public domain.\n"
           "- Large lakes: Natural Earth (www.naturalearthdata.com), public domain.\n"
           "- Islands of the search dialogs' map: Micro World Data Bank II, public domain.\n"
           "Sources and licences in full: SOURCES.txt in the data folder.\n";
}

// The two version strings are inserted as given. The marble version appears once for each of the
// four files taken from that package.
std::string SourcesText(const SourceVersions& versions)
{
    std::ostringstream text;
    // The sections are assembled in one stream expression in a fixed order: heading, attribution,
    // caption, sources, derived files, licence. The paths, series count, segment size,
    // resolutions, sheet size and town threshold are literal text. Changing kCityFile,
    // kReliefTiles, kRasterSeries, kSegmentPixels or the sheet constants therefore leaves them as
    // they are. kNorthOrigin and kEastOrigin go through the stream as plain integers, without
    // thousands separators.
    text << "Tarnwick sample map data of New Zealand\n"
            "========================================\n\n"
            "Made at set-up by scripts/make_sample_data.sh (the tool in scripts/sample_data/) from\n"
            "Debian packages, in Tarnwick's own file formats. Remake it with\n"
            "    scripts/make_sample_data.sh OUTPUT_FOLDER\n\n"
            "Attribution\n"
            "-----------\n\n"
         << AttributionText()
         << "\nThe maps' own caption, short enough for a printout, reads \""
         << kCopyright
         << "\".\n\n"
            "Sources\n"
            "-------\n\n"
            "1. Coast outline: r-cran-mapdata "
         << versions.mapdata
         << " (Debian), files\n"
            "   usr/lib/R/site-library/mapdata/mapdata/nzHires.L, nzHires.G and nzHires.N, taken from\n"
            "   the package's .deb with apt-get download and dpkg-deb -x (the package is not installed).\n"
            "   Original S code by Richard A. Becker and Allan R. Wilks; R version by Ray Brownrigg.\n"
            "   Licence: GPL-2 (see /usr/share/common-licenses/GPL-2).\n\n"
            "2. Towns: marble-qt-data "
         << versions.marble
         << " (Debian), file\n"
            "   /usr/share/marble/data/placemarks/cityplacemarks.cache (the places with country code NZ).\n"
            "   The place data is from GeoNames (https://www.geonames.org/), licensed under the\n"
            "   Creative Commons Attribution 3.0 licence (CC BY 3.0). Attribution: GeoNames.org.\n\n"
            "3. Relief: marble-qt-data "
         << versions.marble
         << ", files\n"
            "   /usr/share/marble/data/maps/earth/srtm/3/000005/000005_000015.jpg,\n"
            "   /usr/share/marble/data/maps/earth/srtm/3/000006/000006_000015.jpg and, for the Chathams,\n"
            "   /usr/share/marble/data/maps/earth/srtm/3/000005/000005_000000.jpg: greyscale tiles of\n"
            "   22.5 degrees from the Shuttle Radar Topography Mission's SRTM30 data (NASA JPL),\n"
            "   public domain. Heights are read as 0.2 (g - 100)^2 metres above grey 100 (rough).\n\n"
            "4. Islands: marble-qt-data "
         << versions.marble
         << ", file\n"
            "   /usr/share/marble/data/mwdbii/PISLAND.PNT: the island outlines of the Micro World Data\n"
            "   Bank II (from the CIA World Data Bank II), public domain at source; Debian's copyright\n"
            "   file lists Marble's .PNT files under the LGPL-2.1+. Its three outlines of the North,\n"
            "   South and Stewart Islands are used.\n\n"
            "5. Lakes: marble-qt-data "
         << versions.marble
         << ", file\n"
            "   /usr/share/marble/data/naturalearth/ne_50m_lakes.pn2: the lakes of Natural Earth at\n"
            "   1:50 million (https://www.naturalearthdata.com/), public domain at source; Debian's\n"
            "   copyright file lists the files of marble-qt-data it names nowhere else under the LGPL-2.1+.\n"
            "   The outer rings of the lakes in New Zealand are used (Taupo, Tekapo, Pukaki, Ohau).\n\n"
            "What was derived\n"
            "----------------\n\n"
            "- Series.dat: four series (NZTM, origin N "
         << kNorthOrigin << " E " << kEastOrigin
         << ", 400-pixel segments):\n"
            "  raster series of 250, 1,000 and 100 m a pixel, and a packed vector series of 125 m a pixel.\n"
            "- Sample/250m, Sample/1000m, Sample/100m: JPEG segments drawn from the outline (land, sea,\n"
            "  coast) and the lakes, the land shaded by the relief (lit from the north-west, 45 degrees\n"
            "  up), with the towns on the 250 m series (40,000 people or more) and the 100 m series,\n"
            "  and elevation grids of about 3 km from the relief on those two.\n"
            "- Sample/NZVector.sqlite: the packed vector series: land and lake areas and coast lines\n"
            "  clipped from the outline and the lakes, town dots and labels of towns, islands and lakes.\n"
            "- Sheets.dat: an invented sheet grid (48 x 72 km) over the land, named after the towns.\n"
            "- Places.dat: the towns, and the named islands and lakes of the outline.\n"
            "- Legends/NZSample: the legend series of the raster series, a key of their colours and\n"
            "  symbols; Legends/NZSampleVector.BMP: the legend picture of the vector series. Both are\n"
            "  drawn by the tool itself from no source.\n"
            "- Locator.png: the small map of New Zealand beside the search dialogs' lists, the three\n"
            "  island outlines drawn in NZMG (east 1,980,000 to 3,020,000, north 5,300,000 to 6,800,000).\n"
            "- 3ZADOduvarorIrar.dat: altitudes every 0.02 degrees from the relief over the outline's land\n"
            "  (47.5 S to 34 S; the Chathams are left out).\n\n"
            "Licence of the result\n"
            "---------------------\n\n"
            "Everything drawn or clipped from the outline (the series, Sheets.dat, Places.dat and\n"
            "3ZADOduvarorIrar.dat) is a work derived from nzHires and falls under the GPL-2. It is made\n"
            "on each machine and must not be committed to Tarnwick's repository. The town data also\n"
            "carries GeoNames' CC BY 3.0 attribution above. Locator.png is drawn from Marble's PISLAND.PNT\n"
            "(LGPL-2.1+ as Debian lists it) and is made on each machine too, never committed.\n"
            "ATTRIBUTION.txt, the attribution above, is what the program's About box shows.\n";
    // Returns the whole account as one string. Nothing reaches the disk here.
    return text.str();
}

} // namespace tarnwick::sample
