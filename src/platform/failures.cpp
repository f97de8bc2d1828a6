/*
 * Translates system errors and C++ exceptions into the failure numbers programs see, and those
 * numbers into text. An errno value goes through one switch, which the exception translator reuses
 * for the codes that file system and system errors carry. Descriptions come from the local table
 * first, then from the automation layer, and at last from the number itself.
 */
#include "platform/failures.h"

#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/automation/variant.h"

namespace ql {

int32_t failureNumber(int err, const std::filesystem::path& path) {
  switch (err) {
    case ENOENT: {
      std::error_code ec;
      const auto folder = path.parent_path();
      // ENOENT does not tell which part is missing, so the folder is checked: a/b.txt gives 76
      // when folder a is missing, else 53. A bare name or an empty path has no folder to check and
      // gives 53. The error_code overload keeps a failing check from throwing.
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

int32_t currentExceptionFailure() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return Failure::OutOfMemory;
  } catch (const std::filesystem::filesystem_error& e) {
    // filesystem_error derives from system_error, so its handler has to come first; otherwise the
    // path, and with it the choice between 53 and 76, would be lost.
    const int32_t number = failureNumber(e.code().value(), e.path1());
    return number == Failure::BadCall ? Failure::PathAccess : number;
  } catch (const std::system_error& e) {
    // No path is passed on here, so ENOENT comes out as 53.
    return failureNumber(e.code().value());
  } catch (const std::out_of_range&) {
    return Failure::EndOfList;
  } catch (...) {
    return Failure::BadCall;
  }
}

Text failureDescription(int32_t number) {
  static const struct {
    int32_t number;
    const char16_t* text;
  } descriptions[] = {
      {Failure::BadCall, u"Недопустимый вызов процедуры или аргумент"},
      {Failure::Overflow, u"Переполнение"},
      {Failure::OutOfMemory, u"Недостаточно памяти"},
      {Failure::SubscriptRange, u"Индекс выходит за пределы допустимого диапазона"},
      {Failure::BadFileName, u"Недопустимое имя или номер файла"},
      {Failure::FileNotFound, u"Файл не найден"},
      {Failure::DeviceIo, u"Ошибка ввода/вывода устройства"},
      {Failure::FileExists, u"Файл уже существует"},
      {Failure::DiskFull, u"Диск заполнен"},
      {Failure::TooManyFiles, u"Слишком много файлов"},
      {Failure::PermissionDenied, u"Отказано в разрешении"},
      {Failure::OtherDevice, u"Нельзя переименовать на другое устройство"},
      {Failure::PathAccess, u"Ошибка доступа к пути/файлу"},
      {Failure::PathNotFound, u"Путь не найден"},
      {Failure::EndOfList, u"Неожиданный конец списка"},
  };
  for (const auto& d : descriptions)
    if (d.number == number) return d.text;
  if (const char* text = automation::failureText(number)) return fromUtf8(text);
  return u"Ошибка " + ascii(std::to_string(number));
}

Text writeFailureMessage(TextView name, int32_t number) {
  return u"Ошибка при записи файла " + Text(name) + u" код=" + ascii(std::to_string(number)) + u"\n" +
         failureDescription(number);
}

}  // namespace ql
