/*
 * Lets Lisp programs open, read, write, position and close files, keeping the state of an open
 * file in an entry of the machine's FileTable. filOpen fills an entry through openByMode and
 * records its number and mode in the atom's property list; later calls check that list, then find
 * the entry by number or by atom name. The mode picks the path: -1 reads lines by number, 0 reads
 * them in sequence, 1 and 2 append lines to a buffer, and 3 to 5 move BLOBs at a one-based
 * position. Since lines wait in that buffer, taking a length, seeking and closing flush it first.
 * Closing goes through closeEntry, which resets the entry for reuse.
 */
#include "system/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>

#include "core/atoms.h"
#include "core/convert.h"
#include "core/handlers.h"
#include "core/numtext.h"
#include "core/resources.h"
#include "core/stringatoms.h"
#include "platform/dirsearch.h"
#include "platform/failures.h"
#include "platform/paths.h"
#include "text/blobs.h"

namespace ql {

namespace fs = std::filesystem;

namespace {

// Buffered lines reach the system once they amount to this many bytes, 65536, or earlier when
// something flushes them.
constexpr std::size_t OutputBlock = 1 << 16;
// The most bytes a line read can take: decoded, more than MaxStringLength
// characters, so a longer line fails as too long without being read whole.
constexpr std::size_t MaxLineBytes = 3 * (MaxStringLength + 1);

// Writes the whole buffer, going round again when the system takes only part of it or a signal
// interrupts the call. On false, errno holds the reason and callers read it at once.
bool flushOutput(FileEntry& file) {
  std::size_t done = 0;
  while (done < file.output.size()) {
    ssize_t n = ::write(file.fd, file.output.data() + done, file.output.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Only the unwritten tail stays, so a later flush resumes where this one stopped and does
      // not write the same bytes twice.
      file.output.erase(0, done);
      return false;
    }
    done += std::size_t(n);
  }
  file.output.clear();
  return true;
}

// Writes a text and "\n" to a file open in mode 1 or 2; false with errno set
// when the system refuses.
bool writeFileLine(FileEntry& file, TextView text) {
  file.output += toUtf8(text);
  file.output += '\n';
  // True may mean only that the line is buffered. A full disk can therefore show up at a later
  // line, a seek, a length query or the close.
  return file.output.size() < OutputBlock || flushOutput(file);
}

// Closes the entry's file and makes the entry free; 0, or the failure
// number of the lines that could not be written or of the close.
int32_t closeEntry(FileEntry& file) {
  int failure = 0;
  if (file.fd >= 0) {
    // The flush must come before the close, while the descriptor is still valid. Its failure takes
    // precedence over one from close, and a close failure counts only in modes that write.
    if (!flushOutput(file)) failure = errno;
    const bool written = file.mode == 1 || file.mode == 2 || file.mode >= 4;
    if (::close(file.fd) != 0 && !failure && written) failure = errno;
  }
  // The reset also drops the reader, the input, the atom and any lines that could not be written,
  // so callers that need the name or atom afterwards copy them first.
  file = FileEntry();
  return failure ? failureNumber(failure) : 0;
}

Ref writeFailure(Machine& m, TextView who, int32_t failure) {
  return m.fail(Text(who) + u": ошибка при записи. Код=" + decimalText(failure));
}

// Masks the class to its low seven bits and drops the property list, so the atom no longer carries
// a file number or mode.
void plainAtom(Atom* a) {
  a->cls &= 127;
  assign(a->plist, nullptr);
}

// With numbers 1 and 3 in use the answer is 2. A number becomes available again once its entry is
// closed.
int16_t lowestFreeNumber(const FileTable& table) {
  for (int16_t n = 1;; ++n) {
    bool used = false;
    for (const auto& e : table.entries) used = used || e->number == n;
    if (!used) return n;
  }
}

// Opens the file as its mode says; 0, the failure number, or -1 when a
// break or the time limit stopped the scan of mode -1. Only regular files
// are read; writing may also go to a character device (/dev/null).
int32_t openByMode(Machine& m, FileEntry& file, const fs::path& path, int16_t mode) {
  if (!isWholePath(path)) return Failure::BadFileName;
  // The directory is asked first in these two modes, so a missing file answers FileNotFound before
  // any attempt to open it.
  if ((mode == -1 || mode == 3) && !anyEntry(path, 0)) return Failure::FileNotFound;
  if (mode == -1) {
    file.reader = std::make_unique<Fstr>();
    file.reader->DosMode(true);
    int32_t failure = file.reader->fstrOpen(path, [&m] { return m.interrupted(); });
    if (!failure && !file.reader->isOpen()) failure = Failure::FileNotFound;
    if (failure) file.reader.reset();
    return failure;
  }
  // Indexed by mode 0 to 5: mode -1 has returned above and filOpen refuses anything outside the
  // range. Mode 1 empties an existing file, mode 2 adds at its end, and modes 4 and 5 keep its
  // bytes and create it when absent.
  static constexpr int flags[] = {O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC, O_WRONLY | O_CREAT | O_APPEND,
                                  O_RDONLY, O_WRONLY | O_CREAT, O_RDWR | O_CREAT};
  int32_t failure = 0;
  const bool writeOnly = mode == 1 || mode == 2 || mode == 4;
  file.fd = openFile(path, flags[mode], writeOnly, failure);
  if (file.fd < 0) return failure;
  if (mode == 0) file.input = std::make_unique<LineInput>(file.fd);
  return 0;
}

// The file's length, its buffered lines written first; -1 with errno set
// when they cannot be.
int64_t fileLength(FileEntry& file) {
  if (file.reader) return file.reader->length();
  // fstat sees only bytes already written: with the lines "ab" and "cd" still buffered in a new
  // file it would say 0 instead of 6.
  if (!file.output.empty() && !flushOutput(file)) return -1;
  struct stat st;
  return file.fd >= 0 && ::fstat(file.fd, &st) == 0 ? int64_t(st.st_size) : 0;
}

bool isFileAtom(const Obj* x) { return x && x->isAtom() && (static_cast<const Atom*>(x)->cls & Cls::File); }

// The text of an argument: an atom's name, a list's printed form.
Text nameText(Machine& m, Obj* x) {
  if (!x) return m.nil->storedName();
  return x->isAtom() ? asAtom(x)->storedName() : ExprToStr(m, x);
}

// A Lisp file name as the table keeps it: absolute and lexically normal,
// letter case as written.
Text keptPath(TextView name) {
  return fromUtf8(fs::absolute(programPath(name)).lexically_normal().string());
}

// The file number (index 3) or mode (index 5) of a FILE atom's property list.
int16_t plistNumber(Machine& m, Obj* file, int index) {
  // filOpen builds the list as FName, name, FHandle, number, FMode, mode, counted from 0. A
  // missing element gives 0, which is no file number, as those start at 1, but does equal the
  // sequential reading mode.
  Obj* e = argAt(asAtom(file)->plist, index);
  return e && e->isAtom() ? StrToInt(m, asAtom(e)->storedName()) : 0;
}

Ref fixedOrNil(Machine& m, const FileEntry* e, int64_t v) { return e ? Ref(MakeFixed(m, v)) : Ref(m.nil); }

// ---- builtins ----

Ref filOpen(Machine& m, Obj* args) {
  Obj* name = first(args);
  if (!name || !name->isAtom() || (asAtom(name)->cls != 0 && asAtom(name)->cls != Cls::File))
    return m.fail(u"filOpen: недопустимый индикатор у имени файла");
  Atom* atom = asAtom(name);
  const Text path = keptPath(Unquote(nameText(m, argAt(args, 1))));
  const int16_t mode = StrToInt(m, nameText(m, argAt(args, 2)));
  if (mode < -1 || mode > 5) return m.fail(u"filOpen: неверный режим открытия файла");
  FileTable& table = fileTable(m);
  // Paths are compared as kept text, so "/tmp/a/../b.txt" and "/tmp/b.txt" count as the same file,
  // while names differing in letter case, or links to one file, do not.
  for (const auto& e : table.entries)
    if (!e->isFree() && e->path == path) return m.fail(u"filOpen: Файл " + path + u" уже открыт");
  FileEntry* entry = nullptr;
  for (const auto& e : table.entries)
    if (!entry && e->isFree()) entry = e.get();
  if (!entry) {
    // Closed entries are reused before the table grows, so the limit applies to files open at
    // once. The file this atom already names still counts here, because it is closed only later.
    if (int32_t(table.entries.size()) >= m.settings.nFil)
      return m.fail(u"filOpen: Превышено максимальное к-во открытых файлов");
    entry = table.entries.emplace_back(std::make_unique<FileEntry>()).get();
  }
  // The file is opened into a local entry, so a failed open leaves the table's open files,
  // including the atom's earlier one, as they were.
  FileEntry opened;
  if (int32_t failure = openByMode(m, opened, fs::path(toUtf8(path)), mode)) {
    // When the machine has a state atom to answer, such as after a break stopped the scan, it is
    // returned in place of an error message.
    if (Atom* s = m.stateAtom()) return s;
    return m.fail(u"Ошибка при открытии файла " + path + u" код=" + decimalText(failure));
  }
  // Chosen while the atom's earlier file is still open, so the two numbers differ: an atom
  // reopened while it holds number 1 gets 2 if that is free.
  opened.number = lowestFreeNumber(table);
  // The atom names one file: the file it named before is closed.
  for (const auto& e : table.entries)
    if (!e->isFree() && e->atom == atom) closeEntry(*e);
  opened.path = path;
  opened.mode = mode;
  opened.atomName = atom->storedName();
  opened.atom = atom;
  *entry = std::move(opened);
  atom->cls = Cls::File;
  // The property list is consed from its last element to its first; plistNumber relies on the
  // resulting positions, 3 for the number and 5 for the mode.
  Ref props = m.cons(argAt(args, 2) ? argAt(args, 2) : m.nil, m.nil);
  props = m.cons(MakeAtom(m, u"FMode"), props.get());
  props = m.cons(MakeFixed(m, entry->number), props.get());
  props = m.cons(MakeAtom(m, u"FHandle"), props.get());
  props = m.cons(argAt(args, 1) ? argAt(args, 1) : m.nil, props.get());
  props = m.cons(MakeAtom(m, u"FName"), props.get());
  assign(atom->plist, props.get());
  return atom;
}

Ref filClose(Machine& m, Obj* args) {
  if (!args || !args->isPair()) return m.fail(u"filClose: опущен аргумент");
  Obj* file = first(args);
  if (!isFileAtom(file)) return m.fail(u"filClose: аргумент функции - не файл");
  int32_t failure = 0;
  // The atom becomes plain even when no entry has the number or the close fails, so a failed
  // filClose cannot be repeated on it.
  if (FileEntry* e = fileTable(m).byNumber(plistNumber(m, file, 3))) failure = closeEntry(*e);
  plainAtom(asAtom(file));
  return failure ? writeFailure(m, u"filClose", failure) : Ref(m.t);
}

Ref filCloseAll(Machine& m, Obj*) {
  FileTable& table = fileTable(m);
  int32_t failure = 0;
  for (const auto& e : table.entries) {
    if (e->isFree()) continue;
    // Taken out before closeEntry, which clears the entry's own reference.
    Ref atom = e->atom;
    // A failure does not stop the loop: the remaining files are still closed, and the first
    // failure is the one reported.
    if (int32_t f = closeEntry(*e); f && !failure) failure = f;
    plainAtom(asAtom(atom.get()));
  }
  table.entries.clear();
  return failure ? writeFailure(m, u"filCloseAll", failure) : Ref(m.t);
}

Ref filGetLine(Machine& m, Obj* args) {
  Obj* file = first(args);
  if (!isFileAtom(file)) return m.fail(u"filGetLine: первый аргумент - не файл");
  const int16_t number = plistNumber(m, file, 3), mode = plistNumber(m, file, 5);
  if (mode >= 1) return m.fail(u"filGetLine: неверный режим открытия файла");
  FileEntry* e = fileTable(m).byNumber(number);
  if (!e) return m.nil;
  // Sequential reading ignores the line argument; NIL means there is no further line.
  if (mode == 0) {
    std::string line;
    if (!e->input || !e->input->next(line, MaxLineBytes)) return m.nil;
    return stringResult(m, u"filGetLine", decodeTextFile(line));
  }
  Obj* lineArg = argAt(args, 1);
  int32_t k = 0;
  if (!m.isNil(lineArg)) {
    double v = std::nearbyint(ValText(nameText(m, lineArg)));
    k = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
  }
  if (!e->reader || k > e->reader->GlobStr()) return m.nil;
  Text line = e->reader->GetLine(k, MaxLineBytes);
  // The end is tested after the read, because it is GetLine that may run into it; the text it
  // returned is then discarded.
  if (e->reader->Eof()) return m.nil;
  return stringResult(m, u"filGetLine", line);
}

Ref filGetStrCount(Machine& m, Obj* args) {
  Obj* file = first(args);
  if (!isFileAtom(file)) return m.fail(u"filGetStrCount: аргумент - не файл");
  if (plistNumber(m, file, 5) != -1) return m.fail(u"filGetStrCount: неверный режим открытия файла");
  FileEntry* e = fileTable(m).byNumber(plistNumber(m, file, 3));
  if (!e || !e->reader) return m.nil;
  return MakeFixed(m, e->reader->GlobStr());
}

Ref filPutLine(Machine& m, Obj* args) {
  Obj* file = first(args);
  if (!isFileAtom(file)) return m.fail(u"filPutLine: первый аргумент - не файл");
  Obj* expr = argAt(args, 1);
  // A STRING is written as its text, another atom as its name and a list in printed form.
  const Text text = isStringAtom(expr) ? stringText(expr) : nameText(m, expr);
  const int16_t mode = plistNumber(m, file, 5);
  if (mode != 1 && mode != 2) return m.fail(u"filPutLine: неподходящий режим открытия файла");
  FileEntry* e = fileTable(m).byNumber(plistNumber(m, file, 3));
  if (!e) return m.nil;
  if (!writeFileLine(*e, text)) return writeFailure(m, u"filPutLine", failureNumber(errno));
  return m.t;
}

// FILGETBLO and FILPUTBLO: the checks in their order, then the BLOB's bytes
// moved at the place kept by the entry of the atom's name.
Ref moveBlock(Machine& m, Obj* args, bool get) {
  const Text who = get ? u"filGetBlo" : u"filPutBlo";
  Obj* file = first(args);
  if (!isFileAtom(file)) return m.fail(who + u": первый аргумент - не файл");
  const int16_t mode = plistNumber(m, file, 5);
  if (mode != (get ? 3 : 4) && mode != 5)
    return m.fail(who + (get ? u": Неподходящий режим открытия файла" : u": Неверный режим открытия файла"));
  FileEntry* e = fileTable(m).byAtomName(asAtom(file)->storedName());
  // A read that came up short sets pastEnd, and later reads answer NIL until filSeek clears it.
  // Writing ignores the flag.
  if (!e || (get && e->pastEnd)) return m.nil;
  Obj* blob = argAt(args, 1);
  if (!blob || !blob->isAtom() || !(asAtom(blob)->cls & Cls::Blob))
    return m.fail(who + u": тип второго параметра должен быть BLOB");
  BlobSlot* s = blobSlot(m, blob);
  if (!s) return m.nil;
  const int32_t failure = get ? readFileBlock(*e, s->data.span()) : writeFileBlock(*e, s->data.span());
  if (failure) return m.fail(who + u": ошибка при чтении. Код=" + decimalText(failure));
  return m.t;
}

Ref filGetBlo(Machine& m, Obj* args) { return moveBlock(m, args, true); }
Ref filPutBlo(Machine& m, Obj* args) { return moveBlock(m, args, false); }

Ref filSeek(Machine& m, Obj* args) {
  Obj* file = first(args);
  if (!isFileAtom(file)) return m.fail(u"filSeek: " + nameText(m, file) + u" - не файл");
  Obj* pos = argAt(args, 1);
  if (!pos || !pos->isAtom() || !(asAtom(pos)->cls & Cls::Fixed))
    return m.fail(u"filSeek: тип второго параметра должен быть FIXED");
  FileEntry* e = fileTable(m).byAtomName(asAtom(file)->storedName());
  if (!e) return m.nil;
  const Atom* p = asAtom(pos);
  // Besides giving the upper bound, this flushes buffered lines, so they land at the old place
  // before the position moves.
  const int64_t length = fileLength(*e);
  if (length < 0) return writeFailure(m, u"filSeek", failureNumber(errno));
  // Positions run from 1 to the length: in a 10-byte file 10 is accepted and 11 refused, and an
  // empty file has no valid position.
  if (p->numCache != NumCache::Int || p->num.i < 1 || p->num.i > length)
    return m.fail(u"filSeek: позиционирование за пределами файла");
  const int64_t offset = p->num.i - 1;
  e->position = p->num.i;
  e->pastEnd = false;
  if (e->input) e->input->seek(offset);
  // Mode 1 writes at the descriptor's own offset, so that must move too. Mode 2 appends wherever
  // the offset is, and the block modes pass their offset with each call.
  if (e->mode == 1) ::lseek(e->fd, offset, SEEK_SET);
  return m.t;
}

Ref filLoc(Machine& m, Obj* args) {
  Obj* file = first(args);
  if (!isFileAtom(file)) return m.fail(u"filLoc: " + nameText(m, file) + u" - не файл");
  if (plistNumber(m, file, 5) < 3) return m.fail(u"filLoc: функция применима только к BINARY-файлам");
  FileEntry* e = fileTable(m).byAtomName(asAtom(file)->storedName());
  // One-based place of the next block: after a 100-byte BLOB moved at position 1 it is 101, even
  // if the read came up short.
  return fixedOrNil(m, e, e ? e->position : 0);
}

Ref filLof(Machine& m, Obj* args) {
  Obj* file = first(args);
  if (!isFileAtom(file)) return m.fail(u"filLof: " + nameText(m, file) + u" - не файл");
  FileEntry* e = fileTable(m).byNumber(plistNumber(m, file, 3));
  const int64_t length = e ? fileLength(*e) : 0;
  if (length < 0) return writeFailure(m, u"filLof", failureNumber(errno));
  return fixedOrNil(m, e, length);
}

Ref filEof(Machine& m, Obj* args) {
  Obj* file = first(args);
  if (!isFileAtom(file)) return m.fail(u"filEof: " + nameText(m, file) + u" - не файл");
  FileEntry* e = fileTable(m).byNumber(plistNumber(m, file, 3));
  if (!e) return m.nil;
  if (e->input) return truth(m, e->input->atEnd());
  // Block modes report the end only after a short read. With a 10-byte file and a 5-byte BLOB, two
  // reads leave this false; the third finds no bytes and makes it true.
  return truth(m, (e->mode == 3 || e->mode == 5) && e->pastEnd);
}

Ref filExistp(Machine& m, Obj* args) {
  Obj* path = first(args);
  if (!isStringAtom(path)) return m.fail(u"filExistp: параметр должен иметь тип STRING");
  const fs::path name = programPath(stringText(path));
  return truth(m, isWholePath(name) && anyEntry(name, Attr::ReadOnly | Attr::Hidden | Attr::System));
}

const Binding filesBindings[] = {
    {u"FILOPEN", filOpen, u"filOpen"},
    {u"FILCLOSE", filClose, u"filClose"},
    {u"FILCLOSEALL", filCloseAll, u"filCloseAll"},
    {u"FILGETLINE", filGetLine, u"filGetLine"},
    {u"FILGETSTRCOUNT", filGetStrCount, u"filGetStrCount"},
    {u"FILPUTLINE", filPutLine, u"filPutLine"},
    {u"FILGETBLO", filGetBlo, u"filGetBlo"},
    {u"FILPUTBLO", filPutBlo, u"filPutBlo"},
    {u"FILSEEK", filSeek, u"filSeek"},
    {u"FILLOC", filLoc, u"filLoc"},
    {u"FILLOF", filLof, u"filLof"},
    {u"FILEOF", filEof, u"filEof"},
    {u"FILEXISTP", filExistp, u"filExistp"},
};

}  // namespace

FileTable::~FileTable() {
  // Failures are dropped here and nothing is journalled. After closeAll the list is empty and this
  // has nothing to do.
  for (const auto& e : entries) closeEntry(*e);
}

// No caller is left to answer: a file whose lines could not be written is
// reported in a box.
void FileTable::closeAll(Machine& m) {
  for (const auto& e : entries) {
    if (e->isFree()) continue;
    // Name and atom are copied out because closeEntry clears both, and the message, the atom's
    // reset and the journal line still need them.
    Text name = e->atomName;
    Ref atom = e->atom;
    if (int32_t failure = closeEntry(*e))
      m.host->message(writeFailureMessage(name, failure));
    plainAtom(asAtom(atom.get()));
    journalClosed(m, ResourceKind::File, name);
  }
  entries.clear();
}

// Entries are allocated singly, so the pointer survives growth of the table; it dies when
// filCloseAll or closeAll clears the list. A closed entry stays in place but is no longer found.
FileEntry* FileTable::byNumber(int16_t number) {
  for (const auto& e : entries)
    if (!e->isFree() && e->number == number) return e.get();
  return nullptr;
}

FileEntry* FileTable::byAtomName(TextView name) {
  for (const auto& e : entries)
    if (!e->isFree() && e->atomName == name) return e.get();
  return nullptr;
}

bool FileTable::openForOutput(TextView atomName) {
  const FileEntry* e = byAtomName(atomName);
  return e && (e->mode == 1 || e->mode == 2);
}

// Skips the wait for a full block: true means the system has accepted this line and those buffered
// before it. The mode is not checked here; openForOutput answers that.
bool FileTable::writeLineNow(TextView atomName, TextView text) {
  FileEntry* e = byAtomName(atomName);
  return e && writeFileLine(*e, text) && flushOutput(*e);
}

FileTable& fileTable(Machine& m) { return m.resource<FileTable>(ResourceSlot::Files); }

// Reads at the entry's position without using the descriptor's offset. With a 10-byte file,
// position 9 and a 4-byte block, it reads 2 bytes from offset 8, zeroes the other 2, sets pastEnd
// and leaves position at 13. An empty block changes nothing.
int32_t readFileBlock(FileEntry& file, std::span<uint8_t> data) {
  const int64_t offset = file.position - 1;
  std::size_t done = 0;
  int failure = 0;
  while (done < data.size()) {
    ssize_t n = ::pread(file.fd, data.data() + done, data.size() - done, offset + int64_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = n < 0 ? errno : 0;
      break;
    }
    done += std::size_t(n);
  }
  std::fill(data.begin() + std::ptrdiff_t(done), data.end(), uint8_t(0));
  if (done < data.size()) file.pastEnd = true;
  // Advances by the full block size even after a short or failed read, so positions stay in step
  // with whole records.
  file.position += int64_t(data.size());
  return failure ? failureNumber(failure) : 0;
}

int32_t writeFileBlock(FileEntry& file, std::span<const uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::pwrite(file.fd, data.data() + done, data.size() - done, file.position - 1 + int64_t(done));
    if (n < 0 && errno == EINTR) continue;
    // The position stays put on failure, though earlier rounds of the loop may already have
    // written part of the block.
    if (n < 0) return failureNumber(errno);
    done += std::size_t(n);
  }
  file.position += int64_t(data.size());
  return 0;
}

// Both halves are taken as unsigned before joining, so low -1 with high 1 gives 8589934591; a
// signed low half would subtract instead. Results are exact up to 2^53.
double HiLoToDbl(int32_t low, int32_t high) {
  return double(uint32_t(high)) * 4294967296.0 + double(uint32_t(low));
}

// A const at namespace scope has internal linkage by default; extern makes the table reachable
// from other translation units. The span only refers to the array, which lives as long as the
// program.
extern const std::span<const Binding> filesTable = filesBindings;

}  // namespace ql
