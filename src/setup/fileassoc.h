// File associations the desktop way: a shared-mime-info package
// PREFIX/share/mime/packages/quillane.xml naming the two file types, and per
// class a desktop entry PREFIX/share/applications/<class>.desktop that opens
// them with a program (hidden from menus: an association, not a launcher),
// then the desktop's caches refreshed when their tools are there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ql::setup {

struct FileAssoc {
  std::string extension;    // "lsp"
  std::string className;    // "Quillane.1"
  std::string description;  // "Quillane-Application"
  std::string program;      // in PREFIX/bin
  std::string entry;        // the desktop entry's file name
};

// The associations tellisk writes.
const FileAssoc& LspAssoc();
const FileAssoc& LiAssoc();

// "text/x-quillane-<extension>".
std::string mimeType(const FileAssoc& assoc);

// The program path as a desktop entry's Exec key wants it: in double
// quotes with `"`, `` ` ``, `$` and `\` escaped, then every `\` doubled and
// `%` written "%%" for the key's own escaping.
std::string quotedExecPath(std::string_view path);

// Writes the association below `prefix`: 0 when done, else the failure
// number (platform/failures.h) of the first write that failed; a prefix
// with a line break cannot be written into an entry (52).
int32_t RegisterFileAssoc(const FileAssoc& assoc, const std::filesystem::path& prefix);

}  // namespace ql::setup
