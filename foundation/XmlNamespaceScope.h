// The namespace declarations in force at an element of a document read
// through CXmlParser (which does not resolve namespaces), so that a reader can
// tell an element by its namespace and local name whatever prefix it carries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick {

class XmlNamespaceScope {
public:
    // A name split at its prefix, with the namespace that prefix (or, without
    // one, the default namespace) is bound to; empty when none is.
    struct Name {
        std::string_view prefix;
        std::string_view local;
        std::string_view uri;
    };

    // Call at each start tag before its attributes, and at each end tag.
    void OpenElement() { m_openCounts.push_back(m_bindings.size()); }
    void CloseElement();
    // An "xmlns" or "xmlns:p" attribute binds its prefix for the element just
    // opened and its content; true when the attribute was one of those.
    bool Declare(std::string_view attribute, std::string_view value);
    // The name of an element in the scope of the declarations made so far;
    // the views live as long as the name and the scope's bindings.
    Name Resolve(std::string_view qualified) const;
    void Clear();

private:
    std::vector<std::pair<std::string, std::string>> m_bindings; // prefix ("" for the default), namespace
    std::vector<size_t> m_openCounts;                            // bindings in force when each element opened
};

} // namespace tarnwick
