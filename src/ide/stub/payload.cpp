/*
 * Turns a program into one delimited text and back, and wraps that text in the bytes that follow a
 * stub. Writing goes through payloadText, UTF-8 and scramble, and ends with the trailer;
 * readExeProgram starts from the trailer at the end of the file and undoes the steps in reverse,
 * giving nothing when a check fails. Fields are known by their position, so payloadText and
 * parsePayload must change together.
 */
#include "ide/stub/payload.h"

#include <cstring>

namespace ql {

// Writing puts these strings before the values and reading demands them at the same places, so a
// changed key or order makes payloads written earlier unreadable.
const std::array<const char16_t*, ExeParameterCount> ExeParameterKeys = {
    u"szOst=", u"szAst=", u"szLex=", u"szHash=", u"nFil=", u"nWin=", u"nBlo=", u"nCom=", u"nDlg=", u"tInt="};

namespace {

// The array has a ninth byte, the closing zero, which MagicSize keeps out of both comparing and
// writing. The trailer's 12 bytes are four of length and these eight.
constexpr char Magic[] = "QUILLANE";
constexpr std::size_t MagicSize = 8, TrailerSize = 12;

// Builder and stub must hold the same table.
constexpr uint8_t ScrambleTable[512] = {
     47, 156, 175,  37,  19, 122,  84,  41, 153,  31,  12,  60,  58,  17, 208,  94,
     33,  87,  54,  95,  15,  31, 110, 102,  56, 160, 231, 110,  95, 150,  27, 155,
    193, 106, 172,  88,  88, 102, 206,  63, 134,  72, 184, 179,  29, 105, 173,  89,
    185,  46,  93,   3, 166, 186, 135, 134, 204, 117, 154, 122,  46, 181, 133, 130,
    130, 204, 211,  89, 242,  56, 237, 219, 123,  22, 150, 154, 197,  80,  82, 141,
    233, 207, 226, 139, 155, 131, 186, 192, 222,  62, 174, 178, 133, 218,  82,  86,
    124,  97,  12,  93, 126, 127, 109, 246, 117,  96, 102,  81, 216, 245, 169, 141,
    129,  96, 234,  16, 248,  11, 214,  55,  58,   7, 250,  35,  69, 176, 181, 180,
     76,  33, 230, 160, 160, 251, 195,  24,  95, 220, 202,  84, 112,  52, 122,  68,
    188, 218,  46, 156,   7, 183,  38,  45,  72,  35,  64, 141,  88, 135, 211, 177,
     22,  88, 230, 131,  32, 105,  48, 209, 187, 247, 174, 246, 104,   4,  24,  32,
    159, 104, 186, 155,  71, 217, 232, 141,  42, 140, 233, 230,  66, 187, 113,  53,
    172,  32, 104, 215,  63, 104, 140,  51, 141,  33, 248, 176, 133, 187, 128, 151,
    109,  31,  60, 124, 164, 177,  33,   5, 201, 246, 131, 114,  71, 236, 123, 187,
      1,  90,  28,  32,   6,  28, 141, 100,   9, 146,   8, 102, 146,  10, 122, 181,
    235, 150,   2,  59,  65, 234, 183, 246,  47,  56,  36, 243, 194,  72, 126,  99,
    238,  31, 193, 255,  92,  98, 173,  82,  58, 250, 196,  83, 227, 201,  12, 188,
    230, 134, 246,  37,  27,  55,  27,  84, 122,  18,  90,  10, 219, 237, 205,  46,
     15, 229, 216, 102, 161, 144,  43,  62, 159, 154, 203,  85, 141, 151, 252, 117,
      3, 114, 122,  34,  21, 102, 253,  39, 188, 198, 230,  74, 187, 231, 113,  56,
    187, 146,  27, 148, 233, 166, 191,  80,   2, 124, 183,  78,  94, 208, 191,   5,
    132,  54, 180,  75,  45,  66,  41, 238,  39, 200, 163,  62, 192, 139, 173,  73,
     71,  57, 122,  15, 218,  27,  33, 196, 159, 208,  71, 232,  84,  68, 252,  62,
     32,  93, 212, 171,  62, 229, 203, 254,  27, 185,  98, 149, 250, 199,  62, 173,
     69, 100, 137,  95,  37,   1, 148,  89, 191,  42, 106, 105, 177, 167, 245, 171,
    111,  14, 217,  20, 110,  87, 130, 233, 167, 126, 254, 162, 136, 102, 113,   3,
    107,  39, 217,  36, 184,   4,  90, 142,  12, 152,  88,  59,  10, 129, 235, 239,
     44, 240,  90, 161,  17, 115, 182,  76, 165, 151, 179,  11, 184,  37, 216,  91,
    116, 226, 239,  85,  54, 109, 208,  89, 230, 139,  10, 141, 101,  57, 233, 109,
     92,  86, 113, 206,   3, 213, 143,  37, 119, 104, 239, 143, 213, 174, 182,  18,
    220,  70, 253, 129, 250, 254, 218, 105, 204,  73,  59, 255,   8, 109, 193, 188,
     49,  56,  35, 173, 238, 122, 186,  14, 235, 174, 185,  88, 166, 147, 198,  57,
};

// Each field is closed by its own bar, so an empty field is a bare "|". The text a|b\c becomes
// a\|b\\c| here.
void appendEscaped(Text& out, TextView field) {
  for (char16_t c : field) {
    if (c == u'\\' || c == u'|') out.push_back(u'\\');
    out.push_back(c);
  }
  out.push_back(u'|');
}

// The fields of a text split at unescaped "|", escapes undone; the text
// after the last "|" is a field too.
std::vector<Text> splitFields(TextView text) {
  // One field exists from the start, so an empty text gives one empty field, and "a|b|" gives
  // three, the last of them empty.
  std::vector<Text> fields(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash takes the next character as it is, even a bar. One at the very end has nothing
    // to escape and is kept.
    if (text[i] == u'\\' && i + 1 < text.size()) fields.back().push_back(text[++i]);
    else if (text[i] == u'|') fields.emplace_back();
    else fields.back().push_back(text[i]);
  }
  return fields;
}

// The value of a "key=value" field, nothing when the field has another key.
std::optional<Text> valueOf(const Text& field, TextView key) {
  // A field shorter than the key just compares unequal. A field that is the key alone gives an
  // empty value, which is not the same as nothing.
  if (field.compare(0, key.size(), key) != 0) return std::nullopt;
  return field.substr(key.size());
}

}  // namespace

Text payloadText(const ExeProgram& p) {
  Text out;
  appendEscaped(out, u"mCap=" + p.caption);
  for (std::size_t i = 0; i < ExeParameterCount; ++i) appendEscaped(out, ExeParameterKeys[i] + p.parameters[i]);
  appendEscaped(out, p.showWindow ? u"fStart=1" : u"fStart=0");
  appendEscaped(out, p.reportEnd ? u"fTerm=1" : u"fTerm=0");
  // A bare bar adds an empty field as a marker. With definitions d1 and d2 and the start s, the
  // text from here on reads |d1|d2||s||.
  out += u"|";
  for (const Text& d : p.definitions) appendEscaped(out, d);
  out += u"|";
  appendEscaped(out, p.start);
  out += u"|";
  return out;
}

std::optional<ExeProgram> parsePayload(TextView text) {
  const std::vector<Text> f = splitFields(text);
  // Caption, parameters, fStart, fTerm, an empty field, the definitions, an
  // empty field, the start expression and two empty fields.
  constexpr std::size_t Head = 3 + ExeParameterCount;
  // The size is tested first because the other tests index from both ends. Head is 13, and a
  // program without definitions has 18 fields: 13, two empty ones, the start expression and two
  // more empty ones.
  if (f.size() < Head + 5 || !f[Head].empty() || !f[f.size() - 2].empty() || !f.back().empty())
    return std::nullopt;
  ExeProgram p;
  auto caption = valueOf(f[0], u"mCap=");
  auto showWindow = valueOf(f[Head - 2], u"fStart=");
  auto reportEnd = valueOf(f[Head - 1], u"fTerm=");
  if (!caption || !showWindow || !reportEnd) return std::nullopt;
  p.caption = *caption;
  p.showWindow = *showWindow == u"1";
  p.reportEnd = *reportEnd == u"1";
  for (std::size_t i = 0; i < ExeParameterCount; ++i) {
    auto v = valueOf(f[1 + i], ExeParameterKeys[i]);
    if (!v) return std::nullopt;
    p.parameters[i] = *v;
  }
  // The start expression is found from the end, since the number of definitions is not stored.
  const std::size_t startAt = f.size() - 3;
  if (!f[startAt - 1].empty()) return std::nullopt;
  // With two definitions there are 20 fields and startAt is 17, so i takes 14 and 15, and field 16
  // is the empty marker. An empty definition makes the whole text refused.
  for (std::size_t i = Head + 1; i + 1 < startAt; ++i) {
    if (f[i].empty()) return std::nullopt;
    p.definitions.push_back(f[i]);
  }
  p.start = f[startAt];
  return p;
}

void scramble(std::string& bytes) {
  if (bytes.empty()) return;
  // Entries are counted from 1, hence k - 1 below, and a key of 0 must not get here with bytes
  // after it. Key 200 uses entries 200 to 512 for the next 313 bytes and then goes on from entry
  // 1. The cast keeps a byte above 127 from turning negative where char is signed.
  std::size_t k = uint8_t(bytes[0]);
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    bytes[i] = char(uint8_t(bytes[i]) ^ ScrambleTable[k - 1]);
    k = k == 512 ? 1 : k + 1;
  }
}

std::string exeTail(const ExeProgram& p, uint8_t key, int32_t stubLength) {
  std::string tail = char(key) + toUtf8(payloadText(p));
  scramble(tail);
  const uint32_t length = uint32_t(stubLength);
  // The trailer is added after scrambling, so it can be read before the key is known. The low byte
  // goes first: a length of 70000, hex 11170, is stored as 70 11 01 00.
  for (int shift = 0; shift < 32; shift += 8) tail.push_back(char((length >> shift) & 0xFF));
  tail.append(Magic, MagicSize);
  return tail;
}

std::optional<ExeProgram> readExeProgram(std::span<const uint8_t> file) {
  // The size test must come first, or the pointer to the magic could fall before the start of the
  // file.
  if (file.size() < TrailerSize || std::memcmp(file.data() + file.size() - MagicSize, Magic, MagicSize) != 0)
    return std::nullopt;
  const uint8_t* l = file.data() + file.size() - TrailerSize;
  // Each byte is made unsigned before its shift, so the top one cannot shift into an int's sign. A
  // set top bit then shows as a negative length and is refused below.
  const int32_t stubLength = int32_t(uint32_t(l[0]) | uint32_t(l[1]) << 8 | uint32_t(l[2]) << 16 | uint32_t(l[3]) << 24);
  // The payload holds the key and at least one byte.
  if (stubLength < 0 || std::size_t(stubLength) + 2 > file.size() - TrailerSize) return std::nullopt;
  // The payload is what lies between stub and trailer: with a stub of 1000 bytes in a file of
  // 1100, the 88 bytes from offset 1000.
  std::string bytes(reinterpret_cast<const char*>(file.data()) + stubLength,
                    file.size() - TrailerSize - std::size_t(stubLength));
  // Zero is outside the key range, and scramble would step before its table with it.
  if (bytes[0] == 0) return std::nullopt;
  scramble(bytes);
  return parsePayload(fromUtf8(std::string_view(bytes).substr(1)));
}

}  // namespace ql
