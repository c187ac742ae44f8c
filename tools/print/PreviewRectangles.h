// CPreviewRectangles: pages of a map printout as ground rectangles with
// their orientation and the preview window showing each: the pages printed
// so far, and the pages the page navigator plans.
#pragma once

#include "geodata/geometry/MapRect.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class CPreviewRectangle {
public:
    CPreviewRectangle(const CMapRect& rect, bool landscape) : m_Rect(rect), m_bLandscape(landscape) {}

    CMapRect GetRect() const { return m_Rect; }
    void SetRect(const CMapRect& rect) { m_Rect = rect; }
    bool IsLandscape() const { return m_bLandscape; }
    void SetLandscape(bool landscape) { m_bLandscape = landscape; }
    // The preview window showing the page; null when none does.
    QWidget* GetPreviewWindow() const { return m_pPreviewWindow; }
    void SetPreviewWindow(QWidget* window) { m_pPreviewWindow = window; }

private:
    CMapRect m_Rect;
    bool m_bLandscape;
    QPointer<QWidget> m_pPreviewWindow;
};

class CPreviewRectangles {
public:
    CPreviewRectangles() = default;
    CPreviewRectangles(const CPreviewRectangles&) = delete;
    CPreviewRectangles& operator=(const CPreviewRectangles&) = delete;

    // Appends a page without a preview window; the rectangle takes the grid kind.
    void Add(const CMapRect& rect, int gridKind, bool landscape);
    // The first page holding the point, its west and north edges inside and
    // its east and south edges outside; -1 when none does.
    int HitTest(int north, int east) const;
    // Becomes a copy of the other list, preview windows included.
    void Copy(const CPreviewRectangles& other);
    void RemoveAll() { m_pages.clear(); }
    // Deletes the page at the index; nothing outside 0 .. count - 1.
    void RemoveAt(int index);
    // Only the page at the index keeps a preview window: this one.
    void SetPreviewWindow(int index, QWidget* window);

    int GetCount() const { return static_cast<int>(m_pages.size()); }
    // Null outside 0 .. count - 1.
    CPreviewRectangle* GetAt(int index) const;

private:
    std::vector<std::unique_ptr<CPreviewRectangle>> m_pages;
};
