// Upload forms on their way to the upload saver: the raw body is written to
// an unnamed temporary file as it arrives, and once complete it is mapped
// and handed to the saver library registered for "Plinder.uploadFilen",
// whose entry for logged-in users stores it only in the user's own folder.
#pragma once

#include <cstddef>
#include <string>

#include "web/front/pool.h"

namespace ql::front {

class UploadBody {
 public:
  UploadBody();
  ~UploadBody();
  UploadBody(const UploadBody&) = delete;

  // False when the bytes cannot be stored.
  bool append(const char* data, std::size_t size);
  // The saver's result as a page fragment.
  Answer save(const std::string& user) const;

 private:
  int fd_ = -1;
  std::size_t size_ = 0;
};

}  // namespace ql::front
