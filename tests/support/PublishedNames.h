#pragma once
// Checks the properties that classes publish: the names that stored forms, skins, scripts and the
// inspector find, each of its kind, read-only or not.

#include <gtest/gtest.h>

#include <initializer_list>

#include "rtl/RTL.TypInfo.h"

struct TPublishedName {
  TClass Class;
  const Char* Name;
  TTypeKind Kind;
  bool ReadOnly = false;
};

inline void ExpectPublished(std::initializer_list<TPublishedName> Names) {
  for (const TPublishedName& n : Names) {
    SCOPED_TRACE(StringToUTF8(n.Class->ClassName() + u"." + n.Name));
    PPropInfo prop = GetPropInfo(n.Class, n.Name);
    if (!prop) {
      ADD_FAILURE() << "not published";
      continue;
    }
    EXPECT_EQ(prop->Visibility, mvPublished);
    EXPECT_EQ(prop->PropType->Kind, n.Kind);
    EXPECT_EQ(prop->IsReadOnly(), n.ReadOnly);
  }
}
