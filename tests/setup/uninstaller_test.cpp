// morrick after tellisk over stand-ins, and against logs and prefixes that
// try to reach outside the installation.
#include "setup/uninstaller.h"

#include "setup/installer.h"
#include "setup_fixture.h"

using namespace ql::setup;
using namespace setup_test;

namespace {

// Installs with InstallerMain first and runs UninstallerMain on the result, so the log, the store
// and the files are what an installation really leaves. The installation has an interface of its
// own and its noted calls are deleted, so what the tests find in ui_ and in calls comes from the
// removal alone. Files written after the installation are unknown to the log.
class UninstallerTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    const fs::path stage = dir_ / "stage";
    prefix_ = dir_ / "the prefix";
    store_ = std::make_unique<ql::RegistryStore>(dir_ / "registry.db");
    write(stage / "bin/ostrane", "ostrane");
    write(stage / "bin/pellion", "#!/bin/sh\necho \"pellion $1\" >> '" + (dir_ / "calls").string() + "'\n");
    fs::permissions(stage / "bin/pellion", fs::perms(0755));
    fs::create_directories(stage / "lib/quillane");
    fs::copy_file(QUILLANE_FAKE_COMPONENT, stage / "lib/quillane/libplinder.so");
    write(stage / "share/quillane/lib/dialogs.lsp", "x");
    setenv("QL_FAKE_COMPONENT_LOG", (dir_ / "calls").c_str(), 1);
    RecordingUi installing;
    // If the installation fails, the assertion ends SetUp and the test body is not run.
    ASSERT_EQ(InstallerMain(stage, prefix_, *store_, installing), 0);
    fs::remove(dir_ / "calls");
    write(prefix_ / "bin/mine", "user's own");
    write(prefix_ / "share/quillane/mine.txt", "user's own");
    write(dir_ / "outside/victim", "keep");
  }
  void TearDown() override {
    unsetenv("QL_FAKE_COMPONENT_LOG");
    TempFolderTest::TearDown();
  }
  // The prefix is a parameter so that a test can also come in through a link to it.
  int uninstall(const fs::path& prefix) { return UninstallerMain(prefix, *store_, ui_); }
  fs::path log() const { return prefix_ / "share/quillane/setup.log"; }

  fs::path prefix_;
  std::unique_ptr<ql::RegistryStore> store_;
  RecordingUi ui_;
};

TEST_F(UninstallerTest, NoChangesNothing) {
  ui_.answer = false;
  // Declining is a regular outcome, so the answer is 0 and not an error.
  EXPECT_EQ(uninstall(prefix_), 0);
  EXPECT_EQ(ui_.boxes, (std::vector<std::string>{"Morrick? Подтвердите удаление Quillane"}));
  EXPECT_TRUE(fs::exists(prefix_ / "bin/ostrane") && fs::exists(log()));
  EXPECT_FALSE(fs::exists(dir_ / "calls"));
}

TEST_F(UninstallerTest, YesRemovesTheLoggedFilesOnly) {
  EXPECT_EQ(uninstall(prefix_), 0);
  EXPECT_EQ(ui_.boxes, (std::vector<std::string>{"Morrick? Подтвердите удаление Quillane",
                                                 "Morrick: Удаляю директорию " + prefix_.string(),
                                                 "Quillane: Программа успешно деинсталлирована!"}));
  // The component is unregistered before pellion is called, and both must happen while their files
  // still exist.
  EXPECT_EQ(read(dir_ / "calls"), "unregister \npellion /unregserver\n");
  // Folders go only once they are empty: lib/quillane and share/quillane/lib disappear, while
  // share/quillane stays because mine.txt is still in it.
  for (const char* gone : {"bin/ostrane", "bin/pellion", "lib/quillane", "share/quillane/lib",
                           "share/quillane/setup.log"})
    EXPECT_FALSE(fs::exists(prefix_ / gone)) << gone;
  // The association files have no file line in the log, so they stay just like the user's own
  // files.
  for (const char* kept : {"bin/mine", "share/quillane/mine.txt", "share/applications/quillane-1.desktop",
                           "share/mime/packages/quillane.xml"})
    EXPECT_TRUE(fs::exists(prefix_ / kept)) << kept;
}

TEST_F(UninstallerTest, HostileLogLinesTouchNothingOutside) {
  fs::create_symlink(dir_ / "outside", prefix_ / "share/quillane/link");
  // The old text is read before write() truncates the file, so the planted lines come after the
  // genuine ones.
  write(log(), read(log()) + "12-01-2026 10:00:00 *;file;../outside/victim\n12-01-2026 10:00:00 *;file;" +
                   (dir_ / "outside/victim").string() +
                   "\n12-01-2026 10:00:00 *;file;share/quillane/link/victim\n");
  // A refused line does not stop the run: the remaining files are still removed, and the answer
  // becomes 1.
  EXPECT_EQ(uninstall(prefix_), 1);
  // The refused paths are listed as they were written, in the order of the log, and this box takes
  // the place of the success message.
  EXPECT_EQ(ui_.boxes.back(), "Morrick: Не удалось удалить:\n../outside/victim\n" + (dir_ / "outside/victim").string() +
                                  "\nshare/quillane/link/victim");
  EXPECT_EQ(read(dir_ / "outside/victim"), "keep");
  EXPECT_FALSE(fs::exists(prefix_ / "bin/ostrane"));
}

TEST_F(UninstallerTest, WithoutARealLogNothingIsDeleted) {
  fs::create_symlink(prefix_, dir_ / "alias");
  // The log can be reached through the link, but a prefix that is itself a link is refused.
  EXPECT_EQ(uninstall(dir_ / "alias"), 1);
  fs::rename(log(), dir_ / "setup.log");
  EXPECT_EQ(uninstall(prefix_), 1);
  // Now a log can be found under the right name again, but only through a link, which counts as no
  // log.
  fs::create_symlink(dir_ / "setup.log", log());
  EXPECT_EQ(uninstall(prefix_), 1);
  // No question is among the boxes, so each of the three runs stopped before asking the user.
  EXPECT_EQ(ui_.boxes, (std::vector<std::string>{
                           "Morrick: Не найден журнал установки " + (dir_ / "alias/share/quillane/setup.log").string(),
                           "Morrick: Не найден журнал установки " + log().string(),
                           "Morrick: Не найден журнал установки " + log().string()}));
  EXPECT_TRUE(fs::exists(prefix_ / "bin/ostrane"));
  EXPECT_FALSE(fs::exists(dir_ / "calls"));
}

}  // namespace
