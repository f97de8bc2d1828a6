/*
 * Answers Lisp calls about the machine the program runs on: clock, folders, command line,
 * environment, disks, memory and user. The functions bound in the table at the end take the
 * machine and an argument list, and most check that list left to right before asking the system,
 * so the first mistake decides the message. Answers go back as new atoms or lists, and a failed
 * check returns what m.fail gives. The date texts run through formatDateTime and generalDateText,
 * which other units can call too and which build a TimeLocale for each call.
 */
#include "system/sysinfo.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/atoms.h"
#include "core/handlers.h"
#include "core/stringatoms.h"
#include "numeric/format.h"
#include "numeric/numutil.h"
#include "platform/paths.h"
#include "system/files.h"

// POSIX defines this variable but leaves its declaration to the program; sysEnv walks it when
// asked by number.
extern char** environ;

namespace ql {

namespace fs = std::filesystem;

namespace {

// The locale's time texts, from the environment's LC_TIME.
class TimeLocale {
 public:
  // The empty name takes the locale from the environment, and newlocale returns null when that
  // locale is not installed.
  TimeLocale() : loc_(newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr))) {
    // The "C" locale is built into the library, so the later langinfo and strftime calls get a
    // real handle; a null one would be undefined behaviour there.
    if (!loc_) loc_ = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
  }
  // The object owns loc_, so pass it by reference as timeMarker does: a copy would free the same
  // handle twice.
  ~TimeLocale() { freelocale(loc_); }
  Text item(nl_item i) const { return fromUtf8(nl_langinfo_l(i, loc_)); }
  // The first character of the format between its fields.
  char16_t separator(nl_item format, char16_t fallback) const {
    Text f = item(format);
    for (std::size_t i = 0; i < f.size(); ++i) {
      // A "%" and the letter after it are stepped over together. For "%d.%m.%Y" the scan skips
      // "%d" and returns "."; for "%m/%d/%y" it returns "/". A format of nothing but fields and
      // blanks gives the fallback.
      if (f[i] == u'%') {
        ++i;
        continue;
      }
      if (f[i] != u' ') return f[i];
    }
    return fallback;
  }
  Text strftime(const char* format, const std::tm& t) const {
    char buf[128];
    // strftime_l returns 0 when the text does not fit and leaves buf unspecified, so the length
    // must come from n: an oversized text becomes an empty one.
    std::size_t n = strftime_l(buf, sizeof buf, format, &t, loc_);
    return fromUtf8(std::string_view(buf, n));
  }

 private:
  locale_t loc_;
};

// Keeps the last two decimal digits of a value that must not be negative: 7 gives "07" and 123
// gives "23".
Text twoDigits(int v) {
  return Text(1, char16_t(u'0' + v / 10 % 10)) + char16_t(u'0' + v % 10);
}
Text number(int v) { return ascii(std::to_string(v)); }

// The run of one letter (case-blind) at `i` of the format.
std::size_t runOf(TextView f, std::size_t i) {
  // The character at `i` counts itself, so `i` must lie inside the format. "ddDD" at 0 gives 4,
  // and at 3 gives 1.
  std::size_t n = 1;
  while (i + n < f.size() && toUpperChar(f[i + n]) == toUpperChar(f[i])) ++n;
  return n;
}

bool startsWithCaseBlind(TextView f, std::size_t i, TextView what) {
  // The length test comes first so that the comparison never sees a shortened piece. `i` may be at
  // most f.size(), since the unsigned subtraction would wrap beyond it.
  return f.size() - i >= what.size() && equalsIgnoreCase(f.substr(i, what.size()), what);
}

// The 12-hour marker at `i` of the format, its text and length (0: none);
// AMPM writes the texts of this machine's locale.
std::size_t timeMarker(TextView f, std::size_t i, const std::tm& t, const TimeLocale& loc, Text& text) {
  const bool afternoon = t.tm_hour >= 12;
  if (!startsWithCaseBlind(f, i, u"AMPM")) return hourMarker(f, i, afternoon, text);
  text = loc.item(afternoon ? PM_STR : AM_STR);
  // The length is that of the four letters in the format, not of the locale's text. A locale with
  // empty AM/PM texts still reports a marker, so the hours still go to the 12-hour clock.
  return 4;
}

Text stringArgText(Obj* x) { return stringText(x); }

// ---- builtins without arguments ----

Ref sysGetTick(Machine& m, Obj*) {
  timespec ts{};
  // This clock starts at boot and, unlike CLOCK_MONOTONIC, also counts the time the machine was
  // suspended.
  clock_gettime(CLOCK_BOOTTIME, &ts);
  const uint64_t ms = uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
  // The milliseconds are cut to 32 bits and read as signed: after 2147483647, about 24.8 days, the
  // next value is -2147483648, and after about 49.7 days the count passes 0 again. Differences
  // between ticks must allow for that.
  return MakeFixed(m, int32_t(uint32_t(ms)));
}

Ref sysCompName(Machine& m, Obj*) {
  char name[256] = {};
  // The last byte of the zeroed buffer is withheld from gethostname, so a name cut to fit is still
  // terminated.
  if (gethostname(name, sizeof name - 1) != 0) return MakeString(m, u"Unknown");
  return MakeString(m, fromUtf8(name));
}

Ref sysSysDir(Machine& m, Obj*) {
  Dl_info info{};
  // The folder comes from the loaded object that holds getpid, in an ordinary dynamically linked
  // program the C library. When dladdr finds no object the result is an empty string, not an
  // error.
  if (!dladdr(reinterpret_cast<void*>(&::getpid), &info) || !info.dli_fname) return MakeString(m, u"");
  return MakeString(m, fromUtf8(fs::path(info.dli_fname).parent_path().string()));
}

Ref sysWinDir(Machine& m, Obj*) { return MakeString(m, u"/usr/bin"); }

Text tmpFolder() {
  const char* own = std::getenv("TMPDIR");
  // An unset and an empty TMPDIR both mean /tmp. The closing slash is added when absent, so
  // "/var/tmp" comes back as "/var/tmp/" and a file name can be appended directly.
  std::string folder = own && *own ? own : "/tmp";
  if (!folder.ends_with('/')) folder += '/';
  return fromUtf8(folder);
}

Ref sysTmpDir(Machine& m, Obj*) { return MakeString(m, tmpFolder()); }

// Joins folder, at most three characters of the prefix, the low 16 bits in hex without padding,
// and ".TMP". Folder "/tmp", prefix "report" and number 0x1A2B give "/tmp/rep1A2B.TMP"; number 10
// with the same texts gives "/tmp/repA.TMP".
Text tmpFileName(TextView folder, TextView prefix, uint32_t number) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", number & 0xFFFF);
  Text name(folder);
  if (!name.ends_with(u'/')) name += u'/';
  return name + Text(prefix.substr(0, 3)) + ascii(hex) + u".TMP";
}

// With the number 0 a new empty file is made, owner-only, on the first
// free number from a random start; any other number only forms the name.
Ref sysTmpFile(Machine& m, Obj* args) {
  if (m.isNil(args)) return m.fail(u"Опущены параметры sysTmpFile");
  Obj* folder = first(args);
  if (!folder || !folder->isAtom()) return m.fail(u"Первый аргумент sysTmpFile - не атом");
  if (!isStringAtom(folder)) return m.fail(u"Первый аргумент sysTmpFile - не строка");
  if (m.isNil(rest(args))) return m.fail(u"Опущены 2-й и 3-й аргументы sysTmpFile");
  Obj* prefix = argAt(args, 1);
  if (!prefix || !prefix->isAtom()) return m.fail(u"Второй аргумент sysTmpFile - не атом");
  if (!isStringAtom(prefix)) return m.fail(u"Второй аргумент sysTmpFile - не строка");
  if (m.isNil(rest(rest(args)))) return m.fail(u"Опущен 3-й аргумент sysTmpFile");
  Obj* number = argAt(args, 2);
  if (!number || !number->isAtom()) return m.fail(u"Третий аргумент sysTmpFile - не атом");
  if (!(asAtom(number)->cls & Cls::Fixed)) return m.fail(u"Третий аргумент sysTmpFile должен иметь тип FIXED");
  int64_t n = 0;
  smallValue(asAtom(number), n);
  // The test looks at 32 bits while the name uses 16. So 65536 counts as a number given by the
  // caller: no file is made and the hex part is "0".
  if (uint32_t(n) != 0) return MakeString(m, tmpFileName(stringText(folder), stringText(prefix), uint32_t(n)));
  const uint32_t start = std::random_device{}() & 0xFFFF;
  // Adding k modulo 65536 visits each 16-bit number once whatever the start, and skipping 0 leaves
  // 65535 names to try.
  for (uint32_t k = 0; k < 0x10000; ++k) {
    const uint32_t candidate = (start + k) & 0xFFFF;
    if (candidate == 0) continue;
    const Text name = tmpFileName(stringText(folder), stringText(prefix), candidate);
    if (!isWholePath(toUtf8(name))) break;
    // O_EXCL makes the test for an existing file and its creation one step, so two processes
    // cannot both get the same name. Checking first and opening afterwards would lose that.
    const int fd = ::open(toUtf8(name).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return MakeString(m, name);
    }
    // A taken name is the one failure that another number can cure. A missing folder or a refused
    // permission would repeat for each candidate, so the search ends and the caller gets an empty
    // string.
    if (errno != EEXIST) break;
  }
  return MakeString(m, u"");
}

Ref sysOsVer(Machine& m, Obj*) {
  utsname u{};
  if (uname(&u) != 0) return MakeString(m, u"Unknown");
  // The zeros remain for whatever sscanf cannot read. Release "6.8.0-45-generic" gives
  // "002/006/008", and one that starts with no number gives "002/000/000".
  int major = 0, minor = 0;
  std::sscanf(u.release, "%d.%d", &major, &minor);
  char head[32];
  std::snprintf(head, sizeof head, "002/%03d/%03d", major, minor);
  std::string pretty;
  std::ifstream release("/etc/os-release");
  for (std::string line; std::getline(release, line);)
    if (line.starts_with("PRETTY_NAME=")) {
      // 12 is the length of "PRETTY_NAME=". The quotes go only as a pair, and the size test keeps
      // a lone quote from counting as both ends. An absent file or field leaves the numeric head
      // alone.
      pretty = line.substr(12);
      if (pretty.size() >= 2 && pretty.front() == '"' && pretty.back() == '"') pretty = pretty.substr(1, pretty.size() - 2);
    }
  std::string text = head;
  if (!pretty.empty()) text += " " + pretty;
  return MakeString(m, fromUtf8(text));
}

// 1 the development environment, 3 the automation server.
Ref sysMode(Machine& m, Obj*) { return MakeFixed(m, m.program == Server ? 3 : 1); }

Ref sysHome(Machine& m, Obj*) {
  return MakeString(m, m.program == Server ? m.workingHome : fromUtf8(homeFolder().string()));
}

// The entry at index 0 is not counted, though sysArgv can return it. The result is thus the
// highest index for which sysArgv gives a string.
Ref sysArgc(Machine& m, Obj*) { return MakeFixed(m, int64_t(m.cmdArgs.size()) - 1); }

// ---- builtins with arguments ----

Ref sysArgv(Machine& m, Obj* args) {
  if (m.isNil(args)) return m.fail(u"Опущен аргумент у sysArgv");
  Obj* x = first(args);
  if (!x || !x->isAtom()) return m.fail(u"Аргумент sysArgv - не атом");
  if (!(asAtom(x)->cls & Cls::Fixed)) return m.fail(u"Аргумент sysArgv - не число FIXED");
  if (!m.isNil(rest(args))) return m.fail(u"Более одного аргумента у функции sysArgv");
  int64_t i = 0;
  const bool small = smallValue(asAtom(x), i);
  // The sign is read from the number's text, so it is also seen on a number too large for
  // smallValue. This test must precede the index conversion below, where a negative value would
  // become a huge one.
  if (asAtom(x)->storedName().starts_with(u'-')) return m.fail(u"У функции sysArgv отрицательный аргумент");
  // An index past the end, or one too large to be read, is no error: it gives NIL.
  if (!small || i >= int64_t(m.cmdArgs.size())) return m.nil;
  return MakeString(m, m.cmdArgs[std::size_t(i)]);
}

Ref sysEnv(Machine& m, Obj* args) {
  if (m.isNil(args)) return m.fail(u"Опущен аргумент у sysEnv");
  Obj* x = first(args);
  if (!x || !x->isAtom()) return m.fail(u"Аргумент sysEnv - не атом");
  const uint32_t cls = asAtom(x)->cls;
  if (!(cls & (Cls::Fixed | Cls::String))) return m.fail(u"Аргумент sysEnv - не число FIXED и не строка");
  if (!m.isNil(rest(args))) return m.fail(u"Более одного аргумента у функции sysEnv");
  std::string value;
  // A name yields the variable's value, while a number yields the whole entry with its "NAME="
  // part.
  if (cls & Cls::String) {
    const std::string name = toUtf8(stringArgText(x));
    if (name.empty()) return m.fail(u"У функции sysEnv аргумент равен пустой строке");
    if (const char* v = std::getenv(name.c_str())) value = v;
  } else {
    int64_t i = 0;
    if (!smallValue(asAtom(x), i) || i < 1 || i > 100)
      return m.fail(u"У функции sysEnv аргумент за пределами диапазона [1,100]");
    // The walk starts at the first entry although one index is wanted, because the list ends with
    // a null pointer and its length is unknown: indexing directly with 100 in a list of 30 would
    // read past that end.
    for (int64_t k = 1; environ && environ[k - 1]; ++k)
      if (k == i) value = environ[k - 1];
  }
  // A variable that is set but empty cannot be told from one that does not exist: both give NIL.
  return value.empty() ? Ref(m.nil) : Ref(MakeString(m, fromUtf8(value)));
}

std::tm localNow() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

Ref dateOrTime(Machine& m, Obj* args, bool date, const char16_t* notString) {
  std::tm t = localNow();
  if (m.isNil(args)) {
    char buf[40];  // room for any int the fields could hold
    // The default date puts the month first: 9 March 2024 is "03-09-2024".
    if (date) std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
    else std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return MakeString(m, ascii(buf));
  }
  if (!isStringAtom(first(args))) return m.fail(notString);
  if (date) {
    // Hour, minute and second codes in a SYSDATE format therefore show midnight, not the current
    // time.
    t.tm_hour = t.tm_min = t.tm_sec = 0;
  } else {  // a time alone stands on the day count's zero
    // These fields say Saturday, 30 December 1899: tm_year counts from 1900 and tm_mon from 0. A
    // "yyyy" in a SYSTIME format thus shows 1899.
    t.tm_year = -1, t.tm_mon = 11, t.tm_mday = 30, t.tm_wday = 6;
  }
  return stringResult(m, date ? u"sysDate" : u"sysTime", formatDateTime(stringText(first(args)), t));
}

Ref sysDate(Machine& m, Obj* args) { return dateOrTime(m, args, true, u"sysDate - параметр должен быть строкой"); }
Ref sysTime(Machine& m, Obj* args) { return dateOrTime(m, args, false, u"sysTime - параметр должен быть строкой"); }

// The path argument of SYSDISKSPACE and SYSDRIVETYPE; nullptr after failing.
const Atom* rootArg(Machine& m, Obj* args, const char16_t* name) {
  // The checks run from missing to wrong kind to wrong class. After nullptr the failure is already
  // recorded, so the callers return m.errState without a message of their own.
  Obj* x = first(args);
  if (m.isNil(x)) return m.fail(Text(name) + u": опущен параметр"), nullptr;
  if (!x->isAtom()) return m.fail(Text(name) + u": параметр - не атом"), nullptr;
  if (!isStringAtom(x)) return m.fail(Text(name) + u": параметр - не строка"), nullptr;
  return asAtom(x);
}

Ref byteCount(Machine& m, uint64_t v) {
  // The 64-bit count is passed as two 32-bit halves, low half first. 5368709120 bytes, for
  // instance, go in as 1073741824 and 1.
  return floatResult(m, u"SYSGETDISKSPACE", HiLoToDbl(int32_t(uint32_t(v)), int32_t(uint32_t(v >> 32))));
}

Ref diskSpace(Machine& m, Obj* args) {
  const Atom* root = rootArg(m, args, u"SYSGETDISKSPACE");
  if (!root) return m.errState;
  const std::string path = toUtf8(stringText(root));
  struct statvfs s {};
  if (!isWholePath(path) || statvfs(path.c_str(), &s) != 0) return m.nil;
  // statvfs counts its blocks in units of f_frsize; f_bsize is the preferred transfer size and can
  // differ.
  const uint64_t unit = s.f_frsize;
  // The order is space open to ordinary users, total space, and all free space including the part
  // reserved for the superuser. A path that cannot be queried gave NIL above, not an error.
  return listOf(m, {byteCount(m, s.f_bavail * unit), byteCount(m, s.f_blocks * unit), byteCount(m, s.f_bfree * unit)});
}

Ref sysGetDiskSpace(Machine& m, Obj* args) {
  return withDumpNames(m, args, u"sysGetDiskSpace", u"SYSGETDISKSPACE", diskSpace);
}

bool removableDevice(dev_t dev) {
  char path[96];
  // A partition's folder in sysfs has no "removable" file, but its parent, the whole disk, has.
  // The first file that yields a number decides; a device with neither counts as not removable.
  for (const char* tail : {"removable", "../removable"}) {
    std::snprintf(path, sizeof path, "/sys/dev/block/%u:%u/%s", major(dev), minor(dev), tail);
    std::ifstream in(path);
    int flag = 0;
    if (in >> flag) return flag == 1;
  }
  return false;
}

int32_t driveType(const std::string& path) {
  struct statfs fsInfo {};
  struct stat st {};
  // Both calls are needed: statfs tells the file system's type, stat the device number for the
  // removable test. Code 1 covers any path that fails here.
  if (!isWholePath(path) || statfs(path.c_str(), &fsInfo) != 0 || stat(path.c_str(), &st) != 0) return 1;
  // The field's type is signed and differs in width between platforms. Cut to 32 unsigned bits, a
  // number with its top bit set such as 0xFF534D42 matches its label on all of them.
  switch (uint32_t(fsInfo.f_type)) {
    case 0x01021994u:  // tmpfs
    case 0x858458F6u:  // ramfs
      return 6;
    case 0x6969u:      // nfs
    case 0x517Bu:      // smb
    case 0xFF534D42u:  // cifs
    case 0xFE534D42u:  // smb2
    case 0x564C:       // ncp
      return 4;
    case 0x9660u:      // iso9660
    case 0x15013346u:  // udf
      return 5;
    default:
      return removableDevice(st.st_dev) ? 2 : 3;
  }
}

Ref driveTypeWork(Machine& m, Obj* args) {
  const Atom* root = rootArg(m, args, u"SYSGETDRIVETYPE");
  if (!root) return m.errState;
  return MakeFixed(m, driveType(toUtf8(stringText(root))));
}

Ref sysGetDriveType(Machine& m, Obj* args) {
  return withDumpNames(m, args, u"sysGetDriveType", u"SYSGETDRIVETYPE", driveTypeWork);
}

Ref logicalDrives(Machine& m, Obj* args) {
  if (!m.isNil(args)) return m.fail(u"SYSGETDLOGICALRIVES: параметры недопустимы");
  return bitsResult(m, 0);
}

Ref sysGetLogicalDrives(Machine& m, Obj* args) {
  return withDumpNames(m, args, u"sysGetLogicalDrives", u"SYSGETDLOGICALRIVES", logicalDrives);
}

Ref sysGetUserName(Machine& m, Obj* args) {
  if (!m.isNil(args)) return m.fail(u"sysGetUserName: параметры недопустимы");
  // The effective user is asked for, which differs from the one who logged in when the program
  // runs under changed rights. A user without an account entry gives an empty string.
  const passwd* pw = getpwuid(geteuid());
  return MakeString(m, pw ? fromUtf8(pw->pw_name) : Text());
}

// A field of a /proc file in kB, as bytes.
int64_t procBytes(const char* file, const std::string& field) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(field + ":")) return std::atoll(line.c_str() + field.size() + 1) * 1024;
  return 0;
}

Ref sysGetMemStatus(Machine& m, Obj* args) {
  if (!m.isNil(args)) return m.fail(u"sysGetMemStatus: параметры недопустимы");
  const int64_t total = procBytes("/proc/meminfo", "MemTotal"), avail = procBytes("/proc/meminfo", "MemAvailable");
  const int64_t swapTotal = procBytes("/proc/meminfo", "SwapTotal"), swapFree = procBytes("/proc/meminfo", "SwapFree");
  const int64_t addressSpace = sizeof(void*) == 8 ? int64_t(1) << 47 : int64_t(3) << 30;
  const int64_t used = procBytes("/proc/self/status", "VmSize");
  // Integer division drops the fraction: 16000 in total with 4000 available gives 75. The test
  // avoids dividing by zero when the total could not be read and came back as 0.
  const int64_t load = total > 0 ? (total - avail) * 100 / total : 0;
  // The order is load in percent, physical memory total and available, the same two with swap
  // added, then address space total and unused. Each figure but the address space rests on a
  // separate read of its file, so they may differ by a moment.
  return listOf(m, {MakeFixed(m, load), MakeFixed(m, total), MakeFixed(m, avail), MakeFixed(m, total + swapTotal),
                  MakeFixed(m, avail + swapFree), MakeFixed(m, addressSpace), MakeFixed(m, addressSpace - used)});
}

Ref sysMetrics(Machine& m, Obj* args) {
  Obj* x = first(args);
  if (m.isNil(x)) return m.fail(u"sysMetrics: опущен параметр");
  if (!x->isAtom()) return m.fail(u"sysMetrics: параметр - не атом");
  if (!(asAtom(x)->cls & Cls::Fixed)) return m.fail(u"sysMetrics: параметр - не FIXED");
  int64_t index = 0;
  smallValue(asAtom(x), index);
  return MakeFixed(m, m.host->systemMetric(int32_t(index)));
}

// The rows without a third text are the builtins that already pass their names through
// withDumpNames.
const Binding sysInfoBindings[] = {
    {u"SYSGETTICK", sysGetTick, u"sysGetTick"},
    {u"SYSCOMPNAME", sysCompName, u"sysCompName"},
    {u"SYSSYSDIR", sysSysDir, u"sysSysDir"},
    {u"SYSWINDIR", sysWinDir, u"sysWinDir"},
    {u"SYSTMPDIR", sysTmpDir, u"sysTmpDir"},
    {u"SYSTMPFILE", sysTmpFile, u"sysTmpFile"},
    {u"SYSOSVER", sysOsVer, u"sysOsVer"},
    {u"SYSMODE", sysMode, u"sysMode"},
    {u"SYSHOME", sysHome, u"sysHome"},
    {u"SYSARGC", sysArgc, u"sysArgc"},
    {u"SYSARGV", sysArgv, u"sysArgv"},
    {u"SYSENV", sysEnv, u"sysEnv"},
    {u"SYSDATE", sysDate, u"sysDate"},
    {u"SYSTIME", sysTime, u"sysTime"},
    {u"SYSDISKSPACE", sysGetDiskSpace},
    {u"SYSDRIVETYPE", sysGetDriveType},
    {u"SYSLOGICALDRIVES", sysGetLogicalDrives},
    {u"SYSUSERNAME", sysGetUserName, u"sysGetUserName"},
    {u"SYSMEMSTATUS", sysGetMemStatus, u"sysGetMemStatus"},
    {u"SYSMETRICS", sysMetrics, u"sysMetrics"},
};

}  // namespace

Ref listOf(Machine& m, const std::vector<Ref>& items) {
  Ref result = m.nil;
  // cons puts an item in front, so walking from the back keeps the order. With no items the result
  // is NIL.
  for (auto it = items.rbegin(); it != items.rend(); ++it) result = m.cons(it->get(), result.get());
  return result;
}

Text generalDateText(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  TimeLocale loc;
  Text text = loc.strftime("%x", tm);
  // One non-zero field is enough to add the time, so a second past midnight shows it.
  if (tm.tm_hour || tm.tm_min || tm.tm_sec) text += u" " + loc.strftime("%X", tm);
  return text;
}

Text formatDateTime(TextView f, const std::tm& t) {
  TimeLocale loc;
  Text out, marker;
  bool twelveHours = false;  // a marker anywhere puts the hours on the 12-hour clock
  // The format is scanned for a marker before anything is written, because one at the end, as in
  // "h:nn AMPM", must already change the hour in front of it.
  for (std::size_t i = 0; i < f.size() && !twelveHours; ++i) twelveHours = timeMarker(f, i, t, loc, marker) > 0;
  // Maps 0 to 12, 12 to 12 and 13 to 1: for 13, (13 + 11) % 12 + 1 = 1.
  const int hour = twelveHours ? (t.tm_hour + 11) % 12 + 1 : t.tm_hour;
  bool afterHour = false;  // m right after an hour field means minutes
  for (std::size_t i = 0; i < f.size();) {
    const char16_t c = toUpperChar(f[i]);
    std::size_t n = runOf(f, i);
    // Markers are tried before the field letters; otherwise the "M" of "AMPM" would be taken for a
    // month or minute code.
    if (const std::size_t taken = timeMarker(f, i, t, loc, marker)) {
      out += marker;
      i += taken;
      continue;
    }
    switch (c) {
      case u'D':
        // The clamped n is also how far the scan moves, so a run of five "d" gives the weekday's
        // name and then the day number for the fifth.
        n = std::min<std::size_t>(n, 4);
        if (n <= 2) out += n == 1 ? number(t.tm_mday) : twoDigits(t.tm_mday);
        else out += loc.item(nl_item((n == 3 ? ABDAY_1 : DAY_1) + t.tm_wday));
        break;
      case u'M':
        n = std::min<std::size_t>(n, 4);
        // In "hh:mm" the "mm" is minutes, and in "dd mm" the month. Three or more letters name the
        // month even after an hour.
        if (afterHour && n <= 2) out += n == 1 ? number(t.tm_min) : twoDigits(t.tm_min);
        else if (n <= 2) out += n == 1 ? number(t.tm_mon + 1) : twoDigits(t.tm_mon + 1);
        else out += loc.item(nl_item((n == 3 ? ABMON_1 : MON_1) + t.tm_mon));
        break;
      case u'Y':
        n = n >= 4 ? 4 : 2;
        out += n == 4 ? number(t.tm_year + 1900) : twoDigits((t.tm_year + 1900) % 100);
        break;
      case u'H':
        n = std::min<std::size_t>(n, 2);
        out += n == 1 ? number(hour) : twoDigits(hour);
        break;
      case u'N':
        n = std::min<std::size_t>(n, 2);
        out += n == 1 ? number(t.tm_min) : twoDigits(t.tm_min);
        break;
      case u'S':
        n = std::min<std::size_t>(n, 2);
        out += n == 1 ? number(t.tm_sec) : twoDigits(t.tm_sec);
        break;
      case u'/':
        n = 1;
        out += loc.separator(D_FMT, u'/');
        break;
      case u':':
        n = 1;
        out += loc.separator(T_FMT, u':');
        break;
      default:
        n = 1;
        out += f[i];
    }
    // Colons and blanks leave the flag alone, so "hh : mm" still means minutes, while "hh/mm"
    // means the month. The minutes themselves clear it: in "hh:mm mm" the second "mm" is the
    // month.
    if (c == u'H') afterHour = true;
    else if (c != u':' && c != u' ') afterHour = false;
    i += n;
  }
  return out;
}

// A const object at namespace scope is private to its file by default; extern lets other units
// link to the table.
extern const std::span<const Binding> sysInfoTable = sysInfoBindings;

}  // namespace ql
