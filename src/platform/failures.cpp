#include "platform/failures.h"

#include <cerrno>
#include <system_error>

namespace ql {

int32_t failureNumber(int err, const std::filesystem::path& path) {
  switch (err) {
    case ENOENT: {
      std::error_code ec;
      const auto folder = path.parent_path();
      if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) return Failure::PathNotFound;
      return Failure::FileNotFound;
    }
    case ENOTDIR: return Failure::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENOTEMPTY: return Failure::PathAccess;
    case EBUSY:
    case ETXTBSY: return Failure::PermissionDenied;
    case EEXIST: return Failure::FileExists;
    case ENOSPC: return Failure::DiskFull;
    case EMFILE:
    case ENFILE: return Failure::TooManyFiles;
    case ENAMETOOLONG: return Failure::BadFileName;
    case EIO: return Failure::DeviceIo;
    case EXDEV: return Failure::OtherDevice;
    case ENOMEM: return Failure::OutOfMemory;
    default: return Failure::BadCall;
  }
}

Text failureDescription(int32_t number) {
  switch (number) {
    case Failure::BadCall: return u"Недопустимый вызов процедуры или аргумент";
    case Failure::OutOfMemory: return u"Недостаточно памяти";
    case Failure::BadFileName: return u"Недопустимое имя или номер файла";
    case Failure::FileNotFound: return u"Файл не найден";
    case Failure::DeviceIo: return u"Ошибка ввода/вывода устройства";
    case Failure::FileExists: return u"Файл уже существует";
    case Failure::DiskFull: return u"Диск заполнен";
    case Failure::TooManyFiles: return u"Слишком много файлов";
    case Failure::PermissionDenied: return u"Отказано в разрешении";
    case Failure::OtherDevice: return u"Нельзя переименовать на другое устройство";
    case Failure::PathAccess: return u"Ошибка доступа к пути/файлу";
    case Failure::PathNotFound: return u"Путь не найден";
    case Failure::EndOfList: return u"Неожиданный конец списка";
    default: return u"Ошибка " + ascii(std::to_string(number));
  }
}

}  // namespace ql
