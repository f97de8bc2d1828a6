// The object list: every atom of the machine, in insertion order, found by
// name. Names compare without letter case, except string atoms, whose name
// begins with a double quote and is matched exactly. The list owns one
// reference to each of its atoms; an atom's name is fixed once it is added.
// Integer names of 18 digits at most (canonical: no "+", no leading zeros,
// no "-0") are indexed by their value, apart from the other names:
// arithmetic makes and drops such atoms by the million, and a value finds
// its atom without making or hashing its text. Longer canonical integer
// names are indexed by their value as well (bignum.h), which their atoms
// carry: a product of 19 digits or more finds its atom without its digits.
// An arithmetic result may enter loose (addLooseNumber): indexed (first
// among the recent values, see numberindex.h) and in the order like any
// atom, but the list holds no reference to it, so it leaves the list the
// moment nothing else refers to it instead of waiting for a trim. Every
// other way to an atom (add, find, item) fastens a loose atom: the list
// then holds it as any other.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "core/bignum.h"
#include "core/flatindex.h"
#include "core/heap.h"
#include "core/numberindex.h"
#include "core/pages.h"

namespace ql {

class ObjList {
 public:
  explicit ObjList(Heap& heap) : heap_(heap) { heap.watchLooseAtoms(this); }
  ~ObjList() { clear(); }
  ObjList(const ObjList&) = delete;
  ObjList& operator=(const ObjList&) = delete;

  // The atom stored under the name; a new one with the class when absent.
  Atom* add(TextView name, uint32_t cls);
  // The string atom whose text (without quotes) is the pieces put end to
  // end. A name already in the list is matched piece by piece, never
  // copied. A new atom keeps the sum its name hashes from, so that a name
  // extending it hashes only what it adds: `lead`, when given, is a string
  // atom whose text is the first piece.
  Atom* addString(std::span<const TextView> pieces, const Atom* lead = nullptr);
  // The atom named by the decimal text of a value of 18 digits at most
  // (see fitsValueIndex); a new FIXED one when absent, carrying its value.
  Atom* addNumber(int64_t value);
  // The atom named by a canonical integer text ("-" and digits, no leading
  // zeros): add's atom, without scanning a long name to learn it is digits.
  Atom* addInteger(TextView canonical);
  static bool fitsValueIndex(int64_t value) { return value > -MaxIndexedValue && value < MaxIndexedValue; }
  // The same atom, held by the caller's reference alone when it is new.
  Ref addLooseNumber(int64_t value);
  // The atom of a value of 19 digits or more (bignum.h), loose as above.
  // Its value is taken out of `value`, which is left 0, when the atom is new.
  Ref addLooseBig(mpz_ptr value);
  // A loose atom lost its last reference. True when it stays, held by the
  // list from now on, as a trim would keep it (it gained a value or
  // properties); false when it has left the list and may be freed.
  bool keepsUnreferenced(Atom* a);
  Atom* find(TextView name) const;
  bool keyExist(TextView name) const { return find(name) != nullptr; }
  Atom* item(std::size_t position) const;  // 1-based
  std::size_t count() const { return index_.size() + numbers_.size() + bigs_.size(); }
  void remove(TextView name);
  // Removes many atoms in one pass.
  void removeAll(const std::vector<Atom*>& atoms);
  void clear();

  // Atoms that leave while fn runs (a loose one whose last reference fn
  // drops) are skipped from then on; the order is not compacted meanwhile.
  template <class F>
  void forEach(F&& fn) const {
    struct Walk {
      int& walks;
      explicit Walk(int& w) : walks(++w) {}
      ~Walk() { --walks; }
    } walk(walks_);
    for (std::size_t i = 0; i < order_.size(); ++i)
      if (Atom* a = order_[i]) fn(a);
  }

 private:
  // Slots view the atoms' own names, which never change once interned.
  struct Slot {
    Atom* atom = nullptr;
    std::size_t nameHash = 0;
    bool used() const { return atom != nullptr; }
    std::size_t hash() const { return nameHash; }
  };
  // A value of 19 digits or more, found by its atom's value.
  struct BigSlot {
    Atom* atom = nullptr;
    std::size_t valueHash = 0;
    bool used() const { return atom != nullptr; }
    std::size_t hash() const { return valueHash; }
  };
  static constexpr int64_t MaxIndexedValue = 1000000000000000000;  // 10^18
  static bool valueOfName(TextView name, int64_t& value);
  static std::size_t keyHash(TextView name);
  static std::size_t spreadSum(uint64_t sum, std::size_t length);
  static bool keyEqual(TextView a, TextView b);
  std::size_t slotOf(TextView name, std::size_t hash) const;
  Atom* addText(TextView name, std::size_t hash, uint32_t cls);
  Atom* addExact(TextView name, uint64_t sum, uint32_t cls);
  Atom* fillNew(std::size_t slot, Text name, std::size_t hash, uint32_t cls);
  static Atom* keepSum(Atom* a, uint64_t sum);
  template <class Make>
  Atom* addValued(int64_t value, Make make, bool loose = false);
  static Atom* fasten(Atom* a);
  std::size_t bigSlotOf(mpz_srcptr value, std::size_t hash) const;
  Atom* addBig(mpz_ptr value, uint32_t cls, bool loose);
  Atom* addBigName(TextView name, uint32_t cls);
  Atom* findBig(TextView name) const;
  bool unindexBig(const Atom* a);
  // Room for one more atom in the order, made before a new atom goes into
  // an index, so that its append cannot fail and leave it indexed alone.
  void makeRoomInOrder() {
    if (order_.size() == order_.capacity()) order_.reserve(std::max<std::size_t>(64, 2 * order_.size()));
  }
  // Inline: every new number result takes its place here.
  void append(Atom* a) {
    if (holes_ > 64 && walks_ == 0 && holes_ * 2 > order_.size()) compact();
    a->listPos = uint32_t(order_.size());
    order_.push_back(a);
  }
  void leaveOrder(Atom* a);
  bool unindex(Atom* a);
  void compact() const;

  Heap& heap_;
  FlatIndex<Slot> index_;         // names that are no indexed value
  NumberIndex numbers_;           // canonical integer names, by value
  FlatIndex<BigSlot> bigs_;       // those of 19 digits or more, by value
  mutable PagedVector<Atom*> order_;  // nullptr where an atom was removed
  mutable std::size_t holes_ = 0;
  mutable int walks_ = 0;  // forEach calls running: no compaction meanwhile
};

}  // namespace ql
