#include "core/objlist.h"

#include <algorithm>
#include <cstring>

#include "core/convert.h"
#include "core/numtext.h"

namespace ql {

static bool isStringKey(TextView k) { return !k.empty() && k[0] == u'"'; }

static uint64_t loadWord(const char16_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Exact names (strings, digit names) hash from a sum of their words of four
// characters, the last one padded with zeros: a polynomial in an odd base,
// which has an inverse. So the sum of a name's leading words comes back
// from the whole name's, and a string that extends another (STRCAT onto a
// long text) hashes only what it adds.
constexpr uint64_t WordBase = 0x9E3779B97F4A7C15ull;
constexpr uint64_t inverseOf(uint64_t odd) {
  uint64_t x = odd;  // right in 3 bits; each step doubles them
  for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
  return x;
}
constexpr uint64_t WordBaseInverse = inverseOf(WordBase);
static_assert(WordBase * WordBaseInverse == 1);
constexpr uint64_t WordBase2 = WordBase * WordBase, WordBase3 = WordBase2 * WordBase,
                   WordBase4 = WordBase3 * WordBase;

static uint64_t sumWords(uint64_t sum, const char16_t* p, std::size_t n) {
  // Four words a step: the chain waits on one multiply per 32 bytes.
  for (; n >= 16; p += 16, n -= 16)
    sum = sum * WordBase4 + loadWord(p) * WordBase3 + loadWord(p + 4) * WordBase2 +
          loadWord(p + 8) * WordBase + loadWord(p + 12);
  for (; n >= 4; p += 4, n -= 4) sum = sum * WordBase + loadWord(p);
  if (n == 0) return sum;
  uint64_t last = 0;
  std::memcpy(&last, p, n * sizeof(char16_t));
  return sum * WordBase + last;
}

static uint64_t exactSum(TextView k) { return sumWords(0, k.data(), k.size()); }

// A sum of words taken from a text given in pieces, equal to the sum
// sumWords takes from the text made whole.
class WordSum {
 public:
  explicit WordSum(uint64_t sum) : sum_(sum) {}
  void add(TextView t) {
    const char16_t* p = t.data();
    std::size_t n = t.size();
    for (; n > 0 && held_ != 0; ++p, --n) hold(*p);  // the word the last piece began
    const std::size_t whole = n / 4 * 4;
    sum_ = sumWords(sum_, p, whole);
    for (p += whole, n -= whole; n > 0; ++p, --n) hold(*p);
  }
  uint64_t total() const { return held_ ? sum_ * WordBase + word_ : sum_; }

 private:
  void hold(char16_t c) {
    word_ |= uint64_t(c) << (16 * held_);
    if (++held_ < 4) return;
    sum_ = sum_ * WordBase + word_;
    word_ = held_ = 0;
  }
  uint64_t sum_, word_ = 0;
  unsigned held_ = 0;
};

// The sum of the quoted name of the pieces. When the first piece is the
// text of a string atom that kept its sum (`lead`), the whole words of the
// lead's name before its closing quote are shared: their sum is the
// lead's with its last word taken off, and only the rest is summed.
static uint64_t quotedSum(std::span<const TextView> pieces, const Atom* lead) {
  std::size_t shared = 0;
  uint64_t sharedSum = 0;
  if (lead && lead->numCache == NumCache::TextSum) {
    const TextView name = lead->storedName();
    shared = (name.size() - 1) / 4 * 4;
    uint64_t last = 0;
    std::memcpy(&last, name.data() + shared, (name.size() - shared) * sizeof(char16_t));
    sharedSum = (lead->num.sum - last) * WordBaseInverse;
  }
  WordSum sum(sharedSum);
  if (shared == 0) sum.add(u"\"");
  std::size_t skip = shared == 0 ? 0 : shared - 1;  // the shared words hold the opening quote too
  for (TextView piece : pieces) {
    sum.add(piece.substr(skip));
    skip = 0;
  }
  sum.add(u"\"");
  return sum.total();
}

// Whether a name of the right size is the pieces between quotes.
static bool spellsQuoted(TextView name, std::span<const TextView> pieces) {
  if (name.front() != u'"' || name.back() != u'"') return false;
  const char16_t* at = name.data() + 1;
  for (TextView piece : pieces) {
    if (!piece.empty() && std::memcmp(at, piece.data(), piece.size() * sizeof(char16_t)) != 0) return false;
    at += piece.size();
  }
  return true;
}

std::size_t ObjList::spreadSum(uint64_t sum, std::size_t length) {
  return std::size_t(mixBits(sum + length * 0xC2B2AE3D27D4EB4Full));
}

// A name of digits that is no indexed value ("007", "-0") is hashed as
// text, as digits have no letter case.
std::size_t ObjList::keyHash(TextView k) {
  if (k.empty()) return 0;
  if (isStringKey(k) || isDigitsName(k)) return spreadSum(exactSum(k), k.size());
  return std::size_t(mixBits(hashIgnoreCase(k)));
}

// The value of a canonical integer name of 18 digits at most; false for
// every other name, which the text index keeps.
bool ObjList::valueOfName(TextView k, int64_t& value) {
  const std::size_t sign = !k.empty() && k[0] == u'-' ? 1 : 0;
  const std::size_t digits = k.size() - sign;
  if (digits == 0 || digits > 18 || !isDigit(k[sign]) || (k[sign] == u'0' && (digits > 1 || sign))) return false;
  if (digitRunEnd(k, sign) != k.size()) return false;
  const auto magnitude = int64_t(shortDigitsMagnitude(k));
  value = sign ? -magnitude : magnitude;
  return true;
}

bool ObjList::keyEqual(TextView a, TextView b) {
  if (a.size() != b.size()) return false;
  // Found names are mostly spelt alike: one memory compare settles them.
  if (std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0) return true;
  return !isStringKey(a) && !isStringKey(b) && equalsIgnoreCase(a, b);
}

std::size_t ObjList::slotOf(TextView name, std::size_t hash) const {
  return index_.probe(hash, [&](const Slot& s) {
    return s.nameHash == hash && keyEqual(s.atom->storedName(), name);
  });
}

// A loose atom found by any way but addLooseNumber: the list holds it from
// now on, so a pointer handed out stays good as long as the list keeps it.
Atom* ObjList::fasten(Atom* a) {
  if (a->loose) {
    a->loose = false;
    retain(a);
  }
  return a;
}

void ObjList::leaveOrder(Atom* a) {
  order_[a->listPos] = nullptr;
  ++holes_;
}

template <class Make>
Atom* ObjList::addValued(int64_t value, Make make, bool loose) {
  const NumberIndex::Key key(value);  // mixed once for the lookup and the add
  if (Atom* found = numbers_.find(key)) return loose ? found : fasten(found);
  numbers_.makeRoomForOne();
  makeRoomInOrder();
  Atom* a = make();  // the list keeps this reference
  if (loose) {
    a->loose = true;
    a->refs = 0;
    numbers_.addRecent(key, a);
  } else {
    numbers_.add(key, a);
  }
  append(a);
  return a;
}

Atom* ObjList::addNumber(int64_t value) {
  return addValued(value, [&] { return heap_.newNumberAtom(value); });
}

Ref ObjList::addLooseNumber(int64_t value) {
  return addValued(value, [&] { return heap_.newNumberAtom(value); }, true);
}

bool ObjList::keepsUnreferenced(Atom* a) {
  a->loose = false;
  if (a->value || a->plist || (a->tag & Tag::Dynamic) || a->cls != Cls::Fixed) {
    a->refs = 1;
    return true;
  }
  // A loose atom always carries its value: no need to read it from the name.
  if (a->numCache == NumCache::Big) unindexBig(a);
  else numbers_.remove(a->num.i, a);
  leaveOrder(a);
  return false;
}

Ref ObjList::addLooseBig(mpz_ptr value) { return addBig(value, Cls::Fixed, true); }

std::size_t ObjList::bigSlotOf(mpz_srcptr value, std::size_t hash) const {
  return bigs_.probe(hash, [&](const BigSlot& s) {
    return s.valueHash == hash && mpz_cmp(s.atom->num.big->v, value) == 0;
  });
}

// The atom's name is spelt from its value when first read: the canonical
// name it was asked by, if any, reads the same.
Atom* ObjList::addBig(mpz_ptr value, uint32_t cls, bool loose) {
  const uint64_t hash = bigHash(value);
  std::size_t i = bigSlotOf(value, hash);
  if (const BigSlot* s = bigs_.at(i)) return loose ? s->atom : fasten(s->atom);
  if (bigs_.makeRoomForOne()) i = bigSlotOf(value, hash);
  makeRoomInOrder();
  Atom* a = heap_.newBigAtom(takeBigValue(value, hash));  // the list keeps this reference
  a->cls = cls;
  if (loose) {
    a->loose = true;
    a->refs = 0;
  }
  bigs_.fill(i, BigSlot{a, hash});
  append(a);
  return a;
}

Atom* ObjList::addBigName(TextView name, uint32_t cls) {
  BigTemp value;
  bigOfName(name, value.get());
  return addBig(value.get(), cls, false);
}

Atom* ObjList::findBig(TextView name) const {
  BigTemp value;
  bigOfName(name, value.get());
  const BigSlot* s = bigs_.at(bigSlotOf(value.get(), bigHash(value.get())));
  return s ? fasten(s->atom) : nullptr;
}

// Found by the atom itself: no values compared.
bool ObjList::unindexBig(const Atom* a) {
  const std::size_t hash = a->num.big->hash;
  const std::size_t i = bigs_.probe(hash, [&](const BigSlot& s) { return s.atom == a; });
  if (!bigs_.at(i)) return false;
  bigs_.erase(i);
  return true;
}

Atom* ObjList::add(TextView name, uint32_t cls) {
  if (isStringKey(name)) return addExact(name, exactSum(name), cls);
  if (int64_t value; valueOfName(name, value))
    return addValued(value, [&] { return heap_.newAtom(Text(name), cls); });
  if (isBigName(name)) return addBigName(name, cls);
  return addText(name, keyHash(name), cls);
}

Atom* ObjList::addInteger(TextView canonical) {
  if (int64_t value; valueOfName(canonical, value))
    return addValued(value, [&] { return heap_.newAtom(Text(canonical), Cls::Fixed); });
  if (isBigName(canonical)) return addBigName(canonical, Cls::Fixed);
  return addText(canonical, spreadSum(exactSum(canonical), canonical.size()), Cls::Fixed);
}

Atom* ObjList::addString(std::span<const TextView> pieces, const Atom* lead) {
  std::size_t size = 2;
  for (TextView piece : pieces) size += piece.size();
  const uint64_t sum = quotedSum(pieces, lead);
  const std::size_t hash = spreadSum(sum, size);
  auto slot = [&] {
    return index_.probe(hash, [&](const Slot& s) {
      const TextView name = s.atom->storedName();
      return s.nameHash == hash && name.size() == size && spellsQuoted(name, pieces);
    });
  };
  std::size_t i = slot();
  if (const Slot* s = index_.at(i)) return s->atom;
  if (index_.makeRoomForOne()) i = slot();
  Text name;
  name.reserve(size);
  name += u'"';
  for (TextView piece : pieces) name += piece;
  name += u'"';
  return keepSum(fillNew(i, std::move(name), hash, Cls::String), sum);
}

// A string name, whose new atom keeps the sum of its name.
Atom* ObjList::addExact(TextView name, uint64_t sum, uint32_t cls) {
  const std::size_t before = index_.size();
  Atom* a = addText(name, spreadSum(sum, name.size()), cls);
  return index_.size() != before ? keepSum(a, sum) : a;
}

Atom* ObjList::keepSum(Atom* a, uint64_t sum) {
  a->num.sum = sum;
  a->numCache = NumCache::TextSum;
  return a;
}

// An atom that exists is found before the index grows: reading a name
// already known takes no memory, also once it has run out.
Atom* ObjList::addText(TextView name, std::size_t hash, uint32_t cls) {
  std::size_t i = slotOf(name, hash);
  if (const Slot* s = index_.at(i)) return s->atom;
  if (index_.makeRoomForOne()) i = slotOf(name, hash);
  return fillNew(i, Text(name), hash, cls);
}

// A new atom in an empty slot of the text index, which keeps this reference.
Atom* ObjList::fillNew(std::size_t slot, Text name, std::size_t hash, uint32_t cls) {
  makeRoomInOrder();
  Atom* a = heap_.newAtom(std::move(name), cls);
  index_.fill(slot, Slot{a, hash});
  append(a);
  return a;
}

Atom* ObjList::find(TextView name) const {
  if (int64_t value; valueOfName(name, value)) {
    Atom* a = numbers_.find(value);
    return a ? fasten(a) : nullptr;
  }
  if (isBigName(name)) return findBig(name);
  const Slot* s = index_.at(slotOf(name, keyHash(name)));
  return s ? s->atom : nullptr;
}

// Takes the atom out of its index; false when the index holds another
// atom under its name, or none.
bool ObjList::unindex(Atom* a) {
  if (a->numCache == NumCache::Big) return unindexBig(a);
  if (a->nameDeferred()) return numbers_.remove(a->num.i, a);
  const TextView name = a->storedName();
  if (int64_t value; valueOfName(name, value)) return numbers_.remove(value, a);
  std::size_t i = slotOf(name, keyHash(name));
  const Slot* s = index_.at(i);
  if (!s || s->atom != a) return false;
  index_.erase(i);
  return true;
}

void ObjList::compact() const {
  if (holes_ == 0) return;
  std::size_t kept = 0;
  for (Atom* a : order_)
    if (a) {
      a->listPos = uint32_t(kept);
      order_[kept++] = a;
    }
  order_.shrink(kept);
  holes_ = 0;
}

Atom* ObjList::item(std::size_t position) const {
  if (walks_ == 0) compact();
  if (holes_ == 0) return position >= 1 && position <= order_.size() ? fasten(order_[position - 1]) : nullptr;
  for (Atom* a : order_)
    if (a && --position == 0) return fasten(a);
  return nullptr;
}

void ObjList::remove(TextView name) {
  Atom* a = find(name);
  if (!a) return;
  unindex(a);
  leaveOrder(a);
  release(a);
}

void ObjList::removeAll(const std::vector<Atom*>& atoms) {
  if (atoms.empty()) return;
  for (Atom* a : atoms) {
    unindex(a);
    leaveOrder(a);
  }
  // The trim of number atoms can empty most of the text index. The value
  // index keeps its size: the numbers of the next round refill it, and
  // growing it anew would clear its pages again.
  index_.shrinkToFit();
  if (walks_ == 0) compact();
  for (Atom* a : atoms) release(a);
}

void ObjList::clear() {
  PagedVector<Atom*> atoms;
  atoms.swap(order_);
  index_.clear();
  numbers_.clear();
  bigs_.clear();
  holes_ = 0;
  // Loose atoms are not the list's to release; they go on as plain atoms
  // while something holds them.
  for (Atom*& a : atoms)
    if (a && a->loose) {
      a->loose = false;
      a = nullptr;
    }
  for (Atom* a : atoms) release(a);
}

}  // namespace ql
