/*
 * Turns times and sizes into the texts and whole numbers that bindings read. The custom services
 * build their output from GetSeconds or GetSize, and the time provider supplies the seconds from
 * the day fraction of its Value. Setting Value or HideDots announces the affected services. The
 * system clock variant drives both setters from a timer that follows the provider's active state.
 */
#include "zse/providers/ZSE.Providers.Time.h"

#include <cmath>

#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zse/engine/ZSE.Bindings.h"

// ---- TZSEProviderTimeCustomService ----------------------------------------------------------------

String TZSEProviderTimeCustomService::GetTimeText(const String& Pattern) {
  return TZCLTimeFormat::FormatWithPattern(GetSeconds(), Pattern.empty() ? StringView(u"HMS") : StringView(Pattern));
}

Integer TZSEProviderTimeCustomService::GetIntegerValue() {
  // Rounds up, so 12.3 seconds read as 13.
  return static_cast<Integer>(std::ceil(static_cast<Double>(GetSeconds())));
}

String TZSEProviderTimeCustomService::GetValue(const String& Template) {
  const String text = LocalizeSkinText(Template);
  constexpr StringView opening = u"%time(";
  const Integer start = zcPos(opening, text, true);
  // The position counts from 1, hence the subtraction. In "Left %time(MS) min" it is 6, the
  // pattern "MS" starts at index 11, and the result is "Left ", the formatted time and " min".
  // Only the first such mark is replaced; one with no closing bracket or an empty pattern falls
  // through to the plain template below.
  if (start > 0) {
    const size_t inner = static_cast<size_t>(start - 1) + opening.size();
    const size_t closing = text.find(u')', inner);
    if (closing != String::npos && closing > inner)
      return text.substr(0, static_cast<size_t>(start - 1)) + GetTimeText(text.substr(inner, closing - inner)) +
             text.substr(closing + 1);
  }
  if (text.empty()) return GetTextValue();
  return ApplyTextTemplate(text, GetTextValue());
}

// ---- TZSEProviderSizeCustomService ----------------------------------------------------------------

String TZSEProviderSizeCustomService::GetTextValue() { return zcFormatSize(GetSize(), true); }

// Divides by 1024 * 1024 and drops the rest: 1572864 gives 1.
Integer TZSEProviderSizeCustomService::GetIntegerValue() { return static_cast<Integer>(GetSize() / 1048576); }

// ---- TZSEProviderTime -----------------------------------------------------------------------------

void TZSEProviderTime::AfterConstruction() {
  inherited::AfterConstruction();
  GetBinding()->RegisterService(u"Time", CreateTimeService());
  // The service finds its property by name, so this must match the name in DeclareProperties.
  GetBinding()->RegisterService(u"Flashing", new TZSEBindingProviderBooleanPropertyBasedService(this, u"HideDots"));
}

void TZSEProviderTime::DeclareProperties(TClassDeclaration<TZSEProviderTime>& D) {
  using T = TZSEProviderTime;
  D.Property(u"HideDots", &T::GetHideDots, &T::SetHideDots).Stored(false);
  D.Property(u"Value", &T::GetValue, &T::SetValue).Stored(false);
}

TObject* TZSEProviderTime::CreateTimeService() { return new TZSEProviderTimeService(this); }

void TZSEProviderTime::TimeChanged() { GetBinding()->Changed(u"Time"); }

void TZSEProviderTime::SetHideDots(bool Value) {
  if (FHideDots == Value) return;
  FHideDots = Value;
  GetBinding()->Changed(u"Flashing");
  TimeChanged();
}

void TZSEProviderTime::SetValue(TDateTime Value) {
  // The tolerance is a fraction of a day, far below the millisecond that GetSeconds resolves.
  if (ProviderSameValue(FValue, Value, 1e-12)) return;
  FValue = Value;
  TimeChanged();
}

Single TZSEProviderTimeService::GetSeconds() {
  const Double value = static_cast<TZSEProviderTime*>(FOwner)->GetValue();
  // The fraction of the day becomes milliseconds: 0.75 gives 64800000, or 64800 seconds. The
  // absolute value serves negative dates, whose fraction still counts forward. Rounding can reach
  // a full day, which the next line wraps to 0.
  Int64 ms = std::llround(std::fabs(value - std::trunc(value)) * 86400000.0);
  if (ms >= 86400000) ms -= 86400000;
  return static_cast<Single>(ms / 1000.0);
}

// ---- TZSEProviderSystemTime -----------------------------------------------------------------------

TZSEProviderSystemTime::TZSEProviderSystemTime(TComponent* AOwner)
    : TZSEProviderTime(AOwner),
      FTimer(Create<TZCLTimer>(TNotifyEvent(this, &TZSEProviderSystemTime::TimerTick), 500u, false)) {}

TZSEProviderSystemTime::~TZSEProviderSystemTime() { Free(FTimer); }

void TZSEProviderSystemTime::ActiveChanged(bool Active) {
  inherited::ActiveChanged(Active);
  // While inactive there are no ticks, so the time and the dots keep their last state.
  FTimer->SetEnabled(Active);
}

void TZSEProviderSystemTime::TimerTick(TObject*) {
  // Flips on each tick, so one full blink takes two ticks.
  SetHideDots(!GetHideDots());
  SetValue(Now());
}

void ProvidersTimeInitialization() {
  RegisterPropertiesLazily<TZSEProviderTime>();
  RegisterPropertiesLazily<TZSEProviderSystemTime>();
}
