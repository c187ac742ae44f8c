// The records that hold the declarations of a document type's internal
// subset while a document is parsed.
#pragma once

#include "foundation/StringX.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Content kinds of an element.
enum XmlContentKind {
    kXmlContentUndeclared = 0,
    kXmlContentAny = 1,
    kXmlContentEmpty = 2,
    kXmlContentMixed = 3,
    kXmlContentElements = 4,
};

// Attribute type codes (index into the keyword table).
enum XmlAttributeType {
    kXmlAttrUndeclared = 0,
    kXmlAttrCData = 1,
    kXmlAttrId = 2,
    kXmlAttrIdRef = 3,
    kXmlAttrIdRefs = 4,
    kXmlAttrEntity = 5,
    kXmlAttrEntities = 6,
    kXmlAttrNmToken = 7,
    kXmlAttrNmTokens = 8,
    kXmlAttrEnumeration = 9,
    kXmlAttrNotation = 10,
};

enum XmlDefaultKind {
    kXmlDefaultValue = 1,
    kXmlDefaultImplied = 2,
    kXmlDefaultRequired = 3,
    kXmlDefaultFixed = 4,
};

enum XmlEntityKind {
    kXmlEntityUndeclared = 0,
    kXmlEntityInternal = 1,
    kXmlEntityUnparsed = 2,
    kXmlEntityExternalParsed = 3,
};

struct CXmlAttributeDecl {
    int type = kXmlAttrUndeclared;
    // As read from the declaration: references expanded, white space normalised.
    CStringX declaredDefault;
    int defaultKind = kXmlDefaultValue;
    // "(" + names joined by "|" + ")" for enumerations and notations.
    CStringX enumeration;
    CStringX preparedDefault;
};

using CXmlAttributeDeclList = std::vector<std::pair<CStringX, std::unique_ptr<CXmlAttributeDecl>>>;

// A declaration list's names, folded to lower case, with their places in the
// list. Names are unique in a list once folded, so the index finds the same
// declaration a search in list order would, and a document with many
// declarations cannot make every look-up a long search.
using CXmlDeclIndex = std::unordered_map<std::string, size_t>;

namespace tarnwick {
// The name with every letter folded (FoldUtf8), as names are compared.
std::string XmlFoldedName(std::string_view name);
} // namespace tarnwick

struct CXmlElementDecl {
    CXmlAttributeDeclList attributes;
    CXmlDeclIndex attributeIndex;
    int contentKind = kXmlContentUndeclared;
    // The model as read, without white space.
    CStringX contentModel;
};

struct CXmlEntityDecl {
    int kind = kXmlEntityInternal;
    CStringX publicId;
    CStringX systemId;
    CStringX value;
    CStringX notationName;
};

struct CXmlNotationDecl {
    CStringX publicId;
    CStringX systemId;
};
