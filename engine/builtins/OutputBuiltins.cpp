/*
 * Formats the current date and time, carries out file and directory requests given as terms, and
 * writes terms to the output. The date and time built-ins share BindFormattedNow, which chooses
 * the pattern and the kind of result; FormatNow then reads the clock and FormatDateTimePattern
 * scans the pattern from left to right. File requests turn their arguments into paths through
 * PathArgument, relative to engine.CurrentDirectory. Changing directory replaces that field and
 * leaves the process's own directory alone.
 */
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "BuiltinFamilies.h"

namespace quorvel {

namespace fs = std::filesystem;

// Formats a moment with a date/time pattern: y m d h n s z, am/pm, a/p, ampm,
// quoted literals; m after h means minutes. Also used by the tests.
std::string FormatDateTimePattern(const std::string& pattern, const std::tm& t, int millisecond);

namespace {

// Applied to the finished text, not to the pattern.
constexpr size_t DateTextLimit = 32;

const char* const ShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const LongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
const char* const ShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const LongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Plain ASCII, independent of the locale; other bytes pass through unchanged.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

bool StartsWithNoCase(const std::string& s, size_t at, const char* word) {
  for (size_t i = 0; word[i]; ++i)
    if (at + i >= s.size() || Upper(s[at + i]) != Upper(word[i])) return false;
  return true;
}

std::string Padded(int value, int width) {
  std::string digits = std::to_string(value);
  // The width is a minimum: 7 at width 2 gives "07", while 123 at width 1 stays "123".
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// True when an am/pm marker outside quotes asks for the 12-hour clock.
bool TwelveHourClock(const std::string& pattern) {
  // Holds the quote character that is open, so the other kind of quote inside it is ordinary text.
  char quote = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (StartsWithNoCase(pattern, i, "am/pm") || StartsWithNoCase(pattern, i, "a/p") ||
               StartsWithNoCase(pattern, i, "ampm")) {
      return true;
    }
  }
  return false;
}

std::string FormatNow(const std::string& pattern) {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // Taken from the same reading of the clock as the seconds, so the two cannot disagree.
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return FormatDateTimePattern(pattern, local, static_cast<int>(millis));
}

// The text of a quoted-text cell when it can name a file or directory, resolved against
// the engine's current directory.
bool PathArgument(TEngine& engine, Cell c, fs::path& path) {
  if (c.tag != DSTR && c.tag != SSTR) return false;
  std::string text = engine.QuotedText(c.value);
  // System calls end a path at the first zero byte, so a text containing one would name a
  // different file from the one written.
  if (text.empty() || text.find('\0') != std::string::npos) return false;
  path = engine.ResolvePath(fs::path(text));
  return true;
}

bool ExistingDirectory(const fs::path& path) {
  // With an error code the call does not throw; a path that cannot be examined counts as no
  // directory.
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// datenow/2 and timenow/2: the pattern in F, the unbound R bound to the formatted text.
BuiltinResult BindFormattedNow(BuiltinContext& call, const char* defaultPattern) {
  TEngine& engine = call.engine;
  Cell pattern = call.Arg(1);
  std::optional<Cell> result = call.Variable(2);
  if (!result) return BuiltinResult::Fail;
  Cell value;
  // The result is of the same kind as the pattern: an atom gives an atom, a text gives a text with
  // the pattern's tag.
  if (std::optional<std::string> atom = call.Atom(1)) {
    value = Cell{ATOM, engine.InternAtom(FormatNow(*atom).substr(0, DateTextLimit))};
  } else if (std::optional<std::string> format = call.Text(1)) {
    value = call.NewText(FormatNow(format->empty() ? defaultPattern : *format).substr(0, DateTextLimit), pattern.tag);
    if (value.tag == 0) return BuiltinResult::Fail;
  } else {
    return BuiltinResult::Fail;
  }
  engine.WriteHeap(result->value, value);
  // The binding goes on the trail so that backtracking can undo it.
  engine.TrailBinding(result->value);
  return BuiltinResult::Succeed;
}

}  // namespace

std::string FormatDateTimePattern(const std::string& pattern, const std::tm& t, int millisecond) {
  // Found out before the scan because the hour usually comes ahead of the marker: in "h:nn am/pm"
  // the h must already know which clock to use.
  const bool twelveHour = TwelveHourClock(pattern);
  std::string out;
  char last = 0;  // the last pattern letter, upper case
  size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i];
    if (c == '\'' || c == '"') {
      size_t close = pattern.find(c, i + 1);
      // A quote left open takes the rest of the pattern as literal text.
      if (close == std::string::npos) close = pattern.size();
      out.append(pattern, i + 1, close - i - 1);
      i = close + 1;
      continue;
    }
    char letter = Upper(c);
    if (letter == 'A') {
      bool pm = t.tm_hour >= 12;
      if (StartsWithNoCase(pattern, i, "am/pm")) {
        // The marker is copied from the pattern, which keeps its letter case: after noon "am/pm"
        // gives "pm" and "AM/PM" gives "PM". The "ampm" form below has no such halves to copy and
        // gives capitals.
        out.append(pattern, pm ? i + 3 : i, 2);
        i += 5;
      } else if (StartsWithNoCase(pattern, i, "a/p")) {
        out += pattern[pm ? i + 2 : i];
        i += 3;
      } else if (StartsWithNoCase(pattern, i, "ampm")) {
        out += pm ? "PM" : "AM";
        i += 4;
      } else {
        out += c;
        ++i;
      }
      last = 'A';
      continue;
    }
    // Punctuation and spaces leave `last` alone, as quoted text does, so the colon in "hh:mm" does
    // not separate the minutes from their hour.
    if (letter < 'A' || letter > 'Z') {
      out += c;
      ++i;
      continue;
    }
    size_t count = 1;
    while (i + count < pattern.size() && Upper(pattern[i + count]) == letter) ++count;
    // Only an m run whose preceding letter run was h becomes minutes. `last` is then N, so in
    // "hh:mm mm" the second mm is the month.
    if (letter == 'M' && last == 'H') letter = 'N';
    switch (letter) {
      case 'Y':
        // tm_year counts from 1900: a value of 124 gives "24" for yy and "2024" for three or more
        // letters.
        out += count <= 2 ? Padded((t.tm_year + 1900) % 100, 2) : Padded(t.tm_year + 1900, 4);
        break;
      case 'M':
        // For March, m gives "3", mm "03", mmm "Mar" and four or more letters "March". tm_mon
        // counts from 0, hence the 1 added for digits but not for the name tables.
        if (count <= 2)
          out += Padded(t.tm_mon + 1, static_cast<int>(count));
        else
          out += count == 3 ? ShortMonths[t.tm_mon] : LongMonths[t.tm_mon];
        break;
      case 'D':
        if (count <= 2)
          out += Padded(t.tm_mday, static_cast<int>(count));
        else
          out += count == 3 ? ShortDays[t.tm_wday] : LongDays[t.tm_wday];
        break;
      case 'H': {
        int hour = t.tm_hour;
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        if (twelveHour) hour = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
        out += Padded(hour, count >= 2 ? 2 : 1);
        break;
      }
      case 'N':
        out += Padded(t.tm_min, count >= 2 ? 2 : 1);
        break;
      case 'S':
        out += Padded(t.tm_sec, count >= 2 ? 2 : 1);
        break;
      case 'Z':
        // Seven milliseconds give "007" for zzz but "7" for z or zz.
        out += Padded(millisecond, count >= 3 ? 3 : 1);
        break;
      default:
        // Letters without a meaning are copied as written, but they still replace `last`, so an m
        // after them is a month again.
        out.append(pattern, i, count);
        break;
    }
    last = letter;
    i += count;
  }
  return out;
}

BuiltinResult BuiltinSystem(BuiltinContext& call) {
  TEngine& engine = call.engine;
  Cell term = call.Arg(1);
  if (term.tag != STR) return BuiltinResult::Fail;
  Cell functor = engine.ReadHeap(term.value);
  const std::string& name = engine.ReadTerm(functor.tag).name;
  auto arg = [&](int k) { return engine.DerefCell(engine.ReadHeap(term.value + k)); };

  if (functor.value == 2) {
    // A two-argument term with any other name succeeds without doing anything, whereas an unknown
    // one-argument name fails at the end.
    if (!SameName(name, "renameFile")) return BuiltinResult::Succeed;
    fs::path from, to;
    if (!PathArgument(engine, arg(1), from) || !PathArgument(engine, arg(2), to)) return BuiltinResult::Fail;
    // symlink_status examines a link itself rather than its target, so even a link pointing
    // nowhere counts as an existing name.
    std::error_code ec;
    // Refuse to replace an existing file, as the original platform's rename does.
    if (fs::exists(fs::symlink_status(to, ec))) return BuiltinResult::Fail;
    fs::rename(from, to, ec);
    return Result(!ec);
  }
  if (functor.value != 1) return BuiltinResult::Fail;

  Cell target = arg(1);
  if (SameName(name, "getDir")) {
    // The answer needs an unbound argument; an already bound one fails rather than being compared.
    if (target.tag != REF || engine.CurrentDirectory.empty()) return BuiltinResult::Fail;
    return call.Return(target, call.NewText(engine.CurrentDirectory.string()));
  }
  fs::path path;
  std::error_code ec;
  if (SameName(name, "changeDir") || SameName(name, "selectDir")) {
    if (!PathArgument(engine, target, path) || !ExistingDirectory(path)) return BuiltinResult::Fail;
    // as the process's own directory would read after a change: absolute, links resolved
    fs::path changed = fs::canonical(path, ec);
    if (ec) return BuiltinResult::Fail;
    // Assigned only after every check has passed, so a failed change keeps the previous directory.
    engine.CurrentDirectory = changed;
    return BuiltinResult::Succeed;
  }
  if (SameName(name, "makeDir")) {
    if (!PathArgument(engine, target, path)) return BuiltinResult::Fail;
    // create_directory makes only the last component, and it returns false without an error when
    // the directory already exists; both a missing parent and an existing directory therefore
    // fail.
    return Result(fs::create_directory(path, ec) && !ec);
  }
  if (SameName(name, "dirExists")) return Result(PathArgument(engine, target, path) && ExistingDirectory(path));
  if (SameName(name, "fileExists")) {
    if (!PathArgument(engine, target, path)) return BuiltinResult::Fail;
    // Links are followed here, so a link to a directory is not a file and one pointing nowhere
    // does not exist.
    fs::file_status status = fs::status(path, ec);
    return Result(!ec && fs::exists(status) && !fs::is_directory(status));
  }
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinPrint(BuiltinContext& call) {
  TEngine& engine = call.engine;
  for (int i = 1; i <= call.arity; ++i) {
    Cell c = call.Arg(i);
    // Chosen afresh for each argument: an SSTR is written without quotes, anything else with them.
    engine.QuoteTexts = c.tag != SSTR;
    engine.WriteCell(c);
  }
  // Quoting is left switched on whatever it was before the call.
  engine.QuoteTexts = true;
  engine.PutText(std::string(), 0, true);
  return BuiltinResult::Succeed;
}

BuiltinResult BuiltinNl(BuiltinContext& call) {
  call.engine.PutText(std::string(), 1, true);
  return BuiltinResult::Succeed;
}

// No h comes before this mm, so it is the month; in the time pattern below it follows hh and gives
// minutes.
BuiltinResult BuiltinDatenow(BuiltinContext& call) { return BindFormattedNow(call, "mm/dd/yyyy"); }

// Without an am/pm marker the hours run from 00 to 23.
BuiltinResult BuiltinTimenow(BuiltinContext& call) { return BindFormattedNow(call, "hh:mm:ss"); }

}  // namespace quorvel
