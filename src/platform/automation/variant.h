// Automation values and objects: the typed `Variant` that crosses every
// call, the counted dispatch object whose members are reached by
// case-blind name, and the failure numbers the runtime reports for them.
// Header only, so that class libraries built apart use the same types.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ql::automation {

// Variant type numbers.
namespace VarType {
constexpr uint16_t Empty = 0, Null = 1, I2 = 2, I4 = 3, R4 = 4, R8 = 5, Currency = 6, Date = 7,
                   String = 8, Object = 9, Error = 10, Bool = 11, Variant = 12, Decimal = 14,
                   Byte = 17, Void = 24, Array = 0x2000;
}

// Call kinds: a method, a property get, a property let; Load reads a file
// into the object (its one argument is the path).
namespace Kind {
constexpr int32_t Method = 1, Get = 2, Let = 4, Load = 16;
}

// Failure numbers of the layer.
namespace Fail {
constexpr int32_t TypeMismatch = 13, ObjectRequired = 424, ClassUnknown = 429, NoClassForFile = 432,
                  NoMember = 438, ArgumentCount = 450, ServerGone = 462;
}

inline const char* failureText(int32_t number) {
  switch (number) {
    case Fail::TypeMismatch: return "Несоответствие типа";
    case Fail::ObjectRequired: return "Требуется объект";
    case Fail::ClassUnknown: return "Компонент ActiveX не может создать объект";
    case Fail::NoClassForFile: return "Имя файла или класса не найдено во время операции Automation";
    case Fail::NoMember: return "Объект не поддерживает это свойство или метод";
    case Fail::ArgumentCount: return "Неверное число аргументов или недопустимое присвоение свойства";
    case Fail::ServerGone: return "Удаленный сервер не существует или недоступен";
    default: return nullptr;
  }
}

// The name of a variant type number; only the exact numbers have names.
inline const char* varTypeName(int32_t type) {
  static const char* const low[] = {"EMPTY", "NULL", "INTEGER", "LONG", "REAL", "DOUBLE", "CY", "DATE",
                                    "BSTR", "DISPATCH", "ERROR", "BOOL", "VARIANT", "UNKNOWN", "DECIMAL", nullptr,
                                    "I1", "UI1", "UI2", "UI4", "I8", "UI8", "INT", "UINT", "VOID", "HRESULT",
                                    "PTR", "SAFEARRAY", "CARRAY", "USERDEFINED", "LPSTR", "LPWSTR"};
  static const char* const high[] = {"FILETIME", "BLOB", "STREAM", "STORAGE", "STREAMED_OBJECT",
                                     "STORED_OBJECT", "BLOB_OBJECT", "CF", "CLSID"};
  if (type >= 0 && type < 32 && low[type]) return low[type];
  if (type == 36) return "RECORD";
  if (type >= 64 && type <= 72) return high[type - 64];
  switch (type) {
    case 4096: return "VECTOR";
    case 8192: return "ARRAY";
    case 16384: return "BYREF";
    case 32768: return "RESERVED";
    default: return "??????";
  }
}

class Dispatch;
using ObjectRef = std::shared_ptr<Dispatch>;

struct Variant {
  uint16_t type = VarType::Empty;
  int64_t i = 0;     // I2, I4, Bool (-1 true), Byte, Error, Currency (in ten-thousandths)
  double d = 0;      // R4, R8, Date (days since 30.12.1899, the fraction the time)
  std::string s;     // String, UTF-8
  ObjectRef object;  // Object (may be empty)
  std::vector<Variant> items;  // Array: type is Array | the element type

  static Variant ofInt(int32_t v) { return make(VarType::I4, v); }
  static Variant ofShort(int16_t v) { return make(VarType::I2, v); }
  static Variant ofBool(bool v) { return make(VarType::Bool, v ? -1 : 0); }
  static Variant ofByte(uint8_t v) { return make(VarType::Byte, v); }
  static Variant ofError(int32_t v) { return make(VarType::Error, v); }
  static Variant ofDouble(double v, uint16_t type = VarType::R8) {
    Variant x;
    x.type = type;
    x.d = v;
    return x;
  }
  static Variant ofString(std::string v) {
    Variant x;
    x.type = VarType::String;
    x.s = std::move(v);
    return x;
  }
  static Variant ofObject(ObjectRef v) {
    Variant x;
    x.type = VarType::Object;
    x.object = std::move(v);
    return x;
  }
  static Variant ofArray(uint16_t elementType, std::vector<Variant> v) {
    Variant x;
    x.type = VarType::Array | elementType;
    x.items = std::move(v);
    return x;
  }
  bool isArray() const { return type & VarType::Array; }

 private:
  static Variant make(uint16_t type, int64_t v) {
    Variant x;
    x.type = type;
    x.i = v;
    return x;
  }
};

struct CallFailure {
  int32_t number = 0;
  std::string description;
};

// Fills a failure with one of the layer's numbers and its text; false, so
// that a member can `return failWith(f, …)`.
inline bool failWith(CallFailure& f, int32_t number, std::string description = {}) {
  f.number = number;
  if (description.empty() && failureText(number)) description = failureText(number);
  f.description = std::move(description);
  return false;
}

struct ParameterInfo {
  std::string name;
  uint16_t type = VarType::Variant;
};

struct MemberInfo {
  std::string name;
  int32_t kind = Kind::Method;
  uint16_t returnType = VarType::Variant;
  std::vector<ParameterInfo> parameters;
};

// Whether two member names are equal, ASCII letter case aside.
inline bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    char x = a[k], y = b[k];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

// An automation object. A member is invoked by name with the arguments by
// reference (what it writes back is the caller's to read or drop); the
// empty name with Kind::Get is the default member.
class Dispatch : public std::enable_shared_from_this<Dispatch> {
 public:
  virtual ~Dispatch() = default;
  virtual bool invoke(std::string_view member, int32_t kind, std::span<Variant> args, Variant& result,
                      CallFailure& failure) = 0;
  // The members as the object describes them; none when it cannot.
  virtual std::vector<MemberInfo> members() { return {}; }
};

// Member lists travel as variants: an array of (name kind type (name type …)).
inline Variant membersToVariant(const std::vector<MemberInfo>& members) {
  std::vector<Variant> rows;
  for (const MemberInfo& mi : members) {
    std::vector<Variant> params;
    for (const ParameterInfo& p : mi.parameters) {
      params.push_back(Variant::ofString(p.name));
      params.push_back(Variant::ofInt(p.type));
    }
    rows.push_back(Variant::ofArray(VarType::Variant,
                                    {Variant::ofString(mi.name), Variant::ofInt(mi.kind),
                                     Variant::ofInt(mi.returnType),
                                     Variant::ofArray(VarType::Variant, std::move(params))}));
  }
  return Variant::ofArray(VarType::Variant, std::move(rows));
}

inline std::vector<MemberInfo> membersFromVariant(const Variant& v) {
  std::vector<MemberInfo> members;
  for (const Variant& row : v.items) {
    if (row.items.size() != 4) continue;
    MemberInfo mi{row.items[0].s, int32_t(row.items[1].i), uint16_t(row.items[2].i), {}};
    const auto& params = row.items[3].items;
    for (std::size_t k = 0; k + 1 < params.size(); k += 2)
      mi.parameters.push_back({params[k].s, uint16_t(params[k + 1].i)});
    members.push_back(std::move(mi));
  }
  return members;
}

}  // namespace ql::automation
