// The class the automation tests drive, built twice: as a class library
// (in-process) and as the server program quillane-testserver.
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "platform/automation/variant.h"

namespace ql::automation::testing {

// One value of every kind the value table knows, by name.
inline Variant sampleValue(const std::string& kind, const ObjectRef& child, const ObjectRef& plain) {
  if (kind == "double3") return Variant::ofDouble(3);
  if (kind == "double2.5") return Variant::ofDouble(2.5);
  if (kind == "double1e15") return Variant::ofDouble(1e15);
  if (kind == "single") return Variant::ofDouble(double(1.1f), VarType::R4);
  if (kind == "currency") {
    Variant v;
    v.type = VarType::Currency;
    v.i = 123456;  // 12.3456
    return v;
  }
  if (kind == "date") return Variant::ofDouble(45000.5, VarType::Date);  // 15.03.2023 12:00
  if (kind == "i2") return Variant::ofShort(-7);
  if (kind == "true") return Variant::ofBool(true);
  if (kind == "false") return Variant::ofBool(false);
  if (kind == "null") {
    Variant v;
    v.type = VarType::Null;
    return v;
  }
  if (kind == "byte") return Variant::ofByte(200);
  if (kind == "array") return Variant::ofArray(VarType::I4, {Variant::ofInt(1), Variant::ofInt(2)});
  if (kind == "error") return Variant::ofError(5);
  if (kind == "objdefault") return Variant::ofObject(child);
  if (kind == "objplain") return Variant::ofObject(plain);
  return {};
}

inline std::string echoText(const Variant& v) {
  std::string text;
  char number[64];
  switch (v.type) {
    case VarType::String: text = v.s; break;
    case VarType::R4:
    case VarType::R8:
    case VarType::Date:
      std::snprintf(number, sizeof number, "%.15g", v.d);
      text = number;
      break;
    case VarType::Object: text = v.object ? "object" : "nothing"; break;
    case VarType::Empty:
    case VarType::Null: break;
    default: text = std::to_string(v.i);
  }
  return std::string(varTypeName(v.type)) + ":" + text;
}

// An object with a default member Name and nothing else.
class Named : public Dispatch {
 public:
  explicit Named(std::string name) : name_(std::move(name)) {}
  bool invoke(std::string_view member, int32_t kind, std::span<Variant>, Variant& result,
              CallFailure& f) override {
    if ((member.empty() || sameName(member, "Name")) && kind == Kind::Get) {
      result = Variant::ofString(name_);
      return true;
    }
    return failWith(f, Fail::NoMember);
  }
  std::vector<MemberInfo> members() override { return {{"Name", Kind::Get, VarType::String, {}}}; }

 private:
  std::string name_;
};

class Plain : public Dispatch {
 public:
  bool invoke(std::string_view, int32_t, std::span<Variant>, Variant&, CallFailure& f) override {
    return failWith(f, Fail::NoMember);
  }
};

class TestObject : public Dispatch {
 public:
  using Announce = std::function<void(const ObjectRef&)>;
  explicit TestObject(Announce announce) : announce_(std::move(announce)) {}

  bool invoke(std::string_view member, int32_t kind, std::span<Variant> args, Variant& result,
              CallFailure& f) override {
    auto is = [&](const char* name, int32_t kinds) { return sameName(member, name) && (kind & kinds); };
    auto count = [&](std::size_t n) { return args.size() == n || failWith(f, Fail::ArgumentCount); };
    if (kind == Kind::Load) return load(args, f);
    if (is("Text", Kind::Get)) return count(0) && (result = Variant::ofString(text_), true);
    if (is("Text", Kind::Let)) {
      if (!count(1)) return false;
      if (args[0].type != VarType::String) return failWith(f, Fail::TypeMismatch);
      text_ = args[0].s;
      return true;
    }
    if (is("Item", Kind::Get)) return count(1) && (result = items_[args[0].i], true);
    if (is("Item", Kind::Let)) return count(2) && (items_[args[0].i] = args[1], true);
    if (is("Link", Kind::Get)) return count(0) && (result = Variant::ofObject(link_), true);
    if (is("Link", Kind::Let | 8)) return count(1) && (link_ = args[0].object, true);
    if (is("Echo", Kind::Method)) {
      std::string text;
      for (const Variant& a : args) text += (text.empty() ? "" : "|") + echoText(a);
      result = Variant::ofString(text);
      return true;
    }
    if (is("Value", Kind::Method | Kind::Get)) {
      if (!count(1)) return false;
      result = sampleValue(args[0].s, std::make_shared<Named>("child"), std::make_shared<Plain>());
      return true;
    }
    if (is("Names", Kind::Method | Kind::Get)) {
      result = Variant::ofArray(VarType::String, {Variant::ofString("Text"), Variant::ofString("Item")});
      return true;
    }
    if (is("Fail", Kind::Method)) return count(2) && failWith(f, int32_t(args[0].i), args[1].s);
    if (is("Child", Kind::Method | Kind::Get)) {
      result = Variant::ofObject(std::make_shared<Named>("child"));
      return true;
    }
    if (is("CallBack", Kind::Method)) {
      if (!count(2)) return false;
      if (!args[0].object) return failWith(f, Fail::TypeMismatch);
      return args[0].object->invoke(args[1].s, Kind::Get, {}, result, f);
    }
    if (is("Wait", Kind::Method)) {  // unlisted: keeps a caller waiting
      if (!count(1)) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(args[0].i));
      result = args[0];
      return true;
    }
    if (is("Announce", Kind::Method)) {
      announce_(shared_from_this());
      return true;
    }
    return failWith(f, Fail::NoMember);
  }

  std::vector<MemberInfo> members() override {
    return {{"Text", Kind::Get, VarType::String, {}},
            {"Text", Kind::Let, VarType::Void, {{"value", VarType::String}}},
            {"Item", Kind::Get, VarType::Variant, {{"i", VarType::I4}}},
            {"Link", 8, VarType::Void, {{"value", VarType::Object}}},
            {"Echo", Kind::Method, VarType::String, {}},
            {"Names", Kind::Method, VarType::Array | VarType::String, {}},
            {"Fail", Kind::Method, VarType::Void, {{"number", VarType::I4}, {"text", VarType::String}}},
            {"CallBack", Kind::Method, VarType::Variant, {{"obj", VarType::Object}, {"member", VarType::String}}}};
  }

 private:
  bool load(std::span<Variant> args, CallFailure& f) {
    if (args.size() != 1 || args[0].type != VarType::String) return failWith(f, Fail::ArgumentCount);
    std::ifstream in(args[0].s);
    if (!in) return failWith(f, 53, "Файл не найден");
    std::getline(in, text_);
    return true;
  }

  Announce announce_;
  std::string text_;
  std::map<int64_t, Variant> items_;
  ObjectRef link_;
};

constexpr const char* TestClsid = "{5B1E2C3D-7A40-4E11-9C2B-0F1E2D3C4B5A}";

}  // namespace ql::automation::testing
