// ImportProgress: how far one press of Import has got with its rows, told to
// the press's wait as the share stored, and whether the user has asked the
// press to stop meanwhile. The features of a whole list are stored in
// slices, one after another as one list would be (the same ids, rows and
// records), so that the share moves and the windows are served between
// slices, not once at the end of a list of tens of thousands.
#pragma once

class CDatabaseObjectCollection;

namespace tarnwick {

class IImportStep;
class IImportWait;

class ImportProgress {
public:
    // The features per slice of a list.
    static constexpr int kSlice = 1000;

    // The press will store the rows in all; none is stored yet. Without a
    // wait the rows are counted and nothing is told.
    void Begin(IImportWait* wait, int rows);
    // The rows were stored; false once the press is to stop.
    bool Stored(int rows);
    // The user asked the press to stop: nothing more is to be stored, and
    // what was stored is to be taken back.
    bool IsCancelled() const { return m_cancelled; }
    // Stores the features through the step, as its SaveFeatures or (created)
    // its SaveCreatedFeatures would, slice by slice; false when the store
    // refused a write or the press is to stop (the slices after it are not
    // stored).
    bool SaveFeatures(IImportStep& step, CDatabaseObjectCollection& features, bool created);

private:
    void Tell(double share);

    IImportWait* m_wait = nullptr;
    int m_rows = 0;
    int m_stored = 0;
    bool m_cancelled = false;
};

} // namespace tarnwick
