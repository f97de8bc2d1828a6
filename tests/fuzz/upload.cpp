// Upload forms: the bytes as the multipart body the upload saver reads
// its fields and file bounds from; the bounds must lie inside the body.
#include <cstdlib>

#include "fuzz.h"
#include "upload/form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ql::upload::UploadForm form = ql::upload::readForm({data, size});
  const long long last = static_cast<long long>(size) - 1;
  if (form.start > last + 1 || form.end > last) std::abort();
  return 0;
}
