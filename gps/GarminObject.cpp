/*
 * Defines the out-of-line destructor and a base ContainsName that never finds a name.
 */
#include "gps/GarminObject.h"

CGarminObject::~CGarminObject() = default;

bool CGarminObject::ContainsName(const char*) const
{
    return false;
}
