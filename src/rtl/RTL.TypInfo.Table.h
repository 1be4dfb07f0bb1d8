#pragma once
// A class's property table read in place (RTL.TypInfo.h copies it per lookup), for walks over
// many objects' properties.

#include <vector>

#include "rtl/RTL.TypInfo.h"

// Published, public and other properties, own and inherited (inherited first): the class's own
// table, which lives until the units' finalisation.
const std::vector<PPropInfo>& GetPropTable(TClass AClass);
// The class-typed properties of GetPropTable's that are not declared of a component class, in its
// order: those that may hold objects a component owns.
const std::vector<PPropInfo>& GetObjectPropTable(TClass AClass);
