/*
 * Checks the guidelines kept for each form: their place on the desktop, hit testing, and storage
 * as XML. The store reads zoom, scroll position and reference origin from a host, which the tests
 * replace with a fake they can change between calls. SelectForm makes a form's list current, while
 * GetForForm only fetches or creates it. A guideline keeps an unzoomed offset, from which its
 * screen coordinate and its position relative to the reference origin are worked out.
 */
#include <gtest/gtest.h>

#include <memory>

#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.Guidelines.h"

namespace {

// A desktop stand-in: zoom, scroll position and reference origin as the test sets them.
struct TFakeHost : TZEPHSEGuidelinesHost {
  Integer Dpi = 96;
  TPoint Scroll;
  TPoint Origin{8, 8};
  Integer Invalidations = 0;
  Integer GuidelinesZoomDPI() override { return Dpi; }
  TPoint GuidelinesScrollPos() override { return Scroll; }
  TPoint GuidelinesReferenceOrigin() override { return Origin; }
  TSize GuidelinesClientSize() override { return TSize(300, 200); }
  void GuidelinesInvalidate(const TRect&) override { ++Invalidations; }
  // The shift differs per axis, so swapped or unconverted coordinates show up in the results.
  TPoint GuidelinesClientToScreen(const TPoint& P) override { return TPoint(P.X + 1000, P.Y + 500); }
};

struct GuidelinesTest : ::testing::Test {
  TFakeHost Host;
  // The store is given the host's address, so Host is declared first: it is built before the store
  // and destroyed after it.
  std::unique_ptr<TZEPHSEDesignDesktopGuidelines, void (*)(TZEPHSEDesignDesktopGuidelines*)> Store{
      Create<TZEPHSEDesignDesktopGuidelines>(&Host), [](TZEPHSEDesignDesktopGuidelines* s) { Free(s); }};
};

TEST_F(GuidelinesTest, ScreenCoordinatesFollowZoomScrollAndReference) {
  Store->SelectForm(u"Main");
  TZEPHSEDesignDesktopFormGuideline* v = Store->GetCurrent()->Add(40, true);
  // The offset is zoomed, then a fixed margin of 8 is added and the scroll subtracted: 40 + 8 = 48
  // here, and 80 + 8 = 88 at 192 DPI.
  EXPECT_EQ(v->ScreenCoordinate(), 48);
  EXPECT_EQ(v->GetBounds(), TRect(47, 0, 48, 200));  // x - 1, one pixel wide, full height
  EXPECT_EQ(v->GetCursor(), crHSplit);
  EXPECT_TRUE(v->HitTest(TPoint(49, 10)));
  EXPECT_FALSE(v->HitTest(TPoint(50, 10)));

  Host.Dpi = 192;
  Store->GetCurrent()->UpdateBounds();
  EXPECT_EQ(v->ScreenCoordinate(), 88);
  Host.Scroll = TPoint(30, 0);
  // The scroll is read from the host during the call, so 88 - 30 = 58 without another
  // UpdateBounds.
  EXPECT_EQ(v->ScreenCoordinate(), 58);
  // A typed zoom rounds as the rulers and the controls do: 41 px at 150 % lie at 61.5, drawn at 62.
  Host.Scroll = TPoint();
  Host.Dpi = 144;
  TZEPHSEDesignDesktopFormGuideline* odd = Store->GetCurrent()->Add(41, true);
  EXPECT_EQ(odd->ScreenCoordinate(), 62 + 8);
  Free(odd);

  // Positions are measured from the reference origin, in skin pixels.
  Host.Dpi = 96;
  Host.Scroll = TPoint();
  Host.Origin = TPoint(18, 28);
  // The reference origin changes only the reported position, not where the line is drawn: 40 + 8 -
  // 18 = 30. Setting position 5 reverses this, giving offset 5 + 18 - 8 = 15.
  EXPECT_EQ(v->GetPosition(), 30);
  EXPECT_EQ(v->ToString(), u"30 px");
  v->SetPosition(5);
  EXPECT_EQ(v->GetOffset(), 15);
  EXPECT_EQ(Store->GetCurrent()->FindAt(5, true), v);
  EXPECT_EQ(Store->GetCurrent()->FindAt(5, false), nullptr);

  TZEPHSEDesignDesktopFormGuideline* h = Store->GetCurrent()->Add(10, false);
  // The line lies at 10 + 8 = 18, although the reference origin is now 28 on this axis, and it
  // spans the client width of 300.
  EXPECT_EQ(h->GetBounds(), TRect(0, 17, 300, 18));
  EXPECT_EQ(h->GetCursor(), crVSplit);
  EXPECT_EQ(h->ScreenBounds(), TRect(1000, 517, 1300, 518));
}

TEST_F(GuidelinesTest, OnlyTheShownCurrentListHitTests) {
  Store->SelectForm(u"A");
  TZEPHSEDesignDesktopFormGuidelines* a = Store->GetCurrent();
  TZEPHSEDesignDesktopFormGuideline* first = a->Add(40, true);
  TZEPHSEDesignDesktopFormGuideline* second = a->Add(40, true);
  EXPECT_EQ(a->HitTest(TPoint(47, 5)), second);  // the last added wins
  Free(second);                                   // a freed guideline leaves its list
  EXPECT_EQ(a->GetCount(), 1);
  EXPECT_EQ(a->HitTest(TPoint(47, 5)), first);
  // A list can be hit only while it is visible, the store is visible and its form is the current
  // one. Each condition is broken alone and then restored.
  a->SetVisible(false);
  EXPECT_EQ(a->HitTest(TPoint(47, 5)), nullptr);
  a->SetVisible(true);
  Store->SetVisible(false);
  EXPECT_EQ(a->HitTest(TPoint(47, 5)), nullptr);
  Store->SetVisible(true);
  Store->SelectForm(u"B");
  EXPECT_FALSE(a->IsShown());
  EXPECT_EQ(a->HitTest(TPoint(47, 5)), nullptr);
  Store->SelectForm(u"a");  // form names ignore case
  EXPECT_EQ(Store->GetCurrent(), a);
  // The colour belongs to the whole store: it reaches guidelines that already exist as well as
  // those added later.
  Store->SetColor(0x0000FF);
  EXPECT_EQ(first->GetColor(), TColor(0x0000FF));
  EXPECT_EQ(a->Add(1, false)->GetColor(), TColor(0x0000FF));
}

TEST_F(GuidelinesTest, XmlRoundTripsAndSkipsEmptyForms) {
  Store->GetForForm(u"Main")->Add(40, true);
  Store->GetForForm(u"Main")->Add(-3, false);
  Store->GetForForm(u"Empty");
  Store->GetForForm(u"Playlist")->Add(7, false);
  Store->SelectForm(u"Main");

  TZCLXMLDocument* doc = Create<TZCLXMLDocument>();
  TZCLXMLNode* root = doc->Add(u"guidelines");
  Store->SaveToXML(root);
  // Three lists exist, but "Empty" has no guidelines and gets no node.
  ASSERT_EQ(root->GetCount(), 2);
  EXPECT_EQ(root->GetNode(0)->GetAttributes()->GetValue(u"name"), u"Main");
  EXPECT_EQ(root->GetNode(0)->GetNode(1)->GetAttributes()->GetValue(u"horizontal"), u"1");
  EXPECT_EQ(root->GetNode(0)->GetNode(1)->GetAttributes()->GetValue(u"offset"), u"-3");

  TZEPHSEDesignDesktopGuidelines* copy = Create<TZEPHSEDesignDesktopGuidelines>(&Host);
  // Selected before loading, because loading replaces the lists but keeps the selected form name.
  copy->SelectForm(u"Main");
  copy->LoadFromXML(root);
  ASSERT_NE(copy->GetCurrent(), nullptr);  // the current form's list is selected again
  EXPECT_EQ(copy->GetCurrent()->GetFormName(), u"Main");
  ASSERT_EQ(copy->GetCurrent()->GetCount(), 2);
  EXPECT_TRUE(copy->GetCurrent()->GetItem(0)->GetVertical());
  EXPECT_EQ(copy->GetCurrent()->GetItem(1)->GetOffset(), -3);
  // Find only looks and returns nullptr for an unknown form, whereas GetForForm creates the list.
  // The order of these two checks therefore matters.
  EXPECT_EQ(copy->Find(u"Empty"), nullptr);
  EXPECT_EQ(copy->GetForForm(u"Empty")->GetCount(), 0);

  // Missing or malformed attributes read as a vertical guideline at 0; an empty form is skipped;
  // elements other than "guideline" add nothing.
  root->Clear();
  TZCLXMLNode* form = root->Add(u"form");
  form->GetAttributes()->SetValue(u"name", u"X");
  form->Add(u"guideline")->GetAttributes()->SetValue(u"offset", u"abc");
  form->Add(u"other");
  root->Add(u"form")->GetAttributes()->SetValue(u"name", u"Y");
  copy->LoadFromXML(root);
  // The selected form is absent from the new XML, yet GetCurrent still gives a list, now an empty
  // one.
  EXPECT_EQ(copy->GetCurrent()->GetCount(), 0);  // "Main" is gone
  ASSERT_EQ(copy->Find(u"X")->GetCount(), 1);
  EXPECT_TRUE(copy->Find(u"X")->GetItem(0)->GetVertical());
  EXPECT_EQ(copy->Find(u"X")->GetItem(0)->GetOffset(), 0);
  EXPECT_EQ(copy->Find(u"Y"), nullptr);
  Free(copy);
  Free(doc);
}

}  // namespace
