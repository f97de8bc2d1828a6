// tellisk over a stage of stand-ins: a class library that notes its calls,
// a pellion script, shared files; the store is the test's own.
#include "setup/installer.h"

#include <sys/stat.h>

#include <regex>

#include "setup/components.h"
#include "setup/setuplog.h"
#include "setup_fixture.h"

using namespace ql::setup;
using namespace setup_test;

namespace {

// Runs InstallerMain from a stage folder into a prefix and judges it by what it leaves behind:
// copied files and their modes, setup.log, the calls noted in one shared file and what the
// recording interface was shown. SetUp builds a complete stage and a fresh store; a test then
// changes a detail, such as an exit code, a missing folder or an earlier registration, and calls
// install(). The library gets its log path and its result through environment variables, which
// TearDown unsets so that they do not leak into later tests.
class InstallerTest : public TempFolderTest {
 protected:
  // The base class must go first, because it sets dir_, from which the paths below are built.
  void SetUp() override {
    TempFolderTest::SetUp();
    stage_ = dir_ / "stage";
    prefix_ = dir_ / "the prefix";
    store_ = std::make_unique<ql::RegistryStore>(dir_ / "registry.db");
    write(stage_ / "bin/ostrane", "ostrane");
    // An unusual mode, so that finding it again in the prefix shows it was copied from the stage
    // and not simply set to a default.
    fs::permissions(stage_ / "bin/ostrane", fs::perms(0750));
    pellion(0);
    write(stage_ / "bin/ls", "not ours");
    fs::create_directories(stage_ / "lib/quillane");
    fs::copy_file(QUILLANE_FAKE_COMPONENT, stage_ / "lib/quillane/libplinder.so");
    write(stage_ / "share/quillane/help/index.html", "help");
    // A log lying in the stage must not count as a file to install; FileLines has no line for it.
    write(stage_ / "share/quillane/setup.log", "an old log");
    // The library and pellion append to the same file, so the order of their calls can be checked
    // too.
    setenv("QL_FAKE_COMPONENT_LOG", (dir_ / "calls").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QL_FAKE_COMPONENT_LOG");
    unsetenv("QL_FAKE_COMPONENT_RC");
    TempFolderTest::TearDown();
  }
  // A pellion that notes its argument and exits with `code`.
  void pellion(int code) {
    // The script holds the path in single quotes, so the shell takes it as one word even with
    // blanks in it.
    write(stage_ / "bin/pellion",
          "#!/bin/sh\necho \"pellion $1\" >> '" + (dir_ / "calls").string() + "'\nexit " + std::to_string(code) + "\n");
    fs::permissions(stage_ / "bin/pellion", fs::perms(0755));
  }
  int install() { return InstallerMain(stage_, prefix_, *store_, ui_); }
  std::string log() { return read(prefix_ / "share/quillane/setup.log"); }
  // Enters a class {K} whose server is the given file and whose TypeLib is that of the first
  // component in the table. That makes the component look as if another installation had
  // registered it.
  void registerElsewhere(const fs::path& server) {
    uint32_t h = 0;
    int32_t d = 0;
    for (auto [key, value] : {std::pair{"CLSID\\{K}\\InprocServer32", server.string()},
                              std::pair{"CLSID\\{K}\\TypeLib", ComponentTable()[0].identifier}}) {
      ASSERT_EQ(store_->createKey(ClassesRoot, key, ql::RegAccess::All, h, d), 0);
      ASSERT_EQ(store_->setValue(h, "", {1, value}), 0);
      store_->closeKey(h);
    }
  }

  fs::path stage_, prefix_;
  // Held by pointer because the store can be opened only after SetUp knows the temporary folder.
  std::unique_ptr<ql::RegistryStore> store_;
  RecordingUi ui_;
};

// The file lines in the order the log must have them, sorted by path. The file bin/ls is absent
// because the installer leaves it in the stage.
const char* const FileLines =
    "[^\n]* \\*;file;bin/ostrane\n[^\n]* \\*;file;bin/pellion\n"
    "[^\n]* \\*;file;lib/quillane/libplinder\\.so\n[^\n]* \\*;file;share/quillane/help/index\\.html\n";

TEST_F(InstallerTest, InstallsRegistersAndLogs) {
  ASSERT_EQ(install(), 0);
  EXPECT_TRUE(ui_.errors.empty() && ui_.boxes.empty());
  EXPECT_EQ(ui_.shown, (std::vector<std::string>{"scan", "registering", "1/1", "hidden"}));
  EXPECT_EQ(read(prefix_ / "bin/ostrane"), "ostrane");
  EXPECT_EQ(fs::status(prefix_ / "bin/ostrane").permissions(), fs::perms(0750));
  EXPECT_FALSE(fs::exists(prefix_ / "bin/ls"));
  EXPECT_TRUE(fs::exists(prefix_ / "share/applications/quillane-1.desktop"));
  const std::string lib = (prefix_ / "lib/quillane/libplinder.so").string();
  EXPECT_EQ(read(dir_ / "calls"), "register " + lib + "\npellion /RegServer\n");
  // The pattern covers the whole log, so a line too many, a repeated one or a changed order fails
  // as well.
  const std::regex shape(std::string("\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d libplinder\\.so {18}\\{[0-9A-F-]{36}\\}\n"
                                     "[^\n]* \\*;lsp;Quillane\\.1\n[^\n]* \\*;li;Quillane\\.2\n") +
                         FileLines);
  EXPECT_TRUE(std::regex_match(log(), shape)) << log();
  // A second run installs the library of this prefix again and logs anew.
  fs::remove(dir_ / "calls");
  ASSERT_EQ(install(), 0);
  EXPECT_EQ(read(dir_ / "calls"), "register " + lib + "\npellion /RegServer\n");
  // Matching the whole text also shows that the second run replaced the old log and did not append
  // to it.
  EXPECT_TRUE(std::regex_match(log(), shape)) << log();
}

TEST_F(InstallerTest, ALibraryRegisteredElsewhereIsNeitherCopiedNorRegistered) {
  write(dir_ / "elsewhere/libplinder.so", "x");
  registerElsewhere(dir_ / "elsewhere/libplinder.so");
  ASSERT_EQ(install(), 0);
  EXPECT_FALSE(fs::exists(prefix_ / "lib/quillane/libplinder.so"));
  EXPECT_EQ(read(dir_ / "calls"), "pellion /RegServer\n");
  // With nothing left to register, the form goes from the scan straight to hidden, without a
  // registering phase or a progress step.
  EXPECT_EQ(ui_.shown, (std::vector<std::string>{"scan", "hidden"}));
  EXPECT_EQ(log().find("libplinder"), std::string::npos) << log();
  EXPECT_EQ(ui_.keys, (std::vector<std::string>{"{K}"}));
}

TEST_F(InstallerTest, FailedRegistrationsAreBoxedAndNotLogged) {
  setenv("QL_FAKE_COMPONENT_RC", "7", 1);
  pellion(3);
  // A failed registration does not stop the installation: the answer is still 0 and the copied
  // files keep their log lines. Only the component's own line is missing.
  ASSERT_EQ(install(), 0);
  EXPECT_EQ(ui_.boxes, (std::vector<std::string>{"Tellisk: Ошибка при регистрации компонента libplinder.so RC= 7",
                                                 "Tellisk: Ошибка при регистрации компонента pellion RC= 3"}));
  EXPECT_TRUE(std::regex_match(log(), std::regex(std::string("[^\n]* \\*;lsp;Quillane\\.1\n[^\n]* \\*;li;Quillane\\.2\n") +
                                                 FileLines)))
      << log();
}

TEST_F(InstallerTest, StopsWithTheErrorForm) {
  fs::rename(stage_ / "lib", dir_ / "lib");
  EXPECT_EQ(install(), 1);
  EXPECT_EQ(ui_.errors, (std::vector<std::string>{"Почему-то нет директории \\Com|Возможно, были ошибки при распаковке..."}));
  // is_empty throws for a path that does not exist, so this also shows that the prefix had already
  // been created when the run stopped.
  EXPECT_TRUE(fs::is_empty(prefix_));
  // Without pellion the files copied so far are logged all the same.
  fs::rename(dir_ / "lib", stage_ / "lib");
  fs::remove(stage_ / "bin/pellion");
  ui_.errors.clear();
  EXPECT_EQ(install(), 1);
  EXPECT_EQ(ui_.errors, (std::vector<std::string>{"Почему-то не найден модуль:|pellion"}));
  // The component was registered before the run stopped, so it has its line. The association lines
  // are absent, and so is the file line of pellion.
  EXPECT_TRUE(std::regex_match(
      log(), std::regex("[^\n]* libplinder\\.so {18}[^\n]*\n[^\n]* \\*;file;bin/ostrane\n[^\n]*libplinder\\.so\n[^\n]*index\\.html\n")))
      << log();
}

TEST_F(InstallerTest, NoStoreNoInstallation) {
  write(dir_ / "file", "x");
  // The path leads through a plain file, so the store cannot be opened even by root.
  ql::RegistryStore broken(dir_ / "file" / "registry.db");
  EXPECT_EQ(InstallerMain(stage_, prefix_, broken, ui_), 1);
  ASSERT_EQ(ui_.errors.size(), 1u);
  // Only the beginning of the message is compared: rfind with position 0 can match nowhere but at
  // the start.
  EXPECT_EQ(ui_.errors[0].rfind("Для инсталляции Quillane нужны административные права", 0), 0u);
  EXPECT_FALSE(fs::exists(prefix_));
}

}  // namespace
