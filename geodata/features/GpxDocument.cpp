// The export documents: GPX in three passes written out in pieces, and the
// feature file as an XML object document.
#include "geodata/features/GpxDocument.h"

#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/Latin1Text.h"
#include "foundation/Utilities.h"
#include "foundation/XmlObjectCollection.h"
#include "foundation/XmlObjectDocument.h"
#include "geodata/features/UserFeature.h"
#include "platform/ReplacingFile.h"

#include <cerrno>
#include <new>

namespace tarnwick {

namespace {

// The stream is written out once it holds more than this.
constexpr int32_t kFlushBytes = 5 * 1024 * 1024;

enum class Pass { Points, NavigationRoutes, Paths };

// Every type falls into exactly one pass. A type that is neither a track, a route nor a navigation
// route goes into the points pass.
bool InPass(int type, Pass pass)
{
    switch (pass) {
    case Pass::Points:
        return type != uftTrack && type != uftRoute && type != uftNavigationRoute;
    case Pass::NavigationRoutes:
        return type == uftNavigationRoute;
    case Pass::Paths:
        return type == uftTrack || type == uftRoute;
    }
    // Reached only for a Pass value outside the three enumerators.
    return false;
}

// The entry's feature, and whether it was loaded for this write (so that it
// is let go afterwards). Entries without an id live only in the collection.
CUserFeature* Resolve(CDatabaseObjectCollection& collection, int index, bool& loadedHere)
{
    const ObjectEntry& entry = collection.GetEntry(index);
    loadedHere = entry.object == nullptr && entry.id != 0;
    // The result is null for an entry that cannot be had or is not a CUserFeature. loadedHere is
    // still set from the entry, so the caller unloads it even then.
    return dynamic_cast<CUserFeature*>(collection.GetAt(index));
}

} // namespace

void WriteGpxFeatures(CByteStream& stream, CDatabaseObjectCollection& collection, bool descriptionInDesc, int first,
                      int last, const std::function<void(CByteStream&)>& afterEntry)
{
    // When ClampRange rejects the range, nothing is written and afterEntry is never called.
    if (!collection.ClampRange(first, last))
        return;
    // One scratch stream serves every feature and is cleared before each one, so the output stream
    // only ever receives converted text.
    CByteStream feature;
    for (Pass pass : {Pass::Points, Pass::NavigationRoutes, Pass::Paths}) {
        for (int i = first; i <= last; ++i) {
            bool loadedHere = false;
            CUserFeature* object = Resolve(collection, i, loadedHere);
            if (object && InPass(object->GetType(), pass)) {
                feature.Clear();
                object->WriteGpx(feature, descriptionInDesc);
                // The scratch bytes are read as UTF-8 and turned into ISO-8859-1 with character
                // references, to match the encoding named in kGpxDocumentStart.
                stream.WriteText(Utf8ToLatin1Xml(std::string_view(reinterpret_cast<const char*>(feature.GetData()),
                                                                  static_cast<size_t>(feature.GetSize()))));
            }
            // Unloading happens inside each pass, so an entry may be loaded and unloaded up to
            // three times. At most one loaded object is held at a time.
            if (loadedHere)
                collection.UnloadAt(i);
            // Called once per entry per pass, even for entries skipped in this pass.
            if (afterEntry)
                afterEntry(stream);
        }
    }
}

void CreateFolderOfFile(const std::string& path)
{
    CStringX folder;
    CStringX name;
    SplitFilePath(CStringX(path), folder, name);
    if (!folder.IsEmpty() && folder != CStringX(path))
        CreateFolderPath(folder);
}

void WriteGpxDocument(CByteStream& stream, CDatabaseObjectCollection& collection, bool descriptionInDesc, int first,
                      int last)
{
    stream.WriteText(kGpxDocumentStart);
    WriteGpxFeatures(stream, collection, descriptionInDesc, first, last);
    stream.WriteText(kGpxDocumentEnd);
}

namespace {

} // namespace

bool WriteGpxDocumentFile(CDatabaseObjectCollection& collection, const std::string& path, bool descriptionInDesc,
                          int& error)
{
    error = 0;
    CreateFolderOfFile(path);
    ReplacingFile file(path);
    const auto flush = [&file](CByteStream& stream) {
        file.Write(stream.GetData(), static_cast<size_t>(stream.GetSize()));
        stream.Clear();
    };
    try {
        CByteStream stream;
        stream.WriteText(kGpxDocumentStart);
        WriteGpxFeatures(stream, collection, descriptionInDesc, 0, -1, [&](CByteStream& written) {
            // The size is checked only between entries, so a piece can run past 5 MiB by up to one
            // feature. Once the file has failed, nothing is flushed, and the stream keeps growing
            // in memory until the end.
            if (written.GetSize() > kFlushBytes && !file.Failed())
                flush(written);
        });
        stream.WriteText(kGpxDocumentEnd);
        // Writes the remainder, including the end tag.
        flush(stream);
    } catch (const std::bad_alloc&) {
        // Memory ran out while the stream grew or a feature was converted. Commit is never reached
        // on this path.
        error = ENOMEM;
        return false;
    }
    if (file.Commit())
        return true;
    error = file.GetError();
    return false;
}

bool WriteFeatureFile(CDatabaseObjectCollection& collection, const std::string& path, int& error)
{
    error = 0;
    CreateFolderOfFile(path);
    CXmlObjectDocument document;
    document.SetRootName("Quillon");
    auto* rows = new CXmlObjectCollection;
    rows->SetTagName("UserFeatures");
    rows->SetRowName("UserFeature");
    // The columns are set before any row is added.
    CUserFeature::AddXmlColumns(*rows);
    document.AddCollection(rows);
    for (int i = 0; i < collection.GetCount(); ++i) {
        bool loadedHere = false;
        if (CUserFeature* feature = Resolve(collection, i, loadedHere))
            feature->WriteXml(*rows->AddRow());
        if (loadedHere)
            collection.UnloadAt(i);
    }
    // errno is cleared first, so a failed save that sets no errno is reported as EIO.
    errno = 0;
    if (document.SaveToFile(path))
        return true;
    error = errno != 0 ? errno : EIO;
    return false;
}

} // namespace tarnwick
