// The fields of an upload form's multipart body, found the way the pages
// send them: an optional "descri" part, the "target" part, then the file
// part ("filename=…", its headers, an empty line, the bytes) and a closing
// boundary line of less than about 98 bytes. Field names must begin within
// the first 1000 bytes; values are read up to a carriage return (at most
// 258 characters, UTF-8 or else Windows-1251). No search reads past the body.
#pragma once

#include <cstdint>
#include <span>

#include "platform/text.h"

namespace ql::upload {

struct UploadForm {
  Text description;  // trimmed
  Text target;       // trimmed
  bool hasFileName = false;
  long long start = -1;  // first byte of the file, -1 when not found
  long long end = -1;    // last byte of the file (may lie before start: no bytes)
  bool endFound = false;

  bool complete() const { return hasFileName && start >= 0 && endFound && !target.empty(); }
};

UploadForm readForm(std::span<const uint8_t> body);

}  // namespace ql::upload
