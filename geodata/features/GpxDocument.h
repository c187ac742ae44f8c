// The GPX 1.1 document the program writes around its user features, and the
// two export files: a GPX document and the program's own feature file
// (".xmlf"). Both replace an earlier file only after a complete write.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class CByteStream;
class CDatabaseObjectCollection;

namespace tarnwick {

// The XML declaration (ISO-8859-1) and the gpx start tag with the GPX 1.1,
// Garmin and schema-instance namespaces, each line ended by CR LF.
inline constexpr std::string_view kGpxDocumentStart =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
    "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\""
    " xmlns:gpxx=\"http://www.garmin.com/xmlschemas/WaypointExtension/v1\""
    " xmlns:gpxtrx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\""
    " xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " version=\"1.1\" creator=\"Tarnwick\""
    " xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1"
    " http://www.topografix.com/GPX/1/1/gpx.xsd\">\r\n";
// The end tag, without a line end.
inline constexpr std::string_view kGpxDocumentEnd = "</gpx>";

// Appends the elements of the entries first..last (last -1 or past the end:
// the last entry) in three passes: points, then navigation routes, then tracks
// and routes, each in collection order. Every feature's text goes in as
// ISO-8859-1 with character references; entries that cannot be had are
// skipped, and those loaded here are unloaded after writing. afterEntry, when
// given, sees the stream after every entry of every pass.
void WriteGpxFeatures(CByteStream& stream, CDatabaseObjectCollection& collection, bool descriptionInDesc, int first,
                      int last, const std::function<void(CByteStream&)>& afterEntry = {});
// The whole document of the entries first..last.
void WriteGpxDocument(CByteStream& stream, CDatabaseObjectCollection& collection, bool descriptionInDesc,
                      int first = 0, int last = -1);

// Creates the missing folders of a file's path; one that cannot be made
// shows in the errno of the file's creation.
void CreateFolderOfFile(const std::string& path);

// Writes the document of the whole collection into the file, in pieces of
// about 5 MiB, through a temporary file in the same folder (created with any
// missing folders) renamed over an earlier file at the end. False, with the
// errno in error, when it could not be written: an earlier file stays as it was.
bool WriteGpxDocumentFile(CDatabaseObjectCollection& collection, const std::string& path, bool descriptionInDesc,
                          int& error);
// The feature file: an XML object document "Quillon" holding the collection
// "UserFeatures" of "UserFeature" rows in the 30 columns, one row per entry
// that can be had, in order. Replaces an earlier file as above.
bool WriteFeatureFile(CDatabaseObjectCollection& collection, const std::string& path, int& error);

} // namespace tarnwick
