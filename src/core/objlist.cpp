#include "core/objlist.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/numtext.h"

namespace ql {

static bool isStringKey(TextView k) { return !k.empty() && k[0] == u'"'; }

// Whether a name is decimal digits with an optional minus sign: letter
// case means nothing to it.
static bool isDigitsName(TextView k) {
  std::size_t i = k[0] == u'-' ? 1 : 0;
  return k.size() > i && digitRunEnd(k, i) == k.size();
}

// The value of a digits name of 18 digits at most.
static uint64_t digitsValue(TextView k) {
  const uint64_t v = shortDigitsMagnitude(k);
  return k[0] == u'-' ? ~v : v;
}

static uint64_t loadWord(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// One lane of the long-text hash: independent lanes keep the multiplier
// busy instead of waiting on one chain.
static uint64_t laneStep(uint64_t lane, uint64_t w) {
  return std::rotl((lane ^ w) * 0x9E3779B97F4A7C15ull, 31);
}

// A string's exact text, four words at a time on long texts: strings grow
// long, and a program that builds them interns every step.
static uint64_t hashExact(TextView k) {
  const char* p = reinterpret_cast<const char*>(k.data());
  std::size_t n = k.size() * sizeof(char16_t);
  uint64_t h = n * 0x9E3779B97F4A7C15ull;
  if (n >= 32) {
    uint64_t a = h, b = h ^ 0xC2B2AE3D27D4EB4Full, c = h + 0x165667B19E3779F9ull, d = ~h;
    for (; n >= 32; p += 32, n -= 32) {
      a = laneStep(a, loadWord(p));
      b = laneStep(b, loadWord(p + 8));
      c = laneStep(c, loadWord(p + 16));
      d = laneStep(d, loadWord(p + 24));
    }
    h = mixBits(a) ^ std::rotl(mixBits(b), 17) ^ std::rotl(mixBits(c), 34) ^ std::rotl(mixBits(d), 51);
  }
  for (; n >= 8; p += 8, n -= 8) h = mixBits(h ^ loadWord(p));
  uint64_t w = 0;
  std::memcpy(&w, p, n);
  return h ^ w;
}

std::size_t ObjList::keyHash(TextView k) {
  if (k.empty()) return 0;
  if (isDigitsName(k)) return digitsHash(k);
  return std::size_t(mixBits(isStringKey(k) ? hashExact(k) : hashIgnoreCase(k)));
}

// A counting loop makes number atoms in a row: hashed by value, a million
// new numbers do not miss the cache on every insertion. Long numbers hash
// their text a word at a time.
std::size_t ObjList::digitsHash(TextView k) {
  if (k.size() - (k[0] == u'-') <= 18) return runHash(digitsValue(k));
  return std::size_t(mixBits(hashExact(k)));
}

bool ObjList::keyEqual(TextView a, TextView b) {
  if (a.size() != b.size()) return false;
  // Found names are mostly spelt alike: one memory compare settles them.
  if (std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0) return true;
  return !isStringKey(a) && !isStringKey(b) && equalsIgnoreCase(a, b);
}

std::size_t ObjList::slotOf(TextView name, std::size_t hash) const {
  return index_.probe(hash, [&](const Slot& s) {
    return s.nameHash == hash && keyEqual(s.atom->storedName, name);
  });
}

Atom* ObjList::add(TextView name, uint32_t cls) { return addHashed(name, cls, keyHash(name)); }

Atom* ObjList::addDigits(TextView name, uint32_t cls) { return addHashed(name, cls, digitsHash(name)); }

Atom* ObjList::addHashed(TextView name, uint32_t cls, std::size_t hash) {
  index_.makeRoomForOne();
  std::size_t i = slotOf(name, hash);
  if (const Slot* s = index_.at(i)) return s->atom;
  Atom* a = heap_.newAtom(Text(name), cls);  // the list keeps this reference
  index_.fill(i, Slot{a, hash});
  order_.push_back(a);
  return a;
}

Atom* ObjList::find(TextView name) const {
  const Slot* s = index_.at(slotOf(name, keyHash(name)));
  return s ? s->atom : nullptr;
}

void ObjList::compact() const {
  if (holes_ == 0) return;
  std::erase(order_, nullptr);
  holes_ = 0;
}

Atom* ObjList::item(std::size_t position) const {
  compact();
  return position >= 1 && position <= order_.size() ? order_[position - 1] : nullptr;
}

void ObjList::remove(TextView name) {
  std::size_t i = slotOf(name, keyHash(name));
  const Slot* s = index_.at(i);
  if (!s) return;
  Atom* a = s->atom;
  index_.erase(i);
  *std::find(order_.begin(), order_.end(), a) = nullptr;
  if (++holes_ > 64 && holes_ * 2 > order_.size()) compact();
  release(a);
}

void ObjList::removeAll(const std::vector<Atom*>& atoms) {
  if (atoms.empty()) return;
  std::vector<Atom*> leaving;
  leaving.reserve(atoms.size());
  for (Atom* a : atoms) {
    std::size_t i = slotOf(a->storedName, keyHash(a->storedName));
    const Slot* s = index_.at(i);
    if (!s || s->atom != a) continue;
    index_.erase(i);
    leaving.push_back(a);
  }
  index_.shrinkToFit();  // the trim of number atoms can empty most of it
  // A flag on each leaving atom: the scan stays one test an atom beside a
  // million atoms that stay.
  for (Atom* a : leaving) a->tag |= Tag::Leaving;
  std::erase_if(order_, [](Atom* a) { return a && (a->tag & Tag::Leaving); });
  for (Atom* a : leaving) a->tag &= uint8_t(~Tag::Leaving);
  compact();
  for (Atom* a : atoms) release(a);
}

void ObjList::clear() {
  std::vector<Atom*> atoms;
  atoms.swap(order_);
  index_.clear();
  holes_ = 0;
  for (Atom* a : atoms) release(a);
}

}  // namespace ql
