/*
 * Converts between calendar fields, text, Unix and file times and the date value, a double that
 * counts days since 1899-12-30 with the time of day as its fraction. A value is split by ToStamp
 * into a day number and milliseconds, handled as integers, and joined again by FromDayAndMSec or
 * ComposeDateTime. Arithmetic across days runs on a continuous millisecond count, because the
 * fraction of a negative value counts away from zero. TDateFormatter writes text from a pattern
 * and TDateScanner reads it back, both guided by a TFormatSettings. The current time comes from
 * the installed TWallClock, or from the system clock when there is none.
 */
#include "rtl/RTL.DateTime.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.FormatSettings.h"

namespace {

// Held as Int64 so that products with day numbers are formed in 64 bits: the last valid day is
// about 2.6e14 milliseconds.
constexpr Int64 MSecsPerDay64 = MSecsPerDay;
// Day numbers (days since 1899-12-30) of the first and last valid dates.
constexpr Int64 MinDay = -693593;
constexpr Int64 MaxDay = 2958465;
// 1601-01-01 as a day number, and 100-ns file-time ticks per millisecond.
constexpr Int64 FileTimeEpochDay = -109205;
constexpr Int64 FileTicksPerMSec = 10000;

// The first index is 1 for a leap year, the second is the month less one.
constexpr Word MonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Days since 1970-01-01 of a proleptic Gregorian date, and back (valid for any year here).
constexpr Int64 DaysFromCivil(Int64 y, unsigned m, unsigned d) {
  // January and February count as the last months of the year before, so that a leap day falls at
  // the very end of a counted year.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is shifted by 399 to get the floor; yoe
  // then lies in 0 .. 399.
  const Int64 era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Months count from March here, and (153 * mp + 2) / 5 gives the days before month mp: 0 for
  // March, 31 for April, 61 for May. The unsigned sum with -3 wraps round to the right small
  // number.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 days lie between 0000-03-01, where the count starts,
  // and 1970-01-01.
  return era * 146097 + static_cast<Int64>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same years that start in March.
constexpr void CivilFromDays(Int64 z, Int64& y, unsigned& m, unsigned& d) {
  z += 719468;
  const Int64 era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. For doe 1460 this is (1460 - 1) / 365 = 3,
  // which leaves doy 365, the 29 February that closes year 3 of the era; a plain 1460 / 365 would
  // give year 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February go back to the calendar year they belong to, undoing the first step of
  // DaysFromCivil.
  y = static_cast<Int64>(yoe) + era * 400 + (m <= 2);
}

// These checks tie the day-number constants to the conversion, so a slip in either one stops the
// build.
static_assert(DaysFromCivil(1899, 12, 30) == -UnixDateDelta);
static_assert(DaysFromCivil(1601, 1, 1) + UnixDateDelta == FileTimeEpochDay);
static_assert(DaysFromCivil(1, 1, 1) + UnixDateDelta == MinDay);
static_assert(DaysFromCivil(9999, 12, 31) + UnixDateDelta == MaxDay);

// A value split into its day number and milliseconds of the day, with the negative-date rule.
struct TStamp {
  // Truncated toward zero, not floored: -1.25 is day -1 at 06:00, and -0.25 is day 0 at 06:00,
  // just like 0.25.
  Int64 Day = 0;
  // Milliseconds since midnight, 0 .. 86399999, also for negative days.
  Integer MSec = 0;
  bool Valid = false;
};

TStamp ToStamp(double Value) {
  TStamp s;
  // Must come before the rounding, as a NaN or a huge value has no Int64 equivalent. The limits
  // are a day wide of the range; the exact test on the day number follows below.
  if (!std::isfinite(Value) || Value < MinDateTime - 1 || Value > MaxDateTime + 1) return s;
  // The whole value is rounded before it is split, so a time within half a millisecond of midnight
  // carries into the next day instead of giving 86400000 milliseconds: 1.9999999999 becomes day 2
  // at 0.
  const Int64 ms = std::llround(Value * MSecsPerDay64);
  s.Day = ms / MSecsPerDay64;  // toward zero
  // The remainder of a negative count would be negative; its magnitude is the time of day. For
  // -1.25 the count is -108000000, which gives day -1 and 21600000.
  s.MSec = static_cast<Integer>(std::llabs(ms) % MSecsPerDay64);
  s.Valid = s.Day >= MinDay && s.Day <= MaxDay;
  return s;
}

// Joins what ToStamp splits: day -1 with 21600000 gives -1.25, day 1 with the same time gives
// 1.25. MSec must lie within one day and not be negative.
double FromDayAndMSec(Int64 Day, Int64 MSec) {
  const double time = static_cast<double>(MSec) / MSecsPerDay64;
  return Day < 0 ? static_cast<double>(Day) - time : static_cast<double>(Day) + time;
}

// Day must be within MinDay .. MaxDay, because the year is narrowed to Word without a check.
void DecodeDay(Int64 Day, Word& Year, Word& Month, Word& Day_) {
  Int64 y;
  unsigned m, d;
  CivilFromDays(Day - UnixDateDelta, y, m, d);
  Year = static_cast<Word>(y);
  Month = static_cast<Word>(m);
  Day_ = static_cast<Word>(d);
}

bool ValidDate(Integer Year, Integer Month, Integer Day) {
  // The order of the tests matters: the year is in range before it is narrowed to Word, and the
  // month before it indexes the table.
  return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 &&
         Day <= MonthDays[IsLeapYear(static_cast<Word>(Year))][Month - 1];
}

[[noreturn]] void DateEncodeError() { throw EConvertError(u"Invalid argument to date encode"); }
[[noreturn]] void TimeEncodeError() { throw EConvertError(u"Invalid argument to time encode"); }

struct TLocal {
  Int64 Day;
  Int64 MSec;
};

// The current wall clock as local time.
TLocal CurrentLocal() {
  // One reading of the clock supplies both day and milliseconds, so Now cannot pair the old date
  // with the new time around midnight.
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &local);
  // The C library counts tm_year from 1900 and tm_mon from 0.
  const Int64 day = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) + UnixDateDelta;
  const Int64 msec = (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000LL + ts.tv_nsec / 1000000;
  return {day, msec};
}

// Goes through Date, so an installed TWallClock also decides how TDateScanner completes missing
// and short years.
Word CurrentYear() {
  Word y, m, d;
  DecodeDay(static_cast<Int64>(Date().Value), y, m, d);
  return y;
}

// ---- FormatDateTime

class TDateFormatter {
 public:
  // Decodes the value once for the whole pattern. An invalid value leaves every field 0, and the
  // pattern is still written with those zeros.
  TDateFormatter(TDateTime Value, const TFormatSettings& Settings) : FSettings(Settings) {
    const TStamp s = ToStamp(Value);
    if (s.Valid) {
      DecodeDay(s.Day, FYear, FMonth, FDay);
      // Day 0 is a Saturday, hence the 6; the added 7 keeps the sum positive for negative days.
      // Day 2 gives 15 % 7 = 1, a Monday, and day -1 gives 12 % 7 = 5, a Friday.
      FDayOfWeek = static_cast<Integer>(((s.Day % 7) + 7 + 6) % 7);  // 0 = Sunday
      FHour = static_cast<Word>(s.MSec / 3600000);
      FMin = static_cast<Word>(s.MSec / 60000 % 60);
      FSec = static_cast<Word>(s.MSec / 1000 % 60);
      FMSec = static_cast<Word>(s.MSec % 1000);
    }
  }

  // An empty format means "C", the general date and time. The text gathers in FResult, which is
  // not cleared, so a formatter serves one Run.
  String Run(StringView Format) {
    Append(Format.empty() ? StringView(u"C") : Format, 0);
    return FResult;
  }

 private:
  static Char Upper(Char C) { return C >= u'a' && C <= u'z' ? static_cast<Char>(C - 32) : C; }

  // Compares ignoring ASCII case. Pos must not exceed the length of S, or the unsigned subtraction
  // wraps round.
  static bool StartsTextAt(StringView S, size_t Pos, StringView Word) {
    if (S.size() - Pos < Word.size()) return false;
    for (size_t i = 0; i < Word.size(); ++i)
      if (Upper(S[Pos + i]) != Upper(Word[i])) return false;
    return true;
  }

  // Pads with zeros up to Digits but does not cut longer numbers; the loop runs at least once, so
  // 0 gives "0". Value must not be negative.
  void Number(Integer Value, Integer Digits) {
    String digits;
    do {
      digits.insert(digits.begin(), static_cast<Char>(u'0' + Value % 10));
      Value /= 10;
    } while (Value > 0);
    while (static_cast<Integer>(digits.size()) < Digits) digits.insert(digits.begin(), u'0');
    FResult += digits;
  }

  // Does an am/pm marker follow in the pattern (outside quotes)? Decides 12-hour display.
  static bool AmPmFollows(StringView F, size_t Pos) {
    // The search runs forward from the hour token and stays within this one pattern, so a marker
    // before the hour, or one in a nested format, does not switch to 12-hour display.
    Char quote = 0;
    for (size_t i = Pos; i < F.size(); ++i) {
      const Char c = F[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == u'\'' || c == u'"') {
        quote = c;
      } else if (Upper(c) == u'A' &&
                 (StartsTextAt(F, i, u"am/pm") || StartsTextAt(F, i, u"a/p") || StartsTextAt(F, i, u"ampm"))) {
        return true;
      }
    }
    return false;
  }

  // Walks the pattern once, taking a run of equal letters as one token and adding its text to
  // FResult. Nested formats from the settings are expanded by a recursive call with Depth + 1.
  void Append(StringView F, Integer Depth) {
    // Nested formats (ddddd, c, t...) may refer to each other; two levels are enough for any
    // sane setting and stop a setting that refers to itself.
    if (Depth > 2) return;
    // The last letter token; separators and quoted text leave it as it is. Each nested format
    // starts afresh.
    Char lastToken = 0;
    size_t i = 0;
    while (i < F.size()) {
      const Char starter = F[i];
      Char token = Upper(starter);
      if (token >= u'A' && token <= u'Z') {
        // An M whose preceding letter token is H means minutes: in "hh:mm" the colon does not
        // break the link. The token is then remembered as N, so a further M is a month again.
        if (token == u'M' && lastToken == u'H') token = u'N';
        lastToken = token;
      }
      // Measures the run of the starting letter, ignoring case, and moves i past it. It compares
      // with starter, not token, so that an M read as minutes still counts its own letters.
      auto count = [&] {
        size_t n = 1;
        while (i + n < F.size() && Upper(F[i + n]) == Upper(starter)) ++n;
        i += n;
        return static_cast<Integer>(n);
      };
      switch (token) {
        case u'Y': {
          const Integer n = count();
          // There are just two widths: 2024 gives "24" for y or yy and "2024" for three letters or
          // more.
          if (n <= 2)
            Number(FYear % 100, 2);
          else
            Number(FYear, 4);
          break;
        }
        case u'M': {
          const Integer n = count();
          // One or two letters give the number, three the short name, more the long name. The
          // names need a month of at least 1, as the month of an invalid value is 0 and would
          // index before the first name.
          if (n <= 2)
            Number(FMonth, n);
          else if (FMonth >= 1)
            FResult += n == 3 ? FSettings.ShortMonthNames[FMonth - 1] : FSettings.LongMonthNames[FMonth - 1];
          break;
        }
        case u'D': {
          const Integer n = count();
          // Up to four letters show the day itself; five stand for the short date format of the
          // settings and six or more for the long one.
          if (n <= 2)
            Number(FDay, n);
          else if (n == 3)
            FResult += FSettings.ShortDayNames[FDayOfWeek];
          else if (n == 4)
            FResult += FSettings.LongDayNames[FDayOfWeek];
          else if (n == 5)
            Append(FSettings.ShortDateFormat, Depth + 1);
          else
            Append(FSettings.LongDateFormat, Depth + 1);
          break;
        }
        case u'H': {
          const Integer n = count();
          Integer h = FHour;
          // i is already past the hour letters here, so the search covers the rest of the pattern.
          // With a marker, hours 0 and 12 both show as 12, and 13 shows as 1.
          if (AmPmFollows(F, i)) {
            h %= 12;
            if (h == 0) h = 12;
          }
          Number(h, n >= 2 ? 2 : 1);
          break;
        }
        case u'N': {
          const Integer n = count();
          Number(FMin, n >= 2 ? 2 : 1);
          break;
        }
        case u'S': {
          const Integer n = count();
          Number(FSec, n >= 2 ? 2 : 1);
          break;
        }
        case u'Z': {
          const Integer n = count();
          // One or two letters write the milliseconds unpadded, so 7 gives "7"; from three letters
          // on it gives "007".
          Number(FMSec, n >= 3 ? 3 : 1);
          break;
        }
        case u'T': {
          const Integer n = count();
          Append(n == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat, Depth + 1);
          break;
        }
        case u'C': {
          // The length of the run does not matter, but the call must stay: it moves i past the
          // letters, and without it the loop would not end.
          count();
          Append(FSettings.ShortDateFormat, Depth + 1);
          // At exactly midnight the time is left out, so a value that is a plain date shows as a
          // date alone.
          if (FHour || FMin || FSec || FMSec) {
            FResult += u' ';
            Append(FSettings.LongTimeFormat, Depth + 1);
          }
          break;
        }
        case u'A': {
          const bool pm = FHour >= 12;
          if (StartsTextAt(F, i, u"am/pm")) {
            // The letter case of the pattern decides the case of the output.
            const size_t at = pm ? i + 3 : i;
            // Copies the two letters from the pattern itself: for "AM/PM" in the afternoon at is i
            // + 3, which gives "PM".
            FResult += F.substr(at, 2);
            i += 5;
          } else if (StartsTextAt(F, i, u"a/p")) {
            FResult += F[pm ? i + 2 : i];
            i += 3;
          } else if (StartsTextAt(F, i, u"ampm")) {
            // This marker has no slash and takes its text from the settings, not from the pattern.
            FResult += pm ? FSettings.TimePMString : FSettings.TimeAMString;
            i += 4;
          } else {
            FResult += starter;
            ++i;
          }
          break;
        }
        case u'/':
          // A slash, like the colon below, stands for the separator of the settings; to show the
          // character itself it has to be quoted.
          FResult += FSettings.DateSeparator;
          ++i;
          break;
        case u':':
          FResult += FSettings.TimeSeparator;
          ++i;
          break;
        case u'\'':
        case u'"': {
          // Quoted text is copied without its quotes and without reading tokens in it. A missing
          // closing quote takes everything up to the end of the pattern.
          size_t end = i + 1;
          while (end < F.size() && F[end] != starter) ++end;
          FResult += F.substr(i + 1, end - i - 1);
          i = end < F.size() ? end + 1 : end;
          break;
        }
        default:
          FResult += starter;
          ++i;
          break;
      }
    }
  }

  // A reference, so the settings must outlive the formatter.
  const TFormatSettings& FSettings;
  String FResult;
  Word FYear = 0, FMonth = 0, FDay = 0, FHour = 0, FMin = 0, FSec = 0, FMSec = 0;
  Integer FDayOfWeek = 0;
};

// ---- Parsing

class TDateScanner {
 public:
  // Keeps a view of the text and a reference to the settings; both must outlive the scanner. The
  // scan methods move FPos along and may leave it anywhere when they fail.
  TDateScanner(StringView Text, const TFormatSettings& Settings) : FText(Text), FSettings(Settings) {}

  bool AtEnd() {
    SkipBlanks();
    return FPos >= FText.size();
  }

  // Reads two or three numbers with the date separator between them; their meaning follows from
  // DateOrder, and a missing year becomes the current one.
  bool ScanDate(TDateTime& Result) {
    SkipBlanks();
    Integer n1, n2, n3 = 0;
    Integer len1, len2, len3 = 0;
    if (!ScanNumber(n1, len1) || !ScanSeparator(FSettings.DateSeparator) || !ScanNumber(n2, len2)) return false;
    bool hasThird = false;
    const size_t mark = FPos;
    if (ScanSeparator(FSettings.DateSeparator)) {
      // Once a second separator has been read a number must follow, so "1/2/" is no date.
      if (!ScanNumber(n3, len3)) return false;
      hasThird = true;
    } else {
      // ScanSeparator skips blanks even when it finds no separator; this steps back to just after
      // the second number.
      FPos = mark;
    }
    Integer year = 0, month, day;
    Integer yearLen = 0;
    switch (DateOrder()) {
      case 'D':
        day = n1;
        month = n2;
        if (hasThird) year = n3, yearLen = len3;
        break;
      case 'Y':
        // Without a third number a year-first format still reads month and day in that order.
        if (hasThird) {
          year = n1, yearLen = len1;
          month = n2;
          day = n3;
        } else {
          month = n1;
          day = n2;
        }
        break;
      default:
        month = n1;
        day = n2;
        if (hasThird) year = n3, yearLen = len3;
        break;
    }
    if (!hasThird) {
      year = CurrentYear();
    } else if (yearLen <= 2) {
      // Place a short year within the century window around the current year.
      const Integer threshold = CurrentYear() - FSettings.TwoDigitYearCenturyWindow;
      year += threshold / 100 * 100;
      if (FSettings.TwoDigitYearCenturyWindow > 0 && year < threshold) year += 100;
    }
    if (year > 9999 || month > 12 || day > 31) return false;  // before narrowing to Word
    return TryEncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(day), Result);
  }

  // The hour is the one required part: "10" reads as 10:00, or as 22:00 with a PM marker behind
  // it.
  bool ScanTime(TDateTime& Result) {
    SkipBlanks();
    Integer hour, min = 0, sec = 0, msec = 0, len;
    if (!ScanNumber(hour, len)) return false;
    if (ScanSeparator(FSettings.TimeSeparator)) {
      if (!ScanNumber(min, len)) return false;
      if (ScanSeparator(FSettings.TimeSeparator)) {
        if (!ScanNumber(sec, len)) return false;
        // The digits after the decimal separator are a count of milliseconds, not a fraction: ".5"
        // is 5 ms and ".500" is 500 ms.
        if (ScanSeparator(FSettings.DecimalSeparator)) {
          if (!ScanNumber(msec, len)) return false;
        }
      }
    }
    SkipBlanks();
    Integer ampm = -1;
    // The longer words come before the single letters, as "A" tried first would match the start of
    // "AM" and leave an "M" that fails the end-of-text test.
    if (ScanWord(FSettings.TimeAMString) || ScanWord(u"AM") || ScanWord(u"A"))
      ampm = 0;
    else if (ScanWord(FSettings.TimePMString) || ScanWord(u"PM") || ScanWord(u"P"))
      ampm = 1;
    if (ampm >= 0) {
      // With a marker the hour must be 1 .. 12. The remainder turns 12 into 0, so 12 AM is hour 0
      // and 12 PM is hour 12.
      if (hour < 1 || hour > 12) return false;
      hour %= 12;
      if (ampm == 1) hour += 12;
    }
    // Tested before narrowing to Word, where an hour of 65536 would turn into 0.
    if (hour > 23 || min > 59 || sec > 59 || msec > 999) return false;
    return TryEncodeTime(static_cast<Word>(hour), static_cast<Word>(min), static_cast<Word>(sec),
                         static_cast<Word>(msec), Result);
  }

  size_t Pos() const { return FPos; }
  void SetPos(size_t Value) { FPos = Value; }

 private:
  // 'M', 'D' or 'Y' by the first of those letters in ShortDateFormat (outside quotes).
  char DateOrder() const {
    Char quote = 0;
    for (Char c : FSettings.ShortDateFormat) {
      if (quote) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == u'\'' || c == u'"') quote = c;
      if (c == u'm' || c == u'M') return 'M';
      if (c == u'd' || c == u'D') return 'D';
      if (c == u'y' || c == u'Y') return 'Y';
    }
    // A format with none of the three letters counts as month first.
    return 'M';
  }

  // Every character up to the space counts as a blank, tabs and line ends included.
  void SkipBlanks() {
    while (FPos < FText.size() && FText[FPos] <= u' ') ++FPos;
  }

  // Length is the number of digits typed, leading zeros included, from which ScanDate tells a
  // short year from a full one. No digit at all is a failure.
  bool ScanNumber(Integer& Value, Integer& Length) {
    SkipBlanks();
    Value = 0;
    Length = 0;
    while (FPos < FText.size() && FText[FPos] >= u'0' && FText[FPos] <= u'9') {
      if (Length >= 9) return false;  // no field needs more
      Value = Value * 10 + (FText[FPos] - u'0');
      ++Length;
      ++FPos;
    }
    return Length > 0;
  }

  bool ScanSeparator(Char Separator) {
    SkipBlanks();
    if (FPos < FText.size() && FText[FPos] == Separator) {
      ++FPos;
      return true;
    }
    return false;
  }

  bool ScanWord(StringView Word) {
    // An empty word must not match; otherwise an empty AM text in the settings would mark every
    // time as AM.
    if (Word.empty() || FText.size() - FPos < Word.size()) return false;
    for (size_t i = 0; i < Word.size(); ++i) {
      Char a = FText[FPos + i], b = Word[i];
      if (a >= u'a' && a <= u'z') a = static_cast<Char>(a - 32);
      if (b >= u'a' && b <= u'z') b = static_cast<Char>(b - 32);
      if (a != b) return false;
    }
    // The word may be the start of a longer one; what is left over then fails the AtEnd test of
    // the caller.
    FPos += Word.size();
    return true;
  }

  StringView FText;
  const TFormatSettings& FSettings;
  size_t FPos = 0;
};

[[noreturn]] void ParseError(StringView Fmt, StringView Text) { throw EConvertError(Fmt, {String(Text)}); }

// Broken-down local time <-> Unix seconds through the C library's zone rules.
Int64 LocalSecondsToUnix(Int64 LocalSecs) {
  // Floor division, so that times before 1970 fall on the right day: -1 gives day -1 and 86399
  // seconds, that is 23:59:59 on 1969-12-31.
  const Int64 days = LocalSecs >= 0 ? LocalSecs / 86400 : (LocalSecs - 86399) / 86400;
  const Int64 rem = LocalSecs - days * 86400;
  Int64 y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  tm t{};
  t.tm_year = static_cast<int>(y - 1900);
  t.tm_mon = static_cast<int>(m - 1);
  t.tm_mday = static_cast<int>(d);
  t.tm_hour = static_cast<int>(rem / 3600);
  t.tm_min = static_cast<int>(rem / 60 % 60);
  t.tm_sec = static_cast<int>(rem % 60);
  // A negative value lets mktime find out by itself whether daylight saving time applies at that
  // moment.
  t.tm_isdst = -1;
  const time_t r = mktime(&t);
  if (r == static_cast<time_t>(-1)) return LocalSecs;  // outside what the zone rules cover: no shift
  // mktime normalises a time in a spring-forward gap; keep the offset it found.
  return static_cast<Int64>(r);
}

Int64 UnixToLocalSeconds(Int64 UnixSecs) {
  const time_t t = static_cast<time_t>(UnixSecs);
  tm local{};
  if (!localtime_r(&t, &local)) return UnixSecs;
  // tm_gmtoff is the offset in seconds east of UTC that holds at that moment, daylight saving
  // included.
  return UnixSecs + local.tm_gmtoff;
}

}  // namespace

// ---- Calendar

bool IsLeapYear(Word Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

Word DaysInMonth(Word Year, Word Month) {
  if (Month < 1 || Month > 12) return 0;
  return MonthDays[IsLeapYear(Year)][Month - 1];
}

// An invalid value decodes to month 0, so the result is 0.
Word DaysInMonth(TDateTime Value) {
  Word y, m, d;
  DecodeDate(Value, y, m, d);
  return DaysInMonth(y, m);
}

// Result is written on success alone. The day number is moved from the 1970 base to the 1899 base:
// 2000-01-01 is 10957 + 25569 = 36526.
bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime& Result) {
  if (!ValidDate(Year, Month, Day)) return false;
  Result = static_cast<double>(DaysFromCivil(Year, Month, Day) + UnixDateDelta);
  return true;
}

bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Result) {
  if (Hour >= HoursPerDay || Min >= MinsPerHour || Sec >= SecsPerMin || MSec >= MSecsPerSec) return false;
  // The largest count is 86399999, so the integer arithmetic cannot overflow and the result stays
  // below 1. Noon gives 43200000 / 86400000 = 0.5.
  Result = static_cast<double>(((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec) / MSecsPerDay64;
  return true;
}

TDateTime EncodeDate(Word Year, Word Month, Word Day) {
  TDateTime r;
  if (!TryEncodeDate(Year, Month, Day, r)) DateEncodeError();
  return r;
}

TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec) {
  TDateTime r;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, r)) TimeEncodeError();
  return r;
}

TDateTime ComposeDateTime(TDateTime Date, TDateTime Time) {
  // The time moves a negative date further from zero, as ToStamp expects: -1 and 0.25 give -1.25,
  // 1 and 0.25 give 1.25. Its own sign is ignored. Date should be a whole day.
  return Date < 0 ? TDateTime(Date - std::fabs(Time.Value)) : TDateTime(Date + std::fabs(Time.Value));
}

bool TryEncodeDateTime(Word Year, Word Month, Word Day, Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Result) {
  TDateTime d, t;
  if (!TryEncodeDate(Year, Month, Day, d) || !TryEncodeTime(Hour, Min, Sec, MSec, t)) return false;
  Result = ComposeDateTime(d, t);
  return true;
}

TDateTime EncodeDateTime(Word Year, Word Month, Word Day, Word Hour, Word Min, Word Sec, Word MSec) {
  const TDateTime d = EncodeDate(Year, Month, Day);
  return ComposeDateTime(d, EncodeTime(Hour, Min, Sec, MSec));
}

void DecodeDate(TDateTime Value, Word& Year, Word& Month, Word& Day) {
  const TStamp s = ToStamp(Value);
  if (!s.Valid) {
    // An invalid value gives zeros instead of an exception. EncodeDate refuses these, so
    // StartOfTheMonth and StartOfTheYear raise for such a value.
    Year = Month = Day = 0;
    return;
  }
  DecodeDay(s.Day, Year, Month, Day);
}

void DecodeTime(TDateTime Value, Word& Hour, Word& Min, Word& Sec, Word& MSec) {
  const TStamp s = ToStamp(Value);
  if (!s.Valid) {
    Hour = Min = Sec = MSec = 0;
    return;
  }
  Hour = static_cast<Word>(s.MSec / 3600000);
  Min = static_cast<Word>(s.MSec / 60000 % 60);
  Sec = static_cast<Word>(s.MSec / 1000 % 60);
  MSec = static_cast<Word>(s.MSec % 1000);
}

void DecodeDateTime(TDateTime Value, Word& Year, Word& Month, Word& Day, Word& Hour, Word& Min, Word& Sec, Word& MSec) {
  DecodeDate(Value, Year, Month, Day);
  DecodeTime(Value, Hour, Min, Sec, MSec);
}

namespace {
// Null means the system clock. The pointer is atomic, so it can be swapped while other threads
// read it, but nothing here frees the clock: whoever installs it must keep it alive while it may
// be in use.
std::atomic<TWallClock*> WallClock{nullptr};
}

TWallClock* GetWallClock() { return WallClock.load(); }
void SetWallClock(TWallClock* Clock) { WallClock = Clock; }

void TFixedWallClock::AdvanceMs(Int64 Ms) {
  double current = FValue.load();
  // A failed exchange loads the value found into current and the sum is formed anew, so advances
  // made by several threads at once all count.
  while (!FValue.compare_exchange_weak(current, current + static_cast<double>(Ms) / MSecsPerDay64)) {
  }
}

TDateTime Now() {
  // Loads the pointer once and uses that copy, so a clock taken out between the test and the call
  // does no harm to the test.
  if (TWallClock* clock = WallClock.load()) return clock->Now();
  const TLocal l = CurrentLocal();
  return FromDayAndMSec(l.Day, l.MSec);
}

TDateTime Date() {
  // Now loads the pointer again; should the clock have been taken out meanwhile, it falls back to
  // the system time.
  if (WallClock.load()) return DateOf(Now());
  return static_cast<double>(CurrentLocal().Day);
}

TDateTime Time() {
  if (WallClock.load()) return TimeOf(Now());
  return static_cast<double>(CurrentLocal().MSec) / MSecsPerDay64;
}

// Rounds to whole milliseconds before cutting off the time; an invalid value gives 0.
TDateTime DateOf(TDateTime Value) {
  const TStamp s = ToStamp(Value);
  return static_cast<double>(s.Valid ? s.Day : 0);
}

// The result is not negative even for dates before day 0: -1.25 gives 0.25.
TDateTime TimeOf(TDateTime Value) {
  const TStamp s = ToStamp(Value);
  return static_cast<double>(s.Valid ? s.MSec : 0) / MSecsPerDay64;
}

Word DayOfWeek(TDateTime Value) {
  const TStamp s = ToStamp(Value);
  // Day 0 (1899-12-30) is a Saturday.
  return static_cast<Word>(((s.Day % 7) + 7 + 6) % 7 + 1);
}

Word DayOfTheWeek(TDateTime Value) {
  const Word d = DayOfWeek(Value);
  // Renumbers from Sunday = 1 to Monday = 1, so that Sunday becomes 7.
  return d == 1 ? 7 : static_cast<Word>(d - 1);
}

TDateTime IncMonth(TDateTime Value, Integer NumberOfMonths) {
  const TStamp s = ToStamp(Value);
  if (!s.Valid) DateEncodeError();
  Word y, m, d;
  DecodeDay(s.Day, y, m, d);
  // Counts months from January of year 0, in Int64 so that a large step cannot overflow.
  // 2024-01-31 plus one month is 24289, which splits into year 2024 and month 2.
  const Int64 months = static_cast<Int64>(y) * 12 + (m - 1) + NumberOfMonths;
  // 12 is January of year 1 and 120000 would be January of year 10000. The test also keeps
  // negative counts away from the division below.
  if (months < 12 || months >= 10000 * 12) DateEncodeError();
  const Word ny = static_cast<Word>(months / 12), nm = static_cast<Word>(months % 12 + 1);
  // A day that the new month lacks becomes its last one: 31 January 2024 plus one month is 29
  // February.
  const Word nd = std::min(d, DaysInMonth(ny, nm));
  return ComposeDateTime(EncodeDate(ny, nm, nd), static_cast<double>(s.MSec) / MSecsPerDay64);
}

TDateTime IncYear(TDateTime Value, Integer NumberOfYears) {
  // The product is clamped to what Integer holds; a clamped step is still far beyond the valid
  // years, so IncMonth raises. 29 February plus one year gives 28 February.
  return IncMonth(Value, static_cast<Integer>(std::clamp<Int64>(Int64(NumberOfYears) * 12, INT32_MIN, INT32_MAX)));
}

TDateTime IncDay(TDateTime Value, Integer NumberOfDays) {
  // Steps on the millisecond scale, as adding to the double itself would go wrong when the step
  // crosses day 0.
  return MillisecondsToDateTime(DateTimeToMilliseconds(Value) + Int64(NumberOfDays) * MSecsPerDay64);
}

TDateTime StartOfTheWeek(TDateTime Value) {
  const TStamp s = ToStamp(Value);
  // The Monday of the week at midnight: a Wednesday has number 3 and goes back two days.
  return static_cast<double>(s.Day - (DayOfTheWeek(Value) - 1));
}

TDateTime StartOfTheMonth(TDateTime Value) {
  Word y, m, d;
  DecodeDate(Value, y, m, d);
  return EncodeDate(y, m, 1);
}

TDateTime StartOfTheYear(TDateTime Value) {
  Word y, m, d;
  DecodeDate(Value, y, m, d);
  return EncodeDate(y, 1, 1);
}

Int64 DateTimeToMilliseconds(TDateTime Value) {
  const TStamp s = ToStamp(Value);
  // A continuous scale on which a later moment is a larger number, unlike the double before day 0:
  // -1.25 gives -86400000 + 21600000 = -64800000.
  return s.Day * MSecsPerDay64 + s.MSec;
}

TDateTime MillisecondsToDateTime(Int64 Value) {
  Int64 day = Value / MSecsPerDay64, msec = Value % MSecsPerDay64;
  // Turns truncation into floor, so that the time of day is not negative: -64800000 becomes day -1
  // with 21600000 ms, which joins to -1.25 again.
  if (msec < 0) {
    --day;
    msec += MSecsPerDay64;
  }
  return FromDayAndMSec(day, msec);
}

Int64 MilliSecondsBetween(TDateTime A, TDateTime B) {
  // Differences are taken on the continuous scale: from -1.25 to 1.25 is 172800000 ms, two days,
  // although the doubles differ by 2.5.
  return std::llabs(DateTimeToMilliseconds(A) - DateTimeToMilliseconds(B));
}

Int64 SecondsBetween(TDateTime A, TDateTime B) { return MilliSecondsBetween(A, B) / 1000; }

// ---- Text

String FormatDateTime(StringView Format, TDateTime Value, const TFormatSettings& Settings) {
  return TDateFormatter(Value, Settings).Run(Format);
}
// The overloads without Settings use the global FormatSettings as it is at the time of the call.
String FormatDateTime(StringView Format, TDateTime Value) { return FormatDateTime(Format, Value, FormatSettings); }

String DateToStr(TDateTime Value, const TFormatSettings& Settings) { return FormatDateTime(u"ddddd", Value, Settings); }
String DateToStr(TDateTime Value) { return DateToStr(Value, FormatSettings); }
String TimeToStr(TDateTime Value, const TFormatSettings& Settings) { return FormatDateTime(u"tt", Value, Settings); }
String TimeToStr(TDateTime Value) { return TimeToStr(Value, FormatSettings); }
String DateTimeToStr(TDateTime Value, const TFormatSettings& Settings) { return FormatDateTime(u"c", Value, Settings); }
String DateTimeToStr(TDateTime Value) { return DateTimeToStr(Value, FormatSettings); }

namespace {

// Text is one date or one time as Scan reads it, and nothing else.
bool TryScanWhole(StringView Text, TDateTime& Value, const TFormatSettings& Settings,
                  bool (TDateScanner::*Scan)(TDateTime&)) {
  TDateScanner scanner(Text, Settings);
  TDateTime r;
  // Blanks may follow, but any other remaining text is a failure, and then Value keeps what it
  // held.
  if (!(scanner.*Scan)(r) || !scanner.AtEnd()) return false;
  Value = r;
  return true;
}

// The raising form of a TryStrTo* reader; Message names what Text is not.
TDateTime ConvertOrRaise(StringView Text, const TFormatSettings& Settings,
                         bool (*Try)(StringView, TDateTime&, const TFormatSettings&), StringView Message) {
  TDateTime r;
  if (!Try(Text, r, Settings)) ParseError(Message, Text);
  return r;
}

}  // namespace

bool TryStrToDate(StringView Text, TDateTime& Value, const TFormatSettings& Settings) {
  return TryScanWhole(Text, Value, Settings, &TDateScanner::ScanDate);
}
bool TryStrToDate(StringView Text, TDateTime& Value) { return TryStrToDate(Text, Value, FormatSettings); }
TDateTime StrToDate(StringView Text, const TFormatSettings& Settings) {
  return ConvertOrRaise(Text, Settings, TryStrToDate, u"'%s' is not a valid date");
}
TDateTime StrToDate(StringView Text) { return StrToDate(Text, FormatSettings); }

bool TryStrToTime(StringView Text, TDateTime& Value, const TFormatSettings& Settings) {
  return TryScanWhole(Text, Value, Settings, &TDateScanner::ScanTime);
}
bool TryStrToTime(StringView Text, TDateTime& Value) { return TryStrToTime(Text, Value, FormatSettings); }
TDateTime StrToTime(StringView Text, const TFormatSettings& Settings) {
  return ConvertOrRaise(Text, Settings, TryStrToTime, u"'%s' is not a valid time");
}
TDateTime StrToTime(StringView Text) { return StrToTime(Text, FormatSettings); }

bool TryStrToDateTime(StringView Text, TDateTime& Value, const TFormatSettings& Settings) {
  TDateScanner scanner(Text, Settings);
  TDateTime d, t;
  if (scanner.ScanDate(d)) {
    if (scanner.AtEnd()) {
      Value = d;
      return true;
    }
    // After a readable date the rest must be a time; the text is not tried again as a time alone.
    if (!scanner.ScanTime(t) || !scanner.AtEnd()) return false;
    Value = ComposeDateTime(d, t);
    return true;
  }
  // Starts over from the beginning of the text, as the failed date scan has moved its own scanner.
  // A time alone gives a value on day 0.
  return TryStrToTime(Text, Value, Settings);
}
bool TryStrToDateTime(StringView Text, TDateTime& Value) { return TryStrToDateTime(Text, Value, FormatSettings); }
TDateTime StrToDateTime(StringView Text, const TFormatSettings& Settings) {
  return ConvertOrRaise(Text, Settings, TryStrToDateTime, u"'%s' is not a valid date and time");
}
TDateTime StrToDateTime(StringView Text) { return StrToDateTime(Text, FormatSettings); }

// ---- Time zones, Unix and file times

TDateTime LocalTimeToUniversal(TDateTime Value) {
  const Int64 ms = DateTimeToMilliseconds(Value) - Int64(UnixDateDelta) * MSecsPerDay64;
  // Floors to whole seconds, also before 1970: -1 ms belongs to second -1, not to second 0.
  const Int64 secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  const Int64 shift = (LocalSecondsToUnix(secs) - secs) * 1000;
  // Just the zone offset is taken from the whole seconds and added to the full count, so the
  // milliseconds survive.
  return MillisecondsToDateTime(DateTimeToMilliseconds(Value) + shift);
}

TDateTime UniversalTimeToLocal(TDateTime Value) {
  const Int64 ms = DateTimeToMilliseconds(Value) - Int64(UnixDateDelta) * MSecsPerDay64;
  const Int64 secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  const Int64 shift = (UnixToLocalSeconds(secs) - secs) * 1000;
  return MillisecondsToDateTime(DateTimeToMilliseconds(Value) + shift);
}

Int64 DateTimeToUnix(TDateTime Value, bool InputIsUTC) {
  if (!InputIsUTC) Value = LocalTimeToUniversal(Value);
  const Int64 ms = DateTimeToMilliseconds(Value) - Int64(UnixDateDelta) * MSecsPerDay64;
  // Drops the milliseconds toward the earlier second, before 1970 as well.
  return ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
}

TDateTime UnixToDateTime(Int64 Value, bool ReturnUTC) {
  // Beyond the valid range the result is clamped rather than overflowing.
  const Int64 limit = (MaxDay + 1) * Int64(SecsPerDay);
  // Has to come before the multiplication by 1000, which could overflow for an extreme input.
  Value = std::clamp<Int64>(Value, -limit, limit);
  const TDateTime utc = MillisecondsToDateTime(Value * 1000 + Int64(UnixDateDelta) * MSecsPerDay64);
  return ReturnUTC ? utc : UniversalTimeToLocal(utc);
}

UInt64 DateTimeToFileTime(TDateTime Value) {
  const Int64 ms = DateTimeToMilliseconds(Value) - FileTimeEpochDay * MSecsPerDay64;
  // File times are unsigned and start in 1601, so anything earlier gives 0. No zone shift is
  // applied.
  return ms <= 0 ? 0 : static_cast<UInt64>(ms) * FileTicksPerMSec;
}

TDateTime FileTimeToDateTime(UInt64 FileTime) {
  const UInt64 ms = FileTime / FileTicksPerMSec;
  const UInt64 maxMs = static_cast<UInt64>((MaxDay + 1 - FileTimeEpochDay) * MSecsPerDay64);
  // The bound is the first millisecond after 9999-12-31. It is compared unsigned, before the cast
  // to Int64; ticks below a millisecond have been dropped by then.
  if (ms >= maxMs)
    throw EConvertError(u"File time " + AsciiToString(std::to_string(FileTime)) + u" is beyond the last valid date");
  return MillisecondsToDateTime(static_cast<Int64>(ms) + FileTimeEpochDay * MSecsPerDay64);
}

Integer DateTimeToFileDate(TDateTime Value) {
  Word y, m, d, h, n, s, ms;
  DecodeDateTime(Value, y, m, d, h, n, s, ms);
  // The seven year bits hold 0 .. 127, hence 1980 .. 2107. An invalid value has year 0 and ends
  // here too. The result 0 has month 0, so TryFileDateToDateTime does not take it for a date.
  if (y < 1980 || y > 2107) return 0;
  const UInt64 date = (UInt64(y - 1980) << 9) | (UInt64(m) << 5) | d;
  // Seconds are stored in steps of two: 59 is kept as 29 and reads back as 58.
  const UInt64 time = (UInt64(h) << 11) | (UInt64(n) << 5) | (s >> 1);
  // From 2044 on the top bit is set and the Integer is negative, which is why the reader goes back
  // through Cardinal before shifting.
  return static_cast<Integer>(static_cast<Cardinal>((date << 16) | time));
}

bool TryFileDateToDateTime(Integer FileDate, TDateTime& Value) {
  const Cardinal v = static_cast<Cardinal>(FileDate);
  const Word date = static_cast<Word>(v >> 16), time = static_cast<Word>(v);
  TDateTime d, t;
  // The bit fields can hold values that are no date or time, such as month 15 or second 62; the
  // encoders refuse them and Value stays as it was.
  if (!TryEncodeDate(static_cast<Word>((date >> 9) + 1980), (date >> 5) & 15, date & 31, d) ||
      !TryEncodeTime(time >> 11, (time >> 5) & 63, static_cast<Word>((time & 31) * 2), 0, t))
    return false;
  Value = ComposeDateTime(d, t);
  return true;
}

TDateTime FileDateToDateTime(Integer FileDate) {
  TDateTime r;
  if (!TryFileDateToDateTime(FileDate, r))
    throw EConvertError(u"Invalid DOS date and time value " +
                        AsciiToString(std::to_string(static_cast<Cardinal>(FileDate))));
  return r;
}

bool QueryPerformanceCounter(Int64& Counter) {
  timespec ts{};
  // The monotonic clock does not jump when the wall clock is set. Its starting point is arbitrary,
  // so differences between two counters are what counts.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  Counter = static_cast<Int64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  return true;
}

bool QueryPerformanceFrequency(Int64& Frequency) {
  // Must match the nanosecond unit of QueryPerformanceCounter: a difference of 500000000 divided
  // by this is half a second.
  Frequency = 1000000000;
  return true;
}
