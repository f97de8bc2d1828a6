/*
 * Carries a staged tree into a prefix and registers what it brought. Installer::run goes through
 * the steps in a fixed order, with the component table as their shared state: the scan marks rows
 * found in the registry, and those marks then decide which libraries are copied and which are
 * registered. The log grows along with the work and is saved at the start, at the end and on a
 * fatal error. Failures before or during copying, and a missing pellion, end the run with 1; a
 * failed registration is only reported or left out of the log.
 */
#include "setup/installer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/registry.h"
#include "setup/components.h"
#include "setup/fileassoc.h"
#include "setup/setuplog.h"
#include "setup/ui.h"

extern char** environ;

namespace fs = std::filesystem;

namespace ql::setup {

const char* const Programs[8] = {"ostrane", "pellion", "varnex", "varnex-front",
                                 "drovel",  "zerrow",  "tellisk", "morrick"};

namespace {

constexpr const char* Title = "Tellisk";
const fs::path LogPath = "share/quillane/setup.log";

// The regular files below `folder`, relative to `base`, in name order.
std::vector<fs::path> filesBelow(const fs::path& base, const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  // The error code is tested before each entry, so a folder that is missing gives an empty list.
  // symlink_status looks at the entry itself, so a link to a regular file is not listed;
  // copyFileReplacing would refuse to open it.
  for (fs::recursive_directory_iterator it(base / folder, error), end; !error && it != end; it.increment(error))
    if (it->symlink_status(error).type() == fs::file_type::regular)
      files.push_back(fs::relative(it->path(), base, error));
  std::sort(files.begin(), files.end());
  return files;
}

// What the stage delivers, relative to it: the programs, the libraries but
// those registered from elsewhere, and the shared files but a log.
std::vector<fs::path> stageFiles(const fs::path& stage, const std::vector<Component>& table) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const char* program : Programs)
    if (fs::is_regular_file(stage / "bin" / program, error)) files.push_back(fs::path("bin") / program);
  // The whole relative path is compared, so only a file directly in lib/quillane can match a row;
  // one of the same name in a subfolder is still delivered.
  for (const fs::path& file : filesBelow(stage, "lib/quillane")) {
    const bool elsewhere = std::any_of(table.begin(), table.end(), [&](const Component& row) {
      return row.found && file == fs::path("lib/quillane") / row.fileName;
    });
    if (!elsewhere) files.push_back(file);
  }
  // A log in the stage tells of another installation, and copying it would overwrite the one
  // createLog has just saved.
  for (const fs::path& file : filesBelow(stage, "share/quillane"))
    if (file != LogPath) files.push_back(file);
  return files;
}

std::string registrationFailure(const std::string& name, int32_t code) {
  // A code that is not negative gets a blank where the minus sign would be: 52 reads "RC= 52" and
  // -3 reads "RC=-3".
  return "Ошибка при регистрации компонента " + name + " RC=" + (code >= 0 ? " " : "") + std::to_string(code);
}

// Starts the program without waiting for it, so the installer can end while it runs on. The
// outcome of the start is not reported.
void startDetached(const fs::path& program) {
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);  // outlives the terminal
  pid_t pid = 0;
  posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
}

class Installer {
 public:
  // The paths are copied, but the store and the interface are held by reference and must outlive
  // the run.
  Installer(const fs::path& stage, const fs::path& prefix, RegistryStore& store, SetupUi& ui)
      : stage_(stage), prefix_(prefix), store_(store), ui_(ui) {}

  int run() {
    std::error_code error;
    // The comma expression creates the prefix and then yields its error code, so both failures
    // share one message. When the administrator test fails, the right side is not evaluated and no
    // folder is made.
    if (!administratorTest(store_) || (fs::create_directories(prefix_, error), error))
      return ShowInstallError("Для инсталляции Quillane нужны административные права и доступ к реестру Windows.",
                              "Необходимо войти в систему администратором или запустить инсталлятор от имени "
                              "администратора!");
    if (!fs::is_directory(stage_ / "lib/quillane", error))
      return ShowInstallError("Почему-то нет директории \\Com", "Возможно, были ошибки при распаковке...");
    ui_.showScan();
    if (!scanRegisteredClasses(store_, table_, [this](const std::string& key) { ui_.showKey(key); }))
      return ShowInstallError("Не могу открыть ветвь реестра HKEY_CLASSES_ROOT", "");
    // A library registered from this prefix is the one being replaced.
    for (Component& row : table_)
      if (row.found && liesIn(row.serverPath, prefix_)) row.found = false;
    // The log comes before the first copy, so a prefix that cannot be written to is noticed while
    // no file has been placed yet. From here on, ShowInstallError can save what was done.
    if (!createLog()) return ShowInstallError("Не могу создать журнал установки", (prefix_ / LogPath).string());
    // stageFiles reads the `found` marks, so it has to run after the scan and after the loop that
    // clears them for libraries in this prefix. Called earlier, it would leave out libraries that
    // are due to be replaced.
    for (const fs::path& file : stageFiles(stage_, table_)) {
      if (!copyFileReplacing(stage_ / file, prefix_ / file))
        return ShowInstallError("Не могу скопировать файл", (prefix_ / file).string());
      // A file is entered only after its copy succeeded, so the log names no file that was not put
      // in place.
      log_.file(file.string());
    }
    // Registration loads nothing from the stage: it is given paths below the prefix, so the copies
    // must be there first.
    registerComponents();
    const fs::path pellion = prefix_ / "bin/pellion";
    if (!fs::is_regular_file(pellion, error)) return ShowInstallError("Почему-то не найден модуль:", "pellion");
    int16_t code = 0;
    runAndWait({pellion.string(), "/RegServer"}, code, [this] { ui_.pump(); });
    if (code != 0) ui_.message(Title, registrationFailure("pellion", code));
    // An association that fails is skipped without a message and gets no log line. A successful
    // one is logged as, for example, "*;lsp;Quillane.1".
    for (const FileAssoc* assoc : {&LspAssoc(), &LiAssoc()})
      if (RegisterFileAssoc(*assoc, prefix_) == 0)
        log_.association("*;" + assoc->extension + ";" + assoc->className);
    // Component and association lines have so far been kept in memory only; this save puts them on
    // disk.
    log_.save(prefix_ / LogPath);
    ui_.hideMain();
    if (hasDisplay() && fs::is_regular_file(prefix_ / "bin/ostrane", error)) startDetached(prefix_ / "bin/ostrane");
    return 0;
  }

 private:
  // frmErr; the log keeps what was done so far.
  int ShowInstallError(const std::string& first, const std::string& second) {
    // Before createLog has succeeded nothing is saved, so an early failure, such as a missing
    // lib/quillane, leaves the log of an earlier installation as it was.
    if (logCreated_) log_.save(prefix_ / LogPath);
    ui_.showError(first, second);
    return 1;
  }

  bool createLog() {
    std::error_code error;
    fs::create_directories((prefix_ / LogPath).parent_path(), error);
    // Saving the still empty log proves that the file can be written, and replaces the one from an
    // earlier run.
    logCreated_ = !error && log_.save(prefix_ / LogPath);
    return logCreated_;
  }

  void registerComponents() {
    const int steps = int(table_.size());
    // When each row is registered elsewhere there is nothing to do, and the window is not switched
    // to the bar. An empty table ends here as well.
    if (std::all_of(table_.begin(), table_.end(), [](const Component& row) { return row.found; })) return;
    ui_.showRegistering();
    // Counting from 1 lets the bar end full: four rows give 1/4 up to 4/4. Rows that are skipped
    // still move it on.
    for (int d = 1; d <= steps; ++d) {
      ui_.showProgress(d, steps);
      const Component& row = table_[size_t(d - 1)];
      if (row.found) continue;
      const int32_t code = registerLibrary(prefix_ / "lib/quillane" / row.fileName);
      // A library that fails to register does not stop the others. It gets no component line,
      // though its file line stays in the log.
      if (code != 0)
        ui_.message(Title, registrationFailure(row.fileName, code));
      else
        log_.component(row.fileName, row.identifier);
    }
  }

  fs::path stage_, prefix_;
  RegistryStore& store_;
  SetupUi& ui_;
  std::vector<Component> table_ = ComponentTable();
  SetupLog log_;
  bool logCreated_ = false;
};

}  // namespace

int InstallerMain(const fs::path& stage, const fs::path& prefix, RegistryStore& store, SetupUi& ui) {
  return Installer(stage, prefix, store, ui).run();
}

bool copyFileReplacing(const fs::path& from, const fs::path& to) {
  const int source = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (source < 0) return false;
  std::error_code error;
  fs::create_directories(to.parent_path(), error);
  // The temporary file lies in the target's own folder because rename cannot cross file systems.
  // For bin/ostrane the pattern is bin/.ostrane.XXXXXX, whose last six letters mkstemp replaces in
  // place, hence the writable string.
  std::string temp = (to.parent_path() / ("." + to.filename().string() + ".XXXXXX")).string();
  // A folder that could not be made or a failed fstat leaves -1 here, and each later step on the
  // target is skipped.
  const int target = error || ::fstat(source, &st) != 0 ? -1 : ::mkstemp(temp.data());
  // mkstemp creates the file for its owner alone, so the mode is set explicitly; fchmod, unlike
  // open, is not narrowed by the umask.
  bool copied = target >= 0 && ::fchmod(target, st.st_mode & 07777) == 0;
  char buffer[1 << 16];
  // A read of 0 bytes is the end of the file and leaves `copied` true; a negative result clears it
  // and ends the loop.
  for (ssize_t n; copied && (n = ::read(source, buffer, sizeof buffer)) != 0;) {
    copied = n > 0;
    for (ssize_t done = 0; copied && done < n;) {
      // write may take fewer bytes than asked, so the inner loop goes on from `done`. After a
      // failed write `done` is off by one, but `copied` is false by then and it is not used again.
      const ssize_t w = ::write(target, buffer + done, size_t(n - done));
      copied = w > 0;
      done += w;
    }
  }
  ::close(source);
  // close stands first so that the descriptor is released even after a failure, and because some
  // file systems report a write error only here.
  if (target >= 0) copied = ::close(target) == 0 && copied;
  // The rename swaps the new file in at one stroke: the target name holds the old content or the
  // complete new one, not a half-written file. A program still running from the old file keeps it.
  if (copied) copied = ::rename(temp.c_str(), to.c_str()) == 0;
  if (!copied && target >= 0) ::unlink(temp.c_str());
  return copied;
}

}  // namespace ql::setup
