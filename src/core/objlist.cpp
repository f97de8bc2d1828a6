#include "core/objlist.h"

#include <algorithm>
#include <functional>

namespace ql {

static bool isStringKey(TextView k) { return !k.empty() && k[0] == u'"'; }

std::size_t ObjList::KeyHash::operator()(TextView k) const {
  return isStringKey(k) ? std::hash<TextView>{}(k) : hashIgnoreCase(k);
}

bool ObjList::KeyEq::operator()(TextView a, TextView b) const {
  if (isStringKey(a) || isStringKey(b)) return a == b;
  return equalsIgnoreCase(a, b);
}

Atom* ObjList::add(TextView name, uint32_t cls) {
  if (Atom* old = find(name)) return old;
  Atom* a = heap_.newAtom(Text(name), cls);  // the list keeps this reference
  index_.emplace(TextView(a->storedName), a);
  order_.push_back(a);
  return a;
}

Atom* ObjList::find(TextView name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : it->second;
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
  auto it = index_.find(name);
  if (it == index_.end()) return;
  Atom* a = it->second;
  index_.erase(it);
  *std::find(order_.begin(), order_.end(), a) = nullptr;
  if (++holes_ > 64 && holes_ * 2 > order_.size()) compact();
  release(a);
}

void ObjList::removeAll(const std::vector<Atom*>& atoms) {
  if (atoms.empty()) return;
  std::vector<Atom*> leaving;
  leaving.reserve(atoms.size());
  for (Atom* a : atoms) {
    auto it = index_.find(a->storedName);
    if (it != index_.end() && it->second == a) {
      index_.erase(it);
      leaving.push_back(a);
    }
  }
  // Pointers compare faster than names hash: the scan stays cheap beside a
  // million atoms that stay.
  std::sort(leaving.begin(), leaving.end());
  std::erase_if(order_, [&](Atom* a) { return a && std::binary_search(leaving.begin(), leaving.end(), a); });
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
