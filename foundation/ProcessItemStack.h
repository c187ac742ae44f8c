// CProcessItemStack: the element stack of the XML readers: one entry per open
// element, an object (or none) and the reader's own kind for it.
#pragma once

#include <vector>

struct CProcessItem {
    void* object = nullptr;
    int kind = 0;
};

class CProcessItemStack : public std::vector<CProcessItem> {
public:
    void Push(void* object, int kind) { push_back(CProcessItem{object, kind}); }
    // Removes and returns the top entry; an empty entry when the stack is empty.
    CProcessItem Pop()
    {
        if (empty())
            return CProcessItem{};
        CProcessItem top = back();
        pop_back();
        return top;
    }
    // The top entry's object; NULL when the stack is empty.
    void* TopObject() const { return empty() ? nullptr : back().object; }
    // The top entry's kind; 0 when the stack is empty.
    int TopKind() const { return empty() ? 0 : back().kind; }
};
