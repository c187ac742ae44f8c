// CQuillonView: the map window, the main window's central widget and the
// first target of its commands. It owns the program options and, once a map
// is shown, nearly all run-time state; its first update reads the options,
// chooses the folders and opens the user-feature database.
#pragma once

#include "foundation/CommandTarget.h"
#include "foundation/QuillonOptions.h"
#include "foundation/StringX.h"

#include <QPointer>
#include <QWidget>

#include <string>

class CDatabaseObjectCollection;
class CQuillonDoc;

class CQuillonView : public QWidget, public tarnwick::CommandTarget {
    Q_OBJECT
public:
    explicit CQuillonView(CQuillonDoc* document, QWidget* parent = nullptr);
    ~CQuillonView() override;

    CQuillonDoc* GetDocument() const { return m_pDocument; }

    // The first update; also run again after "New".
    void OnInitialUpdate();

    // The record "Options" of the application-state store.
    void LoadOptions();
    void SaveOptions();
    CQuillonOptions& GetOptions() { return m_Options; }

    // A map is shown (and, in 3D mode, the 3D view is not busy).
    bool IsMapReady() const;
    // Ready, no GPS transfer runs and the user-feature management window is not open.
    bool IsFree() const;
    bool IsInitialising() const { return m_bInitialising; }
    int GetZoomIndex() const { return m_nZoomIndex; }

    // Message 0x709: loads the collection on the UI thread for a worker; 0.
    int OnLoadCollection(CDatabaseObjectCollection* collection);
    // A position another program asks to see (latitude and longitude in
    // degrees); false when it is ignored: no map is ready, or an editing,
    // measuring, joining, route-building or capture mode is active.
    bool OnShowPosition(float latitude, float longitude);
    // Asked before the main window closes: closes the print previews and the
    // page navigator and stops a 3D flight; true when the close must wait.
    bool OnQueryClose();

protected:
    void paintEvent(QPaintEvent* event) override;

    static constexpr const char* kDatabaseFileName = "UserFeatures.mdb";

private:
    // Why the user-feature database could not be opened, each said once until it opens.
    enum class DatabaseProblem { None, InUse, CannotOpen, CannotSetAside };

    // The steps in order; false where one ends the first update early.
    bool RunFirstUpdate();
    CStringX ChooseDatabaseFolder();
    void ChooseMapFolders();
    // Opens the folder's database through the document; an unusable file is
    // set aside and a new database made. False when none is open afterwards.
    bool OpenUserFeatureDatabase(const CStringX& folder);
    void ReportDatabaseProblem(DatabaseProblem problem, const std::string& text);
    void OnCompactDatabase();

    CQuillonDoc* m_pDocument;
    bool m_bInitialising = false;
    bool m_b3DAllowed = false;
    bool m_b3DMode = false;
    bool m_bMapLoaded = false;
    bool m_bGpsBusy = false;
    int m_nZoomIndex = 3;
    CQuillonOptions m_Options;
    QPointer<QWidget> m_hManageFeaturesWnd;
    DatabaseProblem m_lastDatabaseProblem = DatabaseProblem::None;
};
