/*
 * Collects a request body in an unnamed temporary file and hands it to a saver function in a
 * shared library found through the registry. append is called for each piece as it arrives; save
 * then maps the whole file and passes it on in one call, so a large body need not be copied into
 * the heap.
 */
#include "web/front/uploads.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/automation/variant.h"
#include "platform/registry.h"
#include "web/front/pages.h"

namespace ql::front {

namespace {

constexpr uint32_t ClassesRoot = RegRootFirst;
using SaveUserData = int32_t (*)(const unsigned char*, std::size_t, const char*);

// The library registered for the saver class; empty when there is none.
std::string saverLibrary() {
  static std::mutex registry;  // the shared store is used from one thread at a time
  std::lock_guard lock(registry);
  const std::string clsid = defaultText(RegistryStore::shared(), ClassesRoot, "Plinder.uploadFilen\\CLSID");
  // The class id becomes part of a key path, where a backslash would lead to some other key.
  if (clsid.empty() || clsid.find('\\') != std::string::npos) return {};
  return defaultText(RegistryStore::shared(), ClassesRoot, "CLSID\\" + clsid + "\\InprocServer32");
}

// The file's bytes mapped for reading.
class Mapping {
 public:
  Mapping(int fd, std::size_t size) : size_(size) {
    // mmap refuses a length of zero, so an empty body is not mapped: bytes_ stays null, valid()
    // still holds, and the saver gets a null pointer with size 0.
    if (size_) bytes_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
  }
  ~Mapping() {
    if (size_ && bytes_ != MAP_FAILED) ::munmap(bytes_, size_);
  }
  bool valid() const { return bytes_ != MAP_FAILED; }
  const unsigned char* bytes() const { return static_cast<const unsigned char*>(bytes_); }

 private:
  std::size_t size_;
  void* bytes_ = nullptr;
};

}  // namespace

UploadBody::UploadBody() {
  const char* tmp = std::getenv("TMPDIR");
  // O_TMPFILE makes a file without a name, which vanishes when the descriptor is closed, so no
  // cleanup is needed. An empty TMPDIR counts as unset. On failure fd_ is negative and append
  // returns false.
  fd_ = ::open(tmp && *tmp ? tmp : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

UploadBody::~UploadBody() {
  if (fd_ >= 0) ::close(fd_);
}

bool UploadBody::append(const char* data, std::size_t size) {
  while (fd_ >= 0 && size > 0) {
    // write may take only part of the data, so the loop goes on from where it stopped; size_
    // counts the bytes that were written, even if a later write fails.
    const ssize_t n = ::write(fd_, data, size);
    if (n <= 0) return false;
    data += n, size -= std::size_t(n), size_ += std::size_t(n);
  }
  return fd_ >= 0;
}

Answer UploadBody::save(const std::string& user) const {
  const std::string library = saverLibrary();
  void* handle = library.empty() ? nullptr : ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto saveUserData = handle ? reinterpret_cast<SaveUserData>(::dlsym(handle, "plinder_save_user_data")) : nullptr;
  // No registration, a library that does not load and a missing function all end in the same 503
  // answer.
  if (!saveUserData) {
    if (handle) ::dlclose(handle);
    return {503, message("Загрузка недоступна: ошибка " + std::to_string(automation::Fail::ClassUnknown) + " " +
                         automation::failureText(automation::Fail::ClassUnknown))};
  }
  Mapping body(fd_, size_);
  Answer answer{500, message("Загрузка не удалась: тело запроса не прочитано")};
  // Status 200 says that the saver ran; its own result is the number in the message, whether good
  // or bad.
  if (body.valid()) answer = {200, message("Результат загрузки: " + std::to_string(saveUserData(body.bytes(), size_, user.c_str())))};
  ::dlclose(handle);
  return answer;
}

}  // namespace ql::front
