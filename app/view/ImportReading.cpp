/*
 * Builds the candidate collection of an import and fills it from a reader's XML document,
 * optionally dropping features equal to ones already collected. FeatureFingerprints indexes
 * candidates by a hash of their serialised record, name and description; AppendDocumentFeatures
 * queries it before each append and feeds it each stored feature afterwards. ReadImportFile wraps
 * a reader's work so that any exception it throws ends in one failure report. ImportFileText and
 * the reports give readers the mapped bytes and the user-facing messages.
 */
#include "app/view/ImportReading.h"

#include "editing/ImportLeftOut.h"
#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/FileMapper.h"
#include "foundation/UserException.h"
#include "foundation/XmlObjectCollection.h"
#include "foundation/XmlObjectDocument.h"
#include "geodata/features/UserFeature.h"
#include "platform/MessageBox.h"
#include "render/BackBufferWindow.h"

#include <new>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace tarnwick {
namespace {

// The hashes of the records a collection holds, so that a reading with the
// dedup flag finds an equal feature without comparing against every entry.
class FeatureFingerprints {
public:
    // Entries that are not user features are skipped and never match.
    explicit FeatureFingerprints(CDatabaseObjectCollection& collection) : m_collection(collection)
    {
        for (int position = 0; position < collection.GetCount(); ++position)
            if (auto* feature = dynamic_cast<CUserFeature*>(collection.GetEntry(position).object))
                m_positions.emplace(HashOf(*feature), position);
    }

    bool Contains(const CUserFeature& feature) const
    {
        // Equal hashes do not prove equality, so each feature in the bucket is compared with
        // IsSame.
        auto [first, last] = m_positions.equal_range(HashOf(feature));
        for (auto at = first; at != last; ++at) {
            auto* other = dynamic_cast<CUserFeature*>(m_collection.GetEntry(at->second).object);
            if (other && other->IsSame(feature))
                return true;
        }
        return false;
    }

    // The position must be the feature's index in the collection, as Contains reads the entry back
    // from there.
    void Add(const CUserFeature& feature, int position) { m_positions.emplace(HashOf(feature), position); }

private:
    static size_t HashOf(const CUserFeature& feature)
    {
        // The feature's serialised record is the bulk of the hash; the multipliers on the name and
        // description hashes keep them from cancelling against each other under XOR.
        CByteStream record;
        feature.Write(record);
        const std::string_view bytes(reinterpret_cast<const char*>(record.GetData()),
                                     static_cast<size_t>(record.GetSize()));
        const std::hash<std::string_view> hash;
        return hash(bytes) ^ (hash(feature.GetName()) * 31) ^ (hash(feature.GetDescription()) * 131);
    }

    CDatabaseObjectCollection& m_collection;
    std::unordered_multimap<size_t, int> m_positions;
};

} // namespace

std::unique_ptr<CDatabaseObjectCollection> NewImportCandidates()
{
    return std::make_unique<CDatabaseObjectCollection>(&CUserFeature::ClassInfo, nullptr);
}

void ReportFailedImport(const CStringX& path, const std::string& reason)
{
    std::string text = "Import failed for file " + path + " due to file corruption or incorrect format";
    // An empty reason adds no second line.
    if (!reason.empty())
        text += "\n" + reason;
    ShowMessageBox(text, "");
}

void ReportNothingToMap(const CStringX& path, const ImportLeftOut& leftOut)
{
    std::string text = "Nothing to import from file " + path + ": " +
                       (leftOut.HoldsUnreadKinds() ? "what it holds is not read" : "it holds no feature with a position");
    if (!leftOut.IsEmpty())
        text += "\n" + leftOut.Text();
    ShowMessageBox(text, "");
}

std::string_view ImportFileText(const CFileMapper& file)
{
    // Missing, empty, locked by a writer or no regular file: the mapper holds nothing.
    if (!file.IsOpen())
        throw std::invalid_argument(CFileMapper::IsEmptyFile(file.GetPath()) ? kEmptyFileReason
                                                                             : "The file cannot be read.");
    // The view points into the mapped memory and is valid only while the mapper lives.
    return std::string_view(reinterpret_cast<const char*>(file.GetCurrentPointer()),
                            static_cast<size_t>(file.GetSize()));
}

bool ReadImportFile(const CStringX& path, const std::function<void()>& read)
{
    try {
        read();
        return true;
    } catch (const CUserException&) {
        ReportFailedImport(path, ""); // the parser has shown its own message
    } catch (const std::bad_alloc&) {
        ReportFailedImport(path, "");
    } catch (const std::exception& error) {
        // Whatever else a damaged file makes a reader throw ends the reading the same way.
        ReportFailedImport(path, error.what());
    }
    return false;
}

void AppendDocumentFeatures(const CXmlObjectDocument& document, CUserFeature::BlankPointRow blank,
                            CDatabaseObjectCollection& candidates, bool dedup,
                            const std::function<void(CUserFeature&)>& finish)
{
    std::unique_ptr<FeatureFingerprints> known;
    // The fingerprints are built once from the candidates already present and then kept up to date
    // here.
    if (dedup)
        known = std::make_unique<FeatureFingerprints>(candidates);
    for (int c = 0; c < document.GetCollections().GetSize(); ++c) {
        const CXmlObjectCollection& collection = *document.GetCollections().GetAt(c);
        for (int r = 0; r < collection.GetCount(); ++r) {
            auto feature = std::make_unique<CUserFeature>();
            feature->ReadXml(*collection.GetAt(r), blank);
            // The caller's finishing runs before the check, so duplicates are judged on finished
            // features.
            finish(*feature);
            if (known && known->Contains(*feature))
                continue;
            // The collection takes ownership of the released feature.
            const int position = candidates.Add(feature.release());
            if (known)
                known->Add(*static_cast<CUserFeature*>(candidates.GetEntry(position).object), position);
        }
    }
}

ImportWaitCursor::ImportWaitCursor(BackBufferWindow& window) : m_window(window)
{
    // Paired with EndWaitCursor in the destructor, so the cursor is restored however the reading
    // ends.
    m_window.BeginWaitCursor();
}

ImportWaitCursor::~ImportWaitCursor()
{
    m_window.EndWaitCursor();
}

} // namespace tarnwick
