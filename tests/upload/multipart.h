// Builds the bodies a browser posts for the upload form (multipart/form-data).
#pragma once

#include <string>
#include <vector>

namespace ql::testing {

// Separates the parts of the bodies multipartBody builds. It must not occur in a value or in the
// file's bytes, since nothing is escaped.
constexpr const char* UploadBoundary = "----QuillaneFormBoundary7MA4YWxkTrZu0gW";

struct FormField {
  std::string name, value;
};

inline std::string multipartBody(const std::vector<FormField>& fields, const std::string& fileName,
                                 const std::string& bytes) {
  const std::string dashes = std::string("--") + UploadBoundary;
  std::string body;
  for (const FormField& f : fields)
    body += dashes + "\r\nContent-Disposition: form-data; name=\"" + f.name + "\"\r\n\r\n" + f.value + "\r\n";
  // The file part comes last; the line break after its bytes belongs to the closing boundary, not
  // to the file.
  body += dashes + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName +
          "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n" + dashes + "--\r\n";
  return body;
}

}  // namespace ql::testing
