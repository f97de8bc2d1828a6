// Quillane installed end to end: `cmake --install` laid out a stage, its
// tellisk installs it into a prefix with a blank in its name, the programs
// run from there, and morrick takes it out again. HOME, the XDG folders and
// the registry store are the test's own; there is no display.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace fs = std::filesystem;

namespace {

// A file that is missing or empty gives "", so a test comparing the text fails at the comparison
// and not by an exception.
std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

struct Outcome {
  // Stays -1 when the program could not be started, a value that no exit code or signal gives.
  int status = -1;
  std::string out, err;
};

// The suite shares one temporary folder, and below it a test gets a root named after itself,
// holding its home, registry store and prefix. SetUp points the environment of the test process
// there, and run passes that environment on to the programs, so it has to come before tellisk or
// morrick is started.
class InstallTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp replaces the six X in place, hence the writable string, which afterwards holds the
    // real folder name.
    std::string pattern = (fs::temp_directory_path() / "ql-install-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    work_ = pattern;
  }
  static void TearDownTestSuite() { fs::remove_all(work_); }

  void SetUp() override {
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    root_ = work_ / name;
    prefix_ = root_ / "my prefix";
    for (const char* folder : {"home", "config", "data", "runtime"}) fs::create_directories(root_ / folder);
    // The XDG base directory specification asks for a runtime folder that its owner alone can
    // enter, mode 0700.
    fs::permissions(root_ / "runtime", fs::perms::owner_all);
    for (auto [name, value] : std::initializer_list<std::pair<const char*, fs::path>>{
             {"HOME", root_ / "home"},
             {"XDG_CONFIG_HOME", root_ / "config"},
             {"XDG_DATA_HOME", root_ / "data"},
             {"XDG_RUNTIME_DIR", root_ / "runtime"},
             {"QUILLANE_REGISTRY", root_ / "registry.db"}})
      setenv(name, value.c_str(), 1);
    // Values inherited from the calling shell would otherwise lead the programs to a real display
    // or to another Quillane home.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QUILLANE_HOME", "QUILLANE_INI"}) unsetenv(name);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }

  // Runs a program with standard input from the text; waits for its end.
  static Outcome run(const std::vector<std::string>& words, const std::string& input = "") {
    // Files take the output instead of pipes, so a program that writes a lot cannot block while
    // the test waits for it. The names are shared by successive runs, which is why the results are
    // read before returning.
    const fs::path in = work_ / "stdin", out = work_ / "stdout", err = work_ / "stderr";
    write(in, input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    // posix_spawn wants pointers to non-const characters but does not write through them. They
    // point into words, which must stay unchanged until the call is over.
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    Outcome result;
    pid_t pid = 0;
    // No PATH search takes place, so the first word has to be the program's path.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      // A death by signal is told apart as the shells do it: signal 9 gives 128 + 9 = 137.
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = read(out);
    result.err = read(err);
    return result;
  }

  Outcome tellisk() { return run({(stage_ / "bin/tellisk").string(), prefix_.string()}); }
  // The program runs from the prefix it is to clear, so it deletes its own file too, which Linux
  // allows while it is running. The answer to its question comes from standard input.
  Outcome morrick(const std::string& answer) { return run({(prefix_ / "bin/morrick").string(), prefix_.string()}, answer); }

  // The default value of a key below the classes root; "" when missing.
  std::string classValue(const std::string& key) {
    // The store is opened anew for a query, so it shows what the programs run in between have
    // written.
    ql::RegistryStore store(root_ / "registry.db");
    return ql::defaultText(store, 0x80000000u, key);
  }
  std::string clsidOf(const std::string& progId) { return classValue(progId + "\\CLSID"); }

  void install() {
    const Outcome done = tellisk();
    // A fatal assertion leaves just this helper, and the calling test goes on after it.
    ASSERT_EQ(done.status, 0) << done.err;
  }

  static inline fs::path work_;
  const fs::path stage_ = QUILLANE_STAGE;  // laid out once by the test install.stage
  fs::path root_, prefix_;
};

const char* const Programs[] = {"ostrane", "pellion", "varnex", "varnex-front", "drovel", "zerrow", "tellisk", "morrick"};

TEST_F(InstallTest, TelliskInstallsRegistersAndLogs) {
  install();
  for (const char* program : Programs) EXPECT_TRUE(fs::is_regular_file(prefix_ / "bin" / program)) << program;
  const std::string lisp = clsidOf("Quillane.clsLisp"), upload = clsidOf("Plinder.uploadFilen");
  // The keys checked below are built from these two ids, so going on with an empty one would look
  // up the wrong key.
  ASSERT_FALSE(lisp.empty() || upload.empty());
  EXPECT_EQ(classValue("CLSID\\" + lisp + "\\LocalServer32"), (prefix_ / "bin/pellion").string());
  EXPECT_EQ(classValue("CLSID\\" + upload + "\\InprocServer32"), (prefix_ / "lib/quillane/libplinder.so").string());
  // The blank in the prefix forces the quotes around the program, while %f has to stay outside
  // them.
  EXPECT_NE(read(prefix_ / "share/applications/quillane-1.desktop").find("\nExec=\"" + (prefix_ / "bin/ostrane").string() + "\" %f\n"),
            std::string::npos);
  // The log must match from its first byte to its last: one row for the library with its class id,
  // two for the file types, then at least one file row. Date and time are matched by shape, as
  // they change with the run.
  const std::regex shape(
      "\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d libplinder\\.so {18}\\{[0-9A-F-]{36}\\}\n"
      "[^\n]* \\*;lsp;Quillane\\.1\n[^\n]* \\*;li;Quillane\\.2\n(\\S+ \\S+ \\*;file;[^\n]+\n)+");
  const std::string log = read(prefix_ / "share/quillane/setup.log");
  EXPECT_TRUE(std::regex_match(log, shape)) << log;
  for (const char* file : {"*;file;bin/zerrow\n", "*;file;lib/quillane/libplinder.so\n", "*;file;share/quillane/quillane.stb\n"})
    EXPECT_NE(log.find(file), std::string::npos) << file;
  const Outcome sum = run({(prefix_ / "bin/zerrow").string()}, "(PLUS 1 2)\n");
  EXPECT_EQ(sum.status, 0) << sum.err;
  // zerrow writes the answer to standard error, on a line of its own after the heading.
  EXPECT_NE(sum.err.find("\n3\n"), std::string::npos) << sum.err;
  // A second run: the same rows, a log written anew.
  write(prefix_ / "share/quillane/setup.log", "stale\n");
  install();
  EXPECT_EQ(clsidOf("Plinder.uploadFilen"), upload);
  EXPECT_EQ(classValue("CLSID\\" + lisp + "\\LocalServer32"), (prefix_ / "bin/pellion").string());
  // The times differ between the two logs but have a fixed width, so the sizes can be compared
  // where the texts cannot. Rows added to the old file would make it longer by at least the six
  // bytes of the stale line.
  EXPECT_EQ(read(prefix_ / "share/quillane/setup.log").size(), log.size());
}

TEST_F(InstallTest, AStageWithoutLibrariesInstallsNothing) {
  const fs::path stage = root_ / "bare stage";
  fs::create_directories(stage / "bin");
  // tellisk is the sole file of this stage, so the installer finds itself but no libraries beside
  // it.
  fs::copy_file(stage_ / "bin/tellisk", stage / "bin/tellisk");
  const Outcome refused = run({(stage / "bin/tellisk").string(), prefix_.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "Tellisk: Почему-то нет директории \\Com\nTellisk: Возможно, были ошибки при распаковке...\n");
  // The refusal has to come before the first folder of the prefix is made.
  EXPECT_FALSE(fs::exists(prefix_ / "bin"));
}

TEST_F(InstallTest, MorrickAsksThenRemovesWhatWasInstalled) {
  install();
  // Noted before the removal, since the program ids no longer lead to their class ids afterwards
  // and the CLSID keys could not be named.
  const std::string lisp = clsidOf("Quillane.clsLisp"), upload = clsidOf("Plinder.uploadFilen");
  const Outcome no = morrick("n\n");
  // Declining is a normal end with status 0, and neither files nor registry rows may have changed.
  EXPECT_EQ(no.status, 0) << no.err;
  EXPECT_TRUE(fs::exists(prefix_ / "bin/ostrane") && fs::exists(prefix_ / "share/quillane/setup.log"));
  EXPECT_EQ(clsidOf("Quillane.clsLisp"), lisp);
  // These two files are not in the log, so they must outlive the removal, along with the folders
  // that hold them.
  write(prefix_ / "bin/mine", "mine");
  write(prefix_ / "share/quillane/mine.lsp", "mine");
  const Outcome yes = morrick("y\n");
  EXPECT_EQ(yes.status, 0) << yes.err;
  EXPECT_NE(yes.err.find("Quillane: Программа успешно деинсталлирована!\n"), std::string::npos) << yes.err;
  for (const char* program : Programs) EXPECT_FALSE(fs::exists(prefix_ / "bin" / program)) << program;
  // Nothing foreign lies in this folder, so it goes as a whole, whereas share/quillane stays
  // because of mine.lsp.
  EXPECT_FALSE(fs::exists(prefix_ / "lib/quillane"));
  EXPECT_FALSE(fs::exists(prefix_ / "share/quillane/setup.log"));
  // The program ids get \CLSID added before the lookup, while the keys that begin with CLSID are
  // looked up as they stand.
  for (const std::string& key : std::vector<std::string>{"Quillane.clsLisp", "Plinder.uploadFilen",
                                                        "CLSID\\" + lisp + "\\LocalServer32",
                                                        "CLSID\\" + upload + "\\InprocServer32"})
    EXPECT_EQ(classValue(key + (key.starts_with("CLSID") ? "" : "\\CLSID")), "") << key;
  // The desktop entries and the MIME package stay behind as well, although the installer put the
  // entries there.
  for (const char* kept : {"bin/mine", "share/quillane/mine.lsp", "share/applications/quillane-1.desktop",
                           "share/applications/quillane-2.desktop", "share/mime/packages/quillane.xml"})
    EXPECT_TRUE(fs::exists(prefix_ / kept)) << kept;
}

TEST_F(InstallTest, MorrickLeavesWhatTheLogCannotSafelyName) {
  install();
  // A copy outside the prefix outlives the removal of bin/morrick and can be run again below on
  // the other folder.
  fs::copy_file(prefix_ / "bin/morrick", root_ / "morrick");
  fs::create_directories(root_ / "outside");
  write(root_ / "outside/victim", "keep");
  write(root_ / "hostname", "keep");
  fs::create_symlink(root_ / "outside", prefix_ / "share/quillane/way out");
  const fs::path log = prefix_ / "share/quillane/setup.log";
  // Three ways out of the prefix: climbing with "..", an absolute path, and a path that looks
  // local but passes through the link made above.
  write(log, read(log) + "12-14-2026 03:00:00 *;file;../outside/victim\n12-14-2026 03:00:00 *;file;" +
                 (root_ / "hostname").string() + "\n12-14-2026 03:00:00 *;file;share/quillane/way out/victim\n");
  // The Russian letter for yes counts like "y".
  const Outcome refused = run({(root_ / "morrick").string(), prefix_.string()}, "д\n");
  EXPECT_EQ(refused.status, 1);
  // The refused rows are listed in the order of the log, and the status is 1 even though the other
  // files were removed.
  EXPECT_NE(refused.err.find("Morrick: Не удалось удалить:\nMorrick: ../outside/victim\nMorrick: " +
                             (root_ / "hostname").string() + "\nMorrick: share/quillane/way out/victim\n"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(read(root_ / "outside/victim"), "keep");
  EXPECT_EQ(read(root_ / "hostname"), "keep");
  EXPECT_FALSE(fs::exists(prefix_ / "bin/ostrane"));
  // A folder without a log: nothing is deleted.
  fs::create_directories(root_ / "other/bin");
  // The file bears the name of a real program, yet without a log nothing marks it as installed, so
  // it must stay.
  write(root_ / "other/bin/ostrane", "x");
  const Outcome none = run({(root_ / "morrick").string(), (root_ / "other").string()}, "y\n");
  EXPECT_EQ(none.status, 1);
  // The whole of standard error is compared, so the missing log is reported with no question
  // printed there first.
  EXPECT_EQ(none.err, "Morrick: Не найден журнал установки " + (root_ / "other/share/quillane/setup.log").string() + "\n");
  EXPECT_TRUE(fs::exists(root_ / "other/bin/ostrane"));
}

}  // namespace
