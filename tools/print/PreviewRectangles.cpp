/*
 * Keeps an owned list of page rectangles, each behind a unique_ptr, so a pointer from GetAt stays
 * valid while the vector grows, until that page is removed, the list is cleared, or Copy replaces
 * it.
 */
#include "tools/print/PreviewRectangles.h"

void CPreviewRectangles::Add(const CMapRect& rect, int gridKind, bool landscape)
{
    CMapRect page = rect;
    page.gridKind = gridKind;
    m_pages.push_back(std::make_unique<CPreviewRectangle>(page, landscape));
}

int CPreviewRectangles::HitTest(int north, int east) const
{
    for (size_t i = 0; i < m_pages.size(); ++i) {
        const CMapRect rect = m_pages[i]->GetRect();
        // Northings grow upward, so top and left are inclusive and bottom and right exclusive. A
        // point on an edge shared by two adjacent pages falls in only one of them, and where pages
        // overlap the earliest one wins.
        if (rect.left <= east && east < rect.right && rect.bottom < north && north <= rect.top)
            return static_cast<int>(i);
    }
    return -1;
}

void CPreviewRectangles::Copy(const CPreviewRectangles& other)
{
    // Without this guard, copying onto itself would clear the source pages before reading them.
    if (&other == this)
        return;
    m_pages.clear();
    for (const auto& page : other.m_pages)
        m_pages.push_back(std::make_unique<CPreviewRectangle>(*page));
}

void CPreviewRectangles::SetPreviewWindow(int index, QWidget* window)
{
    // Every window is cleared first, so at most one page keeps one; an index out of range leaves
    // none.
    for (const auto& page : m_pages)
        page->SetPreviewWindow(nullptr);
    if (CPreviewRectangle* page = GetAt(index))
        page->SetPreviewWindow(window);
}

CPreviewRectangle* CPreviewRectangles::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_pages[static_cast<size_t>(index)].get() : nullptr;
}

void CPreviewRectangles::RemoveAt(int index)
{
    if (index >= 0 && index < GetCount())
        m_pages.erase(m_pages.begin() + index);
}
