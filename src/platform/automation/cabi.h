// The C face of automation objects, spoken between a program and the class
// libraries it loads. A library exports
//   qa_object* quillane_create_object(const char* clsid);   (one reference, or null)
// and may export quillane_set_host(const qa_host*), through which its
// objects announce themselves in the loading process. A qa_variant owns
// what it holds (malloc'd text and items, one reference per object) until
// qa_clear; the side that fills one hands it over. Header only: both sides
// compile the same bridges between these and Variant / Dispatch.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/automation/variant.h"

extern "C" {

struct qa_object;

typedef struct qa_variant {
  uint16_t type;
  int64_t i;
  double d;
  char* s;  // String: UTF-8, s_len bytes
  size_t s_len;
  struct qa_object* object;   // Object
  struct qa_variant* items;   // Array
  size_t count;
} qa_variant;

typedef struct qa_vtable {
  void (*add_ref)(struct qa_object*);
  void (*release)(struct qa_object*);
  // 0 when done; else a failure number, *text a malloc'd description.
  int32_t (*invoke)(struct qa_object*, const char* member, int32_t kind, qa_variant* args, int32_t argc,
                    qa_variant* result, char** text);
  int32_t (*members)(struct qa_object*, qa_variant* result);
} qa_vtable;

typedef struct qa_object {
  const qa_vtable* vt;
} qa_object;

typedef struct qa_host {
  void (*announce)(const char* progid, qa_object* object);
} qa_host;
}

namespace ql::automation {

inline void qa_clear(qa_variant& v) {
  std::free(v.s);
  if (v.object) v.object->vt->release(v.object);
  for (size_t k = 0; k < v.count; ++k) qa_clear(v.items[k]);
  std::free(v.items);
  v = qa_variant{};
}

qa_object* exportObject(const ObjectRef& object);
ObjectRef importObject(qa_object* object);

inline char* mallocCopy(const std::string& s) {
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  if (p) std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

inline void toC(const Variant& v, qa_variant& out) {
  out = qa_variant{};
  out.type = v.type;
  out.i = v.i;
  out.d = v.d;
  if (v.type == VarType::String) {
    out.s = mallocCopy(v.s);
    out.s_len = out.s ? v.s.size() : 0;
  }
  if (v.type == VarType::Object && v.object) out.object = exportObject(v.object);
  if (v.isArray() && !v.items.empty()) {
    out.items = static_cast<qa_variant*>(std::calloc(v.items.size(), sizeof(qa_variant)));
    if (!out.items) return;
    out.count = v.items.size();
    for (size_t k = 0; k < out.count; ++k) toC(v.items[k], out.items[k]);
  }
}

inline Variant fromC(const qa_variant& v) {
  Variant out;
  out.type = v.type;
  out.i = v.i;
  out.d = v.d;
  if (v.s) out.s.assign(v.s, v.s_len);
  if (v.object) out.object = importObject(v.object);
  for (size_t k = 0; k < v.count; ++k) out.items.push_back(fromC(v.items[k]));
  return out;
}

// A Dispatch seen through a qa_object (an object of another module).
class CObject : public Dispatch {
 public:
  explicit CObject(qa_object* o) : o_(o) { o_->vt->add_ref(o_); }
  ~CObject() override { o_->vt->release(o_); }
  qa_object* raw() const { return o_; }

  bool invoke(std::string_view member, int32_t kind, std::span<Variant> args, Variant& result,
              CallFailure& failure) override {
    std::vector<qa_variant> cargs(args.size());
    for (size_t k = 0; k < args.size(); ++k) toC(args[k], cargs[k]);
    qa_variant cresult{};
    char* text = nullptr;
    const int32_t number = o_->vt->invoke(o_, std::string(member).c_str(), kind, cargs.data(),
                                          int32_t(cargs.size()), &cresult, &text);
    for (size_t k = 0; k < args.size(); ++k) {
      args[k] = fromC(cargs[k]);
      qa_clear(cargs[k]);
    }
    if (number) {
      failWith(failure, number, text ? text : "");
      std::free(text);
      qa_clear(cresult);
      return false;
    }
    std::free(text);
    result = fromC(cresult);
    qa_clear(cresult);
    return true;
  }

  std::vector<MemberInfo> members() override {
    qa_variant list{};
    if (o_->vt->members(o_, &list) != 0) return {};
    std::vector<MemberInfo> out = membersFromVariant(fromC(list));
    qa_clear(list);
    return out;
  }

 private:
  qa_object* o_;
};

// A Dispatch of this module lent out as a qa_object.
struct ExportedObject {
  qa_object base;
  long count;
  ObjectRef object;

  static ExportedObject* of(qa_object* o) { return reinterpret_cast<ExportedObject*>(o); }
  static void addRef(qa_object* o) { ++of(o)->count; }
  static void release(qa_object* o) {
    if (--of(o)->count == 0) delete of(o);
  }
  static int32_t invoke(qa_object* o, const char* member, int32_t kind, qa_variant* args, int32_t argc,
                        qa_variant* result, char** text) {
    std::vector<Variant> vargs;
    for (int32_t k = 0; k < argc; ++k) vargs.push_back(fromC(args[k]));
    Variant r;
    CallFailure f;
    ObjectRef keep = of(o)->object;
    const bool done = keep->invoke(member, kind, vargs, r, f);
    for (int32_t k = 0; k < argc; ++k) {
      qa_clear(args[k]);
      toC(vargs[size_t(k)], args[k]);
    }
    if (!done) {
      *text = mallocCopy(f.description);
      return f.number ? f.number : Fail::ClassUnknown;
    }
    toC(r, *result);
    return 0;
  }
  static int32_t members(qa_object* o, qa_variant* result) {
    toC(membersToVariant(of(o)->object->members()), *result);
    return 0;
  }
  static constexpr qa_vtable table{addRef, release, invoke, members};
};

// One reference, for the receiver to own.
inline qa_object* exportObject(const ObjectRef& object) {
  if (auto c = std::dynamic_pointer_cast<CObject>(object)) {
    c->raw()->vt->add_ref(c->raw());
    return c->raw();
  }
  auto* e = new ExportedObject{{&ExportedObject::table}, 1, object};
  return &e->base;
}

inline ObjectRef importObject(qa_object* object) {
  if (object->vt == &ExportedObject::table) return ExportedObject::of(object)->object;
  return std::make_shared<CObject>(object);
}

}  // namespace ql::automation
