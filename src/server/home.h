// Where the server keeps its files. The server is found through the
// registration of its class: when "Quillane.clsLisp" (any letter case) is
// registered with a server program that exists, the server's home is the
// home folder every program of the system uses, so "quillaneD.ini" lies
// beside "quillane.ini".
#pragma once

#include <filesystem>

#include "core/host.h"

namespace ql {

inline constexpr const char* ServerProgId = "Quillane.clsLisp";
inline constexpr const char* ServerClsid = "{6F1C2A7E-3B84-4D0F-9E5A-1C7B2D90A4E3}";

// ServerHome; empty, after the message box, when the class is not registered.
std::filesystem::path FindServerHomeDir(Host& host);

}  // namespace ql
