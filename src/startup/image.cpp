/*
 * Turns the live machine into one byte string and such a string back into a machine. Writing
 * numbers the atoms and pairs first, so that each link can be stored as an id, and then emits the
 * header, the object records, the global context and the sections. Reading has two stages:
 * parseImage checks the bytes and fills an Image without touching the workspace, and only after
 * the user agrees does ReadImage reset the machine and call rebuild. Sections leave their work as
 * apply steps that run at the end of rebuild. Those steps may hold views into the file's bytes, so
 * the byte string must outlive them.
 */
#include "startup/image.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "core/atoms.h"
#include "core/builtins.h"
#include "core/eval.h"
#include "core/journal.h"
#include "core/numtext.h"
#include "core/structure.h"
#include "core/textutil.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "startup/control.h"
#include "startup/reset.h"
#include "startup/version.h"
#include "startup/wrs.h"
#include "text/blobs.h"
#include "text/hash.h"

namespace ql {

namespace fs = std::filesystem;

// ---- fields ----

void ImageOut::text(TextView t) { block(toUtf8(t)); }

// Once any count has failed to fit, fits keeps answering false, so nothing more is appended here
// and imageBytes drops the whole result.
void ImageOut::block(std::string_view b) {
  if (!fits(b.size(), 32)) return;
  i4(int32_t(b.size()));
  bytes.append(b);
}

// An object that was never numbered gets 0 just as null does, so a link to it reads back as no
// object.
int32_t ImageOut::id(const Obj* o) const {
  if (!o) return 0;
  auto it = ids.find(o);
  return it == ids.end() ? 0 : it->second;
}

// The first short read sets `damaged` for good: later reads give 0 and the position stays, so
// callers may read several fields and test the flag once. The loop starts at the highest byte, so
// the bytes 34 12 (hex) become 0x12 and then 0x1234.
uint32_t ImageIn::get(int n) {
  if (damaged || data_.size() - pos_ < std::size_t(n)) {
    damaged = true;
    return 0;
  }
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | uint8_t(data_[pos_ + std::size_t(i)]);
  pos_ += std::size_t(n);
  return v;
}

// The result is a view into the file's bytes, not a copy. A length that was itself cut short
// arrives as 0 and gives an empty block, with `damaged` already set.
std::string_view ImageIn::block(int32_t n) {
  if (n < 0 || left() < std::size_t(n)) {
    damaged = true;
    return {};
  }
  std::string_view b = data_.substr(pos_, std::size_t(n));
  pos_ += std::size_t(n);
  return b;
}

Text ImageIn::text() { return fromUtf8(block(i4())); }

// Dividing the bytes left avoids the overflow a product could have: with 20 bytes left and records
// of 8, at most 2 are accepted. Callers size their vectors with the result, so a false count
// cannot demand memory beyond what the file's length supports.
int32_t ImageIn::count(int32_t n, std::size_t recordSize) {
  if (n < 0 || std::size_t(n) > left() / recordSize) damaged = true;
  return damaged ? 0 : n;
}

// `objects` must have its final size before the first call, because that size decides which ids go
// into the vector. Negative ids and ids above the record count go into the map, and 0 is ignored
// since it means no object.
void ImageIds::add(int32_t id, std::size_t record) {
  const std::size_t records = objects.size();
  if (id >= 1 && std::size_t(id) <= records) {
    if (dense_.empty()) dense_.assign(records, 0);
    int32_t& slot = dense_[std::size_t(id - 1)];
    if (!slot) slot = int32_t(record + 1);  // the first record with an id counts
  } else if (id != 0) {
    sparse_.try_emplace(id, record);
  }
}

// Gives the record's index, or -1 for an unknown id. An unused vector slot holds 0 and so comes
// out as -1 too.
int64_t ImageIds::find(int32_t id) const {
  if (id >= 1 && std::size_t(id) <= dense_.size()) return int64_t(dense_[std::size_t(id - 1)]) - 1;
  auto it = sparse_.find(id);
  return it == sparse_.end() ? -1 : int64_t(it->second);
}

namespace {

constexpr std::size_t HeaderSize = 48;
// These are smallest sizes: an atom with an empty name takes 16 bytes of ids, 4 of class, 4 of
// name length and 2 single bytes, 26 in all; a pair takes 13.
constexpr std::size_t AtomRecordSize = 4 * 4 + 4 + 4 + 2, PairRecordSize = 3 * 4 + 1;
// The mask is applied on writing and again on rebuilding, so these bits cannot enter the machine
// from a file.
constexpr uint8_t KeptTags = uint8_t(~(Tag::Mark | WalkMark | Tag::Global));
// The class bits that follow from an atom's spelling; parseObjects compares them with what
// nameClass finds.
constexpr uint32_t NameBits = Cls::Fixed | Cls::Bits | Cls::String | Cls::Float | Cls::Rational | Cls::Complex;

// ---- the engine's sections ----

void writeHashTables(Machine& m, ImageOut& out) {
  // The count precedes the records, so the filled slots are counted in a pass of their own. Both
  // loops must skip the same slots, or the reader would lose its place.
  HashSlots& slots = hashSlots(m);
  int16_t n = 0;
  for (int k = 1; k <= HashSlots::Size; ++k) n += slots.table(k) != nullptr;
  out.i2(n);
  for (int k = 1; k <= HashSlots::Size; ++k)
    if (const HashTable* t = slots.table(k).get()) {
      out.i2(int16_t(k));
      if (!out.fits(t->size(), 32)) return;
      out.i4(int32_t(t->size()));
      t->forEach([&](Obj* key, Obj* value) {
        out.i4(out.id(key));
        out.i4(out.id(value));
      });
    }
}

struct HashRecord {
  int slot;
  std::vector<std::pair<int32_t, int32_t>> entries;
};

// The sizes given to count are the least a record can take: 2 bytes of slot and 4 of entry count
// for a table, two 4-byte ids for an entry.
void parseHashTables(Machine&, ImageIn& in, const ImageIds& ids, ImageApply& apply) {
  std::vector<HashRecord> records(std::size_t(in.count(in.i2(), 6)));
  std::vector<bool> seen(HashSlots::Size + 1);
  for (HashRecord& r : records) {
    r.slot = in.i2();
    // The range tests come first so that `seen` is not indexed outside its bounds; a slot that
    // appears twice damages the image.
    if (r.slot < 1 || r.slot > HashSlots::Size || seen[std::size_t(r.slot)]) in.damaged = true;
    if (in.damaged) return;
    seen[std::size_t(r.slot)] = true;
    r.entries.resize(std::size_t(in.count(in.i4(), 8)));
    for (auto& [key, value] : r.entries) {
      key = in.i4();
      value = in.i4();
      // Both ids must name records. Unlike the links of atoms and pairs, 0 is not accepted here.
      if (!ids.known(key) || !ids.known(value)) in.damaged = true;
    }
  }
  apply = [records = std::move(records)](Machine& m, const ImageIds& ids) {
    HashSlots& slots = hashSlots(m);
    // The count is worked out anew as the highest restored slot: tables in slots 2 and 5 give 5.
    // Without records it stays as it is.
    if (!records.empty()) slots.count = 0;
    for (const HashRecord& r : records) {
      auto table = std::make_unique<HashTable>();
      for (auto [key, value] : r.entries) table->put(ids.object(key), ids.object(value));
      slots.table(r.slot) = std::move(table);
      slots.count = std::max(slots.count, r.slot);
    }
    // Slot names come from the HASH atoms that name the slots.
    m.objList.forEach([&](Atom* a) {
      if (int k = (a->cls & Cls::Hash) ? hashHandle(m, a) : 0) slots.name(k) = a->storedName();
    });
  };
}

void writeBlobs(Machine& m, ImageOut& out) {
  BlobTable& t = blobTable(m);
  int16_t n = 0;
  for (const BlobSlot& s : t.slots) n += !s.free;
  out.i2(n);
  for (std::size_t k = 1; k <= t.slots.size(); ++k)
    if (const BlobSlot& s = t.slots[k - 1]; !s.free) {
      out.i2(int16_t(k));
      out.text(s.name);
      out.block(std::string_view(reinterpret_cast<const char*>(s.data.data()), s.data.size()));
    }
}

// `bytes` points into the image file's own bytes, which therefore have to live until the apply
// step has run.
struct BlobRecord {
  int slot;
  Text name;
  std::string_view bytes;
};

// Slots are checked against the size of the running table, so an image with a BLOB in slot 80 is
// refused by a machine that has 50. The least record is 10 bytes: the slot and two lengths.
void parseBlobs(Machine& m, ImageIn& in, const ImageIds&, ImageApply& apply) {
  const int size = int(blobTable(m).slots.size());
  std::vector<BlobRecord> records(std::size_t(in.count(in.i2(), 10)));
  std::vector<bool> seen(std::size_t(size) + 1);
  for (BlobRecord& r : records) {
    r.slot = in.i2();
    if (r.slot < 1 || r.slot > size || seen[std::size_t(r.slot)]) in.damaged = true;
    if (in.damaged) return;
    seen[std::size_t(r.slot)] = true;
    r.name = in.text();
    r.bytes = in.block(in.i4());
  }
  apply = [records = std::move(records)](Machine& m, const ImageIds&) {
    BlobTable& t = blobTable(m);
    t.closeAll(m);  // a stale slot named like a restored BLOB would come first
    for (const BlobRecord& r : records) {
      BlobSlot& s = t.slot(r.slot);
      s.name = r.name;
      s.free = false;
      s.data.assign(std::span(reinterpret_cast<const uint8_t*>(r.bytes.data()), r.bytes.size()));
      t.count = std::max(t.count, r.slot);
    }
  };
}

// A section whose subsystem this program lacks: nothing to write, nothing
// it could restore.
void writeNone(Machine&, ImageOut& out) { out.i2(0); }
// The records are not read, as their layout is unknown here. A count cut short reads as 0 and
// leaves `damaged` set, which parseImage tests afterwards.
void parseNone(Machine&, ImageIn& in, const ImageIds&, ImageApply&) {
  if (in.i2() != 0) in.unsupported = true;
}

// Indexed by ImageSectionKind, so the order must match that enum; it is also the order of the
// sections in the file.
const ImageSection engineSections[] = {
    {writeNone, parseNone}, {writeHashTables, parseHashTables}, {writeBlobs, parseBlobs},
    {writeNone, parseNone}, {writeNone, parseNone},
};

// Windows, dialogs and controls come from the host that has them.
const ImageSection& section(Machine& m, ImageSectionKind kind) {
  if (const ImageSection* own = m.host->imageSection(kind)) return *own;
  return engineSections[int(kind)];
}

// ---- writing ----

Text headerText() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, " %d/%m/%Y %H:%M:%S", &tm);
  Text header = u"Quillane-Image " + versionNumber() + ascii(stamp);
  header.resize(std::max(header.size(), HeaderSize), u' ');
  return header;
}

// Atoms get the first ids and pairs go on from there: 3 atoms and 2 pairs become 1 to 3 and 4 to
// 5. This has to run before any record is written, because an id asked for earlier would be 0.
void numberObjects(Machine& m, ImageOut& out) {
  out.ids.reserve(m.objList.count() + std::size_t(m.cellCount()));
  int32_t next = 0;
  m.objList.forEach([&](Atom* a) { out.ids.emplace(a, ++next); });
  m.heap.forEachPair([&](Obj* p) { out.ids.emplace(p, ++next); });
}

// An open file or active COM object cannot outlive the session, so such an atom is stored with
// class 0 and no property list and comes back as an ordinary atom. The note names it to the user.
void writeAtom(Machine& m, ImageOut& out, Atom* a) {
  const bool file = a->cls & Cls::File, com = a->cls & Cls::Com;
  if (file) m.noteText += u"\nПри сохранении был открыт файл " + a->storedName();
  else if (com) m.noteText += u"\nПри сохранении был активен COM-объект " + a->storedName();
  out.i4(out.id(a));
  out.i4(out.id(a->value));
  out.i4(file || com ? 0 : out.id(a->plist));
  out.i4(out.id(a->context));
  out.i4(file || com ? 0 : int32_t(a->cls));
  out.text(a->storedName());
  out.u1(a->tag & KeptTags);
  // Any nonzero trace becomes 255 in the file, and rebuild turns any nonzero byte back into -1.
  out.u1(a->trace ? 255 : 0);
}

// The whole image, or nothing when a count does not fit its field.
std::optional<std::string> imageBytes(Machine& m) {
  ImageOut out;
  numberObjects(m, out);
  out.bytes = toUtf8(headerText());
  const std::size_t atoms = m.objList.count(), pairs = std::size_t(m.cellCount());
  if (!out.fits(atoms, 32) || !out.fits(pairs, 32)) return std::nullopt;
  // Only an estimate that saves reallocations: 40 bytes an atom leaves 14 for the name beyond the
  // 26 fixed ones. Longer names just make the string grow.
  out.bytes.reserve(HeaderSize + 8 + atoms * 40 + pairs * PairRecordSize + 64);
  out.i4(int32_t(atoms));
  out.i4(int32_t(pairs));
  m.objList.forEach([&](Atom* a) { writeAtom(m, out, a); });
  m.heap.forEachPair([&](Obj* o) {
    Pair* p = asPair(o);
    out.i4(out.id(p));
    out.i4(out.id(p->car));
    out.i4(out.id(p->cdr));
    out.u1(p->tag & KeptTags);
  });
  // A NIL context is stored as 0, which parseObjects accepts; any other id must name a pair.
  out.i4(out.id(m.isNil(m.globCtx.get()) ? nullptr : m.globCtx.get()));
  // A section may stop halfway when a count does not fit; the test of `ok` below then discards
  // everything.
  for (int k = 0; k < int(ImageSectionKind::Count); ++k) section(m, ImageSectionKind(k)).write(m, out);
  if (!out.ok) return std::nullopt;
  return std::move(out.bytes);
}

// (WRITEIMAGE [file]): T when written; NIL without a name or when the user
// keeps the old file. The file is replaced only once it is complete.
Ref lspWriteImage(Machine& m, Obj* args) {
  std::optional<fs::path> path = saveTarget(m, first(args), u"Quillane-Image (*.tvo)|*.tvo", u"Сохраняем образ");
  if (!path) return m.nil;
  std::optional<std::string> bytes = imageBytes(m);
  if (!bytes || !replaceFile(*path, *bytes))
    return m.fail(u"WRITEIMAGE: Не удалось записать файл " + fromUtf8(path->string()));
  return m.t;
}

// ---- reading ----

struct AtomRecord {
  // The links are file ids, not checked while parsing: one that names no record becomes null when
  // rebuild looks it up. The same holds for the car and cdr of a pair.
  int32_t id, value, plist, context;
  uint32_t cls;
  Text name;
  uint8_t tag, trace;
};

struct PairRecord {
  int32_t id, car, cdr;
  uint8_t tag;
};

// The number and string bits MakeAtom gives a name, found without making
// anything.
uint32_t nameClass(Machine& m, TextView name) {
  // The opening quote is tested before any number form, so a quoted number is still a string.
  if (!name.empty() && name[0] == u'"') return Cls::String;
  uint32_t kind = NumKind(name, m.decimalSep);
  if (kind == Cls::Float || kind == Cls::Fixed) return kind;
  bool ampH = name.size() >= 2 && name[0] == u'&' && (name[1] == u'H' || name[1] == u'h');
  if (ampH && IsNumericText(name, m.decimalSep)) return Cls::Bits;
  Text canonical;
  double value = 0;
  // Parsing an image must leave no trace in the machine, so an error raised by ParseRational is
  // taken back. It then yields ~0, which matches no class masked with NameBits, and parseObjects
  // refuses the atom.
  const bool hadError = m.errFlag;
  if (ParseRational(m, name, canonical, value)) {
    bool zero = m.errFlag && !hadError;
    m.errFlag = hadError;
    if (zero) return ~0u;
    return canonical.find(u'/') == Text::npos ? Cls::Fixed : Cls::Rational;
  }
  return IsComplexText(m, name) ? Cls::Complex : 0;
}

// The system atoms the interpreter keeps references to.
constexpr const char16_t* SystemAtoms[] = {u"T",      u"NIL",       u"LAMBDA",   u"NLAMBDA",   u"CLOSURE",
                                           u"ERRSTATE", u"BRKSTATE", u"STOPSTATE", u"FUNCTION", u"EXCEPT",
                                           u"_VER",   u"&REST",     u"&OPTIONAL", u"&KEY",     u"&AUX",
                                           u"&WHOLE"};

// The image read and checked, ready to be applied.
struct Image {
  Text header;
  std::vector<AtomRecord> atoms;
  std::vector<PairRecord> pairs;
  int32_t globCtx = 0;
  ImageIds ids;
  std::vector<ImageApply> sections;
};

bool parseObjects(Machine& m, ImageIn& in, Image& image) {
  const int32_t a = in.i4(), p = in.i4();
  // Done in floating point so that two huge counts cannot overflow, and before the vectors are
  // resized. For example, 10 atoms and 20 pairs need at least 260 + 260 = 520 bytes.
  if (in.damaged || a < 0 || p < 0 ||
      double(a) * AtomRecordSize + double(p) * PairRecordSize > double(in.left()))
    return false;
  image.atoms.resize(std::size_t(a));
  image.pairs.resize(std::size_t(p));
  // Both sizes must be in place before the loops: add depends on the size of `objects`, and isPair
  // on the number of atoms.
  image.ids.atoms = image.atoms.size();
  image.ids.objects.resize(image.atoms.size() + image.pairs.size());
  std::vector<bool> system(std::size(SystemAtoms));
  for (std::size_t r = 0; r < image.atoms.size() && !in.damaged; ++r) {
    AtomRecord& x = image.atoms[r];
    x.id = in.i4();
    x.value = in.i4();
    x.plist = in.i4();
    x.context = in.i4();
    x.cls = uint32_t(in.i4());
    x.name = in.text();
    x.tag = in.u1();
    x.trace = in.u1();
    // rebuild makes number and string atoms from their names, so a stored class that disagrees
    // with the spelling is refused. Apval atoms are exempt because they are added with the stored
    // class.
    if (!(x.cls & Cls::Apval) && (x.cls & NameBits) != nameClass(m, x.name)) return false;
    // Ticks off the system atoms whatever their case. One missing at the end refuses the image,
    // since rebuild looks them up again after linking.
    for (std::size_t s = 0; s < system.size(); ++s)
      if (!system[s] && equalsIgnoreCase(x.name, SystemAtoms[s])) system[s] = true;
    image.ids.add(x.id, r);
  }
  for (std::size_t r = 0; r < image.pairs.size() && !in.damaged; ++r) {
    PairRecord& x = image.pairs[r];
    x.id = in.i4();
    x.car = in.i4();
    x.cdr = in.i4();
    x.tag = in.u1();
    image.ids.add(x.id, image.atoms.size() + r);
  }
  image.globCtx = in.i4();
  if (image.globCtx != 0 && !(image.ids.known(image.globCtx) && image.ids.isPair(image.globCtx))) return false;
  return !in.damaged && std::all_of(system.begin(), system.end(), [](bool b) { return b; });
}

enum class Parsed { Ok, Damaged, Unsupported };

Parsed parseImage(Machine& m, std::string_view bytes, Image& image) {
  image.header = trimBlanks(fromUtf8(bytes.substr(0, HeaderSize)));
  ImageIn in(bytes);
  // skip does not check the length; looksLikeImage has already made sure that the header is there.
  in.skip(HeaderSize);
  if (!parseObjects(m, in, image)) return Parsed::Damaged;
  image.sections.resize(std::size_t(ImageSectionKind::Count));
  for (int k = 0; k < int(ImageSectionKind::Count); ++k) {
    section(m, ImageSectionKind(k)).parse(m, in, image.ids, image.sections[std::size_t(k)]);
    if (in.unsupported) return Parsed::Unsupported;
    if (in.damaged) return Parsed::Damaged;
  }
  // Bytes left over after the last section count as damage too.
  return in.left() == 0 ? Parsed::Ok : Parsed::Damaged;
}

// An atom as the image names it; number atoms carry the value MakeAtom caches.
Atom* restoredAtom(Machine& m, const AtomRecord& x) {
  Atom* a = (x.cls & NameBits) && !(x.cls & Cls::Apval) ? MakeAtom(m, x.name) : m.objList.add(x.name, x.cls);
  // Each record needs an object for others to link to, so a name MakeAtom gives nothing for is
  // added directly.
  if (!a) a = m.objList.add(x.name, x.cls);
  return a;
}

std::chrono::milliseconds restoreStepPause{0};

void progress(Machine& m, int32_t percent) {
  m.host->statusProgress(percent);
  if (restoreStepPause.count() > 0) std::this_thread::sleep_for(restoreStepPause);
}

// Expects a freshly reset machine and an image that parseImage passed. Objects are all made first
// and linked afterwards, because a link may point to a later record or form a cycle.
void rebuild(Machine& m, Image& image) {
  m.echoFlag = false;
  ImageIds& ids = image.ids;
  std::vector<bool> made(image.atoms.size());  // a record that names an atom made before links nothing
  for (std::size_t r = 0; r < image.atoms.size(); ++r) {
    const AtomRecord& x = image.atoms[r];
    std::size_t before = m.objList.count();
    Atom* a = restoredAtom(m, x);
    // An unchanged count means that the name gave an existing atom, which keeps its class, tag and
    // links.
    made[r] = m.objList.count() != before;
    if (made[r]) {
      a->cls = x.cls;
      a->tag = x.tag & KeptTags;
      a->trace = x.trace ? -1 : 0;
    }
    ids.objects[r] = a;
  }
  progress(m, 25);
  // Nothing in the machine links to the new pairs yet, so these references keep them alive until
  // the linking is done.
  std::vector<Ref> pairs;
  pairs.reserve(image.pairs.size());
  for (std::size_t r = 0; r < image.pairs.size(); ++r) {
    pairs.push_back(Ref::adopt(m.heap.newPair()));
    pairs.back()->tag = image.pairs[r].tag & KeptTags;
    ids.objects[image.atoms.size() + r] = pairs.back().get();
  }
  progress(m, 50);
  for (std::size_t r = 0; r < image.atoms.size(); ++r) {
    const AtomRecord& x = image.atoms[r];
    if (!made[r]) continue;
    Atom* a = asAtom(ids.objects[r]);
    assign(a->value, ids.object(x.value));
    assign(a->plist, ids.object(x.plist));
    assign(a->context, ids.object(x.context));
  }
  progress(m, 75);
  for (std::size_t r = 0; r < image.pairs.size(); ++r) {
    Pair* p = asPair(ids.objects[image.atoms.size() + r]);
    assignCar(p, ids.object(image.pairs[r].car));
    assignCdr(p, ids.object(image.pairs[r].cdr));
  }
  m.findSystemAtoms();
  m.globCtx = ids.object(image.globCtx);
  m.globCount = countGlobalBindings(m);
  // The sections come last because they need finished objects: the hash step, for one, finds slot
  // names through the classes of the restored atoms.
  for (ImageApply& apply : image.sections)
    if (apply) apply(m, ids);
  pairs.clear();  // what nothing links to goes now
  progress(m, 100);
  m.host->endStatusProgress();
  m.echoFlag = true;
}

// An empty file still counts as read; looksLikeImage turns it down by its length.
bool readWhole(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool looksLikeImage(std::string_view bytes) {
  return bytes.size() >= HeaderSize && toUpper(fromUtf8(bytes.substr(0, 14))) == u"QUILLANE-IMAGE";
}

}  // namespace

void ReadImage(Machine& m, TextView given) {
  Host& host = *m.host;
  Text name(given);
  if (name.empty()) {
    name = host.chooseOpenFile(u"Quillane-Image (*.tvo)|*.tvo", fromUtf8(homeFolder().string()), u"Выбирайте образ");
    if (name.empty()) return;
  }
  fs::path path = programPath(name);
  std::error_code ignored;
  std::string bytes;
  if (!isWholePath(path) || !fs::is_regular_file(path, ignored) || !readWhole(path, bytes)) {
    host.message(u"Образ " + name + u" не найден!");
    return;
  }
  if (!looksLikeImage(bytes)) {
    host.message(u"Заданный файл - не есть образ Quillane-машины");
    return;
  }
  Image image;
  switch (parseImage(m, bytes, image)) {
    case Parsed::Damaged:
      host.message(u"Образ " + name + u" поврежден: восстановление отменено");
      return;
    case Parsed::Unsupported:
      host.message(u"Образ " + name + u" содержит окна или диалоги, которые эта версия не восстанавливает");
      return;
    case Parsed::Ok:
      break;
  }
  // 15 is the length of "Quillane-Image " with its blank. What follows is split at its first
  // blank: the version before it, the date and time after it.
  Text stamp = image.header.size() > 15 ? trimBlanks(TextView(image.header).substr(15)) : Text();
  std::size_t blank = stamp.find(u' ');
  Text version = stamp.substr(0, blank), when = blank == Text::npos ? Text() : stamp.substr(blank + 1);
  if (!host.askYesNo(u"Подтвердите восстановление из образа ядра " + version + u" созданного " + when)) return;
  // Up to here any return leaves the workspace as it was; from here on the old one is gone.
  ResetMachine(m);
  rebuild(m, image);
  if (m.journalKept && openJournal(m)) journalLine(m, u"Восстановление из образа " + image.header);
  host.appendResult(u"\nВосстановление из образа " + image.header + u"\n");
  host.refreshStatus(0);
  host.pump();
}

void setRestoreStepPause(std::chrono::milliseconds pause) { restoreStepPause = pause; }

// 11 is the length of "(READIMAGE)", the shortest form accepted.
bool isReadImageInput(TextView input) {
  Text u = toUpper(StripCtl(input));
  return u.size() >= 11 && u.starts_with(u"(READIMAGE") && u.ends_with(u")");
}

// Call only when isReadImageInput holds, or the lengths below could wrap. In (readimage "a.tvo"),
// 19 characters long, the cut starts at 11 and takes 7, which is the name with its quotes. Exactly
// one character may stand before the opening quote; a second blank gives the format message. Empty
// quotes open the dialog, as no name does.
void runReadImageInput(Machine& m, TextView input) {
  Text typed = StripCtl(input);
  if (typed.size() == 11) return ReadImage(m, u"");
  TextView quoted = TextView(typed).substr(11, typed.size() - 12);
  if (quoted.size() >= 2 && quoted.front() == u'"' && quoted.back() == u'"')
    return ReadImage(m, quoted.substr(1, quoted.size() - 2));
  m.host->appendResult(u"\nНеверен формат команды READIMAGE. Правильно: (readimage \"Имя_файла_образа\")\n");
}

namespace {
const Binding imageBindings[] = {{u"WRITEIMAGE", lspWriteImage}};
}  // namespace

// A const at namespace scope is local to its source file unless declared extern.
extern const std::span<const Binding> imageTable = imageBindings;

}  // namespace ql
