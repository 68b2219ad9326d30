// Inputs read only when they are regular files; folders the program fills never entered through
// a link; copies never written through a planted link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/SafeFile.h"

namespace geolark {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder from mkdtemp with an "other" folder holding two files whose
// content must survive every test.
class SafeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "geolark-safe-XXXXXX").string();
    // mkdtemp fills in the six X characters in place, so the pattern string must be writable.
    dir_ = ::mkdtemp(pattern.data());
    fs::create_directory(dir_ / "other");
    Write(dir_ / "other/keep.jpg", "\xFF\xD8 theirs");
    Write(dir_ / "other/id_rsa", "KEY");
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
};

TEST_F(SafeFile, OnlyRegularFilesAreOpened) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  Write(dir_ / "plain.nav", "x");
  fs::create_symlink(dir_ / "plain.nav", dir_ / "link.nav");
  struct Case {
    std::string path;
    bool opens;
    const char* cause;
  };
  // A link to a regular file opens. A FIFO, a device, a folder or a missing path gives no handle,
  // with a cause saying which; a missing path gives the system's message.
  const Case cases[] = {
      {(dir_ / "plain.nav").string(), true, ""},
      {(dir_ / "link.nav").string(), true, ""},  // a link to a regular file is that file
      {(dir_ / "fifo").string(), false, "it is not a regular file"},  // must not block
      {"/dev/zero", false, "it is not a regular file"},
      {dir_.string(), false, "it is a folder, not a file"},
      {(dir_ / "missing").string(), false, "No such file or directory"},
  };
  for (const auto& c : cases) {
    UserText cause;
    const FileHandle f = OpenRegularFile(c.path, cause);
    EXPECT_EQ(static_cast<bool>(f), c.opens) << c.path;
    if (!c.opens) {
      EXPECT_EQ(cause.English(), c.cause) << c.path;
    }
  }
}

TEST_F(SafeFile, BareFileNames) {
  // A bare name has no slash or backslash and is neither "." nor ".."; dots elsewhere, spaces and
  // quotes are allowed.
  for (const char* good : {"a.jpg", "IMG 7.JPG", ".hidden.jpg", "..jpg", "a'b.jpg"}) {
    EXPECT_TRUE(IsBareFileName(good)) << good;
  }
  for (const char* bad : {"", ".", "..", "../x/b.jpg", "/home/u/.ssh/id_rsa", "x/b.jpg",
                          "C:\\photos\\b.jpg", "b.jpg/"}) {
    EXPECT_FALSE(IsBareFileName(bad)) << bad;
  }
  // The explicit length keeps the embedded NUL in the string, and such a name is refused.
  EXPECT_FALSE(IsBareFileName(std::string("a\0b", 3)));
}

TEST_F(SafeFile, OwnFolderReplacesALinkAndLeavesItsTarget) {
  const fs::path own = dir_ / "TempPhoto";
  // The folder's name starts out as a link to another folder.
  fs::create_directory_symlink(dir_ / "other", own);
  UserText cause;
  const FileHandle folder = OpenOwnFolder(own.string(), cause);
  ASSERT_TRUE(folder) << cause.English();
  // symlink_status does not follow links, so this confirms the link itself was replaced by a real
  // folder.
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(own)));
  // Emptying the new folder must leave the link's former target untouched.
  RemoveRegularFilesIn(folder.get(), true);
  EXPECT_EQ(Read(dir_ / "other/id_rsa"), "KEY");
  EXPECT_EQ(Read(dir_ / "other/keep.jpg"), "\xFF\xD8 theirs");

  // A file in the folder's place is not ours to remove.
  Write(dir_ / "inTheWay", "data");
  // A regular file where the folder should be is left in place, and the open fails with this
  // cause.
  EXPECT_FALSE(OpenOwnFolder((dir_ / "inTheWay").string(), cause));
  EXPECT_EQ(cause.English(), "it is in the way: it is not a folder");
  EXPECT_EQ(Read(dir_ / "inTheWay"), "data");
}

TEST_F(SafeFile, EmptyingRemovesOnlyRegularFilesDirectlyInside) {
  const fs::path own = dir_ / "own";
  fs::create_directory(own);
  Write(own / "1.jpg", "a");
  Write(own / ".hidden", "h");
  fs::create_directory(own / "sub");
  Write(own / "sub/deep.jpg", "d");
  fs::create_symlink(dir_ / "other/id_rsa", own / "2.jpg");
  UserText cause;
  const FileHandle folder = OpenOwnFolder(own.string(), cause);
  bool others = false;
  // Only regular files directly inside are listed, in sorted order; the subfolder and the link are
  // skipped, and others reports that they are there.
  EXPECT_EQ(RegularFilesIn(folder.get(), &others), (std::vector<std::string>{".hidden", "1.jpg"}));
  EXPECT_TRUE(others);
  // Only 1.jpg is removed here: .hidden, the nested file and the link all stay.
  RemoveRegularFilesIn(folder.get(), true);
  EXPECT_FALSE(fs::exists(own / "1.jpg"));
  EXPECT_TRUE(fs::exists(own / ".hidden"));
  EXPECT_TRUE(fs::exists(own / "sub/deep.jpg"));
  EXPECT_TRUE(fs::is_symlink(own / "2.jpg"));
  EXPECT_EQ(Read(dir_ / "other/id_rsa"), "KEY");
}

TEST_F(SafeFile, CopiesTakeOnlyJpegFilesAndNeverWriteThroughALink) {
  const fs::path own = dir_ / "own";
  UserText cause;
  // The folder does not exist yet, and OpenOwnFolder creates it.
  const FileHandle folder = OpenOwnFolder(own.string(), cause);
  ASSERT_TRUE(folder);
  Write(dir_ / "photo.jpg", "\xFF\xD8\xFF\xE0 jpeg");
  // A link planted under the copy's name is replaced by the copy; its target keeps its content.
  fs::create_symlink(dir_ / "other/keep.jpg", own / "3.jpg");
  // The copy replaces the planted link rather than writing through it.
  EXPECT_TRUE(CopyJpegInto((dir_ / "photo.jpg").string(), folder.get(), "3.jpg"));
  EXPECT_FALSE(fs::is_symlink(own / "3.jpg"));
  EXPECT_EQ(Read(own / "3.jpg"), "\xFF\xD8\xFF\xE0 jpeg");
  EXPECT_EQ(Read(dir_ / "other/keep.jpg"), "\xFF\xD8 theirs");

  ASSERT_EQ(::mkfifo((dir_ / "fifo.jpg").c_str(), 0600), 0);
  Write(dir_ / "empty.jpg", "");
  // Copying fails for a source not taken as a JPEG, a FIFO, a device, an empty file, a missing
  // file and a folder.
  for (const std::string& source :
       {(dir_ / "other/id_rsa").string(), (dir_ / "fifo.jpg").string(), std::string("/dev/zero"),
        (dir_ / "empty.jpg").string(), (dir_ / "missing.jpg").string(), dir_.string()}) {
    EXPECT_FALSE(CopyJpegInto(source, folder.get(), "4.jpg")) << source;
  }
  // A target name that is not bare is refused, so nothing is written outside the folder.
  EXPECT_FALSE(CopyJpegInto((dir_ / "photo.jpg").string(), folder.get(), "../escape.jpg"));
  // Nothing but the one copy is left: no partial or temporary files.
  EXPECT_EQ(RegularFilesIn(folder.get()), std::vector<std::string>{"3.jpg"});
  EXPECT_FALSE(fs::exists(dir_ / "escape.jpg"));
}

}  // namespace
}  // namespace geolark
