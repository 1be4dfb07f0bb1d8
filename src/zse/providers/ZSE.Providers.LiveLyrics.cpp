/*
 * Turns a playback position into the index of the current lyrics part and builds the texts read
 * from it. SetCurrentIndex announces both service names, and only on a change of index; the text
 * itself is built anew from the provider's lyrics at each read.
 */
#include "zse/providers/ZSE.Providers.LiveLyrics.h"

#include <cmath>

#include "rtl/RTL.Strings.h"

namespace {
constexpr Char Marker = u'\u200B';
}

void TZSEProviderPlayingFileInfoCustomPersistent::Changed(const String& Name) { FOwner->GetBinding()->Changed(Name); }

void TZSEProviderPlayingFileInfoLyricsController::SetCurrentIndex(Integer Index) {
  // Without parts count - 1 is -1, so any index ends as -1, which means no current line.
  const Integer count = GetLyrics()->Count();
  if (Index < 0) Index = -1;
  if (Index >= count - 1) Index = count - 1;
  if (Index == FCurrentIndex) return;
  FCurrentIndex = Index;
  Changed(u"LiveLyrics");
  Changed(u"LiveLyricsCurrentLine");
}

void TZSEProviderPlayingFileInfoLyricsController::UpdatePosition(Single Seconds) {
  // Seconds become rounded milliseconds for the search: 1.5 gives 1500.
  SetCurrentIndex(GetLyrics()->FindIndex(static_cast<Integer>(std::lround(static_cast<double>(Seconds) * 1000))));
}

String TZSEProviderPlayingFileInfoCustomLyricsService::Apply(const String& Template, const String& Text) {
  if (Template.empty()) return Text;
  return StringReplace(Template, u"%v", Text, {rfReplaceAll});
}

String TZSEProviderPlayingFileInfoLyrics::BuildText(const String& Template) {
  TZBLSubTitles* lyrics = Controller()->GetLyrics();
  const Integer current = Controller()->GetCurrentIndex();
  String text;
  // Before the first line the mark leads the text; with lines A and B and index 1 it stands right
  // before B.
  if (current == -1) text += Marker;
  for (Integer i = 0; i < lyrics->Count(); ++i) {
    const String& line = lyrics->Parts(i)->Text;
    if (i == current) {
      text += Marker;
      text += Apply(Template, line);
    } else {
      text += line;
    }
    text += u"\r\n";
  }
  return text;
}

String TZSEProviderPlayingFileInfoLyricsCurrentLine::BuildText(const String& Template) {
  // GetValue gets here only after IsAvailable has ruled out index -1.
  return Apply(Template, Controller()->GetLyrics()->Parts(Controller()->GetCurrentIndex())->Text);
}

bool TZSEProviderPlayingFileInfoLyricsCurrentLine::IsAvailable() {
  return TZSEProviderPlayingFileInfoCustomLyricsService::IsAvailable() && Controller()->GetCurrentIndex() >= 0;
}
