// ExportToKMZ: the placemarks chosen and their values, the archive's entries and methods, the
// temporary files, and failures.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>

#include "ExportTestUtil.h"
#include "support/FileSizeLimit.h"

namespace geolark {
namespace {

using test::TempDir;

// Runs the conversion as the worker does, with the desktop trash in `trash`.
void Convert(TdmGeolark& dm, const TempDir& dir, const std::string& trash,
             const std::string& archive = "out.kmz") {
  ::setenv("XDG_DATA_HOME", trash.c_str(), 1);
  dm.KMZFolder = dir.path().string() + "/";
  dm.KMZFileName = archive;
  dm.KMZProgress = 1;
  dm.ExportToKMZ(dm.AppTitle);
}

std::string ArchiveEntry(const std::string& archive, const std::string& entry) {
  return test::Run("unzip -p '" + archive + "' '" + entry + "'");
}

std::vector<std::string> PlacemarkNames(const std::string& kml) {
  std::vector<std::string> names;
  for (std::size_t p = 0; (p = kml.find("<Placemark>\r\n", p)) != std::string::npos; ++p) {
    const std::size_t a = kml.find("<name>", p) + 6;
    names.push_back(kml.substr(a, kml.find("</name>", a) - a));
  }
  return names;
}

TEST(ExportToKmz, PlacemarksPhotosAndTheArchive) {
  TempDir dir;
  TempDir photos;
  TempDir trash;
  const std::string jpeg = "\xFF\xD8" + std::string(4998, 'J');
  test::WriteText(photos / "IMG_7.JPG", jpeg);
  TdmGeolark dm;
  test::LoadNavText(dm, test::NumberedNav(12, 7, photos.path().string()));
  dm.Settings.RecordInterval = 5;
  dm.Settings.TimeZoneDifferent = 8;
  dm.CDSGeolark.MoveTo(4);
  Convert(dm, dir, trash.path().string());

  EXPECT_EQ(dm.KMZProgress, 13);
  EXPECT_EQ(dm.CDSGeolark.RecNo(), 4u);
  // Only the archive is left: the private working folder with the document and the copies is
  // gone.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.kmz"});

  const std::string archive = dir / "out.kmz";
  int status = 0;
  test::Run("unzip -tq '" + archive + "' >/dev/null", &status);
  EXPECT_EQ(status, 0);
  const std::string listing = test::Run("unzip -v '" + archive + "'");
  EXPECT_NE(listing.find("Defl:X"), std::string::npos) << listing;  // deflate, maximum level
  EXPECT_NE(listing.find("Stored  "), std::string::npos) << listing;
  EXPECT_NE(listing.find(" Geolark GPS Application Software.kml\n"), std::string::npos);
  EXPECT_NE(listing.find(" IMG_7.JPG\n"), std::string::npos);
  EXPECT_NE(listing.find("2 files"), std::string::npos);
  // Both entries unpack as mode 0644, never world-writable.
  const std::string modes = test::Run("unzip -Z '" + archive + "' | grep -c '^-rw-r--r-- .* unx '");
  EXPECT_EQ(modes, "2\n") << test::Run("unzip -Z '" + archive + "'");
  EXPECT_EQ(ArchiveEntry(archive, "IMG_7.JPG"), jpeg);

  const std::string kml = ArchiveEntry(archive, "Geolark GPS Application Software.kml");
  // Records 1, 5, 7, 10 and 12; the name holds the stored time, the stamp the UTC one.
  EXPECT_EQ(
      PlacemarkNames(kml),
      (std::vector<std::string>{"Start", "2009/05/12 14:03:05 Altitude: 5 Speed: 6",
                                "2009/05/12 14:03:07 Altitude: 7 Speed: 8",
                                "2009/05/12 14:03:10 Altitude: 10 Speed: 10", "Stop", "Path"}));
  EXPECT_NE(kml.find("<name>2009/05/12 14:03:01</name>"), std::string::npos);
  EXPECT_NE(kml.find("<timePosition>2009-05-12T06:03:01Z</timePosition>"), std::string::npos);
  EXPECT_NE(kml.find("<img src='IMG_7.JPG' width='400'>"), std::string::npos);
  EXPECT_NE(kml.find("<coordinates>121.1,25.1,1\r121.5,25.5,5\r121.7,25.7,7\r121.1,25.1,10\r"
                     "121.12,25.12,12\r</coordinates>"),
            std::string::npos);
}

TEST(ExportToKmz, RecordRulesAndValues) {
  TempDir dir;
  TempDir trash;
  TdmGeolark dm;
  // A 3-character file name keeps nothing; a 4-character one keeps its record without photo;
  // speeds round halves to even; south and west are negative; time zone -2 (UTC is later); a
  // null altitude reads as 0.
  test::LoadNavText(dm,
                    "2009/05/12 03:00:00,70.6,W,33.8,S,5,35.5,1,3,/x,abc,\r\n"
                    "2009/05/12 03:00:01,70.6,W,33.8,S,5,34.5,1,3,/x,abcd,\r\n"
                    "2009/05/12 03:00:02,70.6,W,33.8,S,5,34.5,1,3,/x,abc,\r\n"
                    "2009/05/12 03:00:03,70.6,W,33.8,S,,1,1,3,,,\r\n");
  dm.Settings.RecordInterval = 10;
  dm.Settings.TimeZoneDifferent = -2;
  Convert(dm, dir, trash.path().string());
  const std::string kml = ArchiveEntry(dir / "out.kmz", "Geolark GPS Application Software.kml");
  EXPECT_EQ(PlacemarkNames(kml),
            (std::vector<std::string>{"Start", "2009/05/12 03:00:01 Altitude: 5 Speed: 34", "Stop",
                                      "Path"}));
  EXPECT_NE(kml.find("<timePosition>2009-05-12T05:00:00Z</timePosition>"), std::string::npos);
  EXPECT_NE(kml.find("<coordinates>-70.6,-33.8,5\r-70.6,-33.8,5\r-70.6,-33.8,0\r</coordinates>"),
            std::string::npos);
  EXPECT_EQ(kml.find("<description>"), std::string::npos);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.kmz"});
  EXPECT_EQ(dm.KMZProgress, 5);
}

TEST(ExportToKmz, PointsOfInterestAndALeftOverPhotoFolder) {
  TempDir dir;
  TempDir trash;
  test::fs::create_directory(dir / "~Geolark GPS Application Software");
  test::WriteText(dir / "~Geolark GPS Application Software/old.jpg", "\xFF\xD8old");
  // Only JPEG files of the left-over folder are taken: a key planted there (here a hard link,
  // which is a regular file too) stays out of the archive the user will share.
  test::WriteText(dir / "secret", "KEY");
  test::fs::create_hard_link(dir / "secret", dir / "~Geolark GPS Application Software/id_rsa");
  TdmGeolark dm;
  test::LoadNavText(dm,
                    "2009/05/12 03:00:00,1,E,2,N,5,0,-1,3,,,\r\n"
                    "2009/05/12 03:00:01,1,E,2,N,5,0,-1,3,,,\r\n");
  dm.SelectPointsOfInterest();
  Convert(dm, dir, trash.path().string());
  const std::string kml = ArchiveEntry(dir / "out.kmz", "Geolark GPS Application Software.kml");
  EXPECT_EQ(PlacemarkNames(kml), (std::vector<std::string>{"Start", "Stop"}));
  EXPECT_EQ(ArchiveEntry(dir / "out.kmz", "old.jpg"), "\xFF\xD8old");
  const std::string listing = test::Run("unzip -v '" + (dir / "out.kmz") + "'");
  EXPECT_NE(listing.find("Stored"), std::string::npos);
  EXPECT_EQ(listing.find("id_rsa"), std::string::npos) << listing;
  // The left-over folder held a file that is not a photo: it stays where it was, and the note
  // says which file kept it.
  EXPECT_EQ(dir.Names(),
            (std::vector<std::string>{"out.kmz", "secret", "~Geolark GPS Application Software"}));
  EXPECT_NE(dm.KMZLeftOverNote.English().find("\"id_rsa\""), std::string::npos)
      << dm.KMZLeftOverNote.English();
}

// The left-over folder goes to the trash only when every file in it is in the archive; otherwise it
// stays whole and the note names the files that kept it.
TEST(ExportToKmz, ALeftOverFolderGoesOnlyWhenAllOfItIsPacked) {
  const std::string kLeft = "~Geolark GPS Application Software";
  const std::string jpeg = "\xFF\xD8 the log's photo";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    std::string trash;              // "" the test's trash, "none" a trash that cannot be made
    std::vector<std::string> kept;  // named in the note; empty: the folder went to the trash
  };
  const Case cases[] = {
      {"all packed",
       {{"a.jpg",
         "\xFF\xD8"
         "a"},
        {"b.jpg",
         "\xFF\xD8"
         "b"}},
       "",
       {}},
      {"the log's photo takes its name",
       {{"IMG_7.JPG", "\xFF\xD8 older"},
        {"a.jpg",
         "\xFF\xD8"
         "a"}},
       "",
       {"IMG_7.JPG"}},
      {"the same photo under the log's name", {{"IMG_7.JPG", jpeg}}, "", {}},
      // Both names read "\xC3\xBF.jpg" in the archive: the second finds its entry taken.
      {"two names that read the same",
       {{"\xC3\xBF.jpg",
         "\xFF\xD8"
         "1"},
        {"\xFF.jpg",
         "\xFF\xD8"
         "2"}},
       "",
       {"\xFF.jpg"}},
      {"not a photo", {{"notes.txt", "text"}}, "", {"notes.txt"}},
      {"no trash",
       {{"a.jpg",
         "\xFF\xD8"
         "a"}},
       "none",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TempDir photos;
    TempDir trash;
    test::WriteText(photos / "IMG_7.JPG", jpeg);
    test::fs::create_directory(dir / kLeft);
    for (const auto& [name, bytes] : c.files) test::WriteText(dir / (kLeft + "/" + name), bytes);
    TdmGeolark dm;
    test::LoadNavText(dm, test::NumberedNav(3, 2, photos.path().string()));
    Convert(dm, dir, c.trash == "none" ? "/dev/null/no-trash" : trash.path().string());
    const bool stays = !c.kept.empty() || c.trash == "none";
    EXPECT_EQ(test::fs::exists(dir / kLeft), stays);
    if (stays) {
      // Nothing of it is lost, and the note says why it stayed.
      for (const auto& [name, bytes] : c.files)
        EXPECT_EQ(test::ReadText(dir / (kLeft + "/" + name)), bytes);
      EXPECT_NE(dm.KMZLeftOverNote.English().find(dir / kLeft), std::string::npos)
          << dm.KMZLeftOverNote.English();
      for (const auto& name : c.kept) {
        EXPECT_NE(dm.KMZLeftOverNote.English().find("\"" + name + "\""), std::string::npos)
            << dm.KMZLeftOverNote.English();
      }
    } else {
      EXPECT_EQ(dm.KMZLeftOverNote.English(), "");
      for (const auto& [name, bytes] : c.files) {
        EXPECT_EQ(test::ReadText(trash / ("Trash/files/" + kLeft + "/" + name)), bytes);
      }
    }
    // The log's own photo is the one packed under its name.
    EXPECT_EQ(ArchiveEntry(dir / "out.kmz", "IMG_7.JPG"), jpeg);
  }
}

// A trash on another file system receives a copy before the folder goes.
TEST(ExportToKmz, ALeftOverFolderGoesToATrashOnAnotherFileSystem) {
  TempDir dir;
  char pattern[] = "/dev/shm/geolark-trash-XXXXXX";
  if (!::mkdtemp(pattern)) GTEST_SKIP() << "no /dev/shm";
  const std::string trash = pattern;
  struct stat a {
  }, b{};
  ::stat(dir.path().c_str(), &a);
  ::stat(trash.c_str(), &b);
  if (a.st_dev == b.st_dev) {
    test::fs::remove_all(trash);
    GTEST_SKIP() << "/dev/shm is on the same file system";
  }
  test::fs::create_directory(dir / "~Geolark GPS Application Software");
  test::WriteText(dir / "~Geolark GPS Application Software/a.jpg",
                  "\xFF\xD8"
                  "a");
  TdmGeolark dm;
  test::LoadNavText(dm, test::NumberedNav(3));
  Convert(dm, dir, trash);
  EXPECT_EQ(dm.KMZLeftOverNote.English(), "");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.kmz"});
  EXPECT_EQ(test::ReadText(trash + "/Trash/files/~Geolark GPS Application Software/a.jpg"),
            "\xFF\xD8"
            "a");
  EXPECT_TRUE(test::fs::exists(trash + "/Trash/info/~Geolark GPS Application Software.trashinfo"));
  test::fs::remove_all(trash);
}

TEST(ExportToKmz, ArchiveFailuresReachTheCallerAndLeaveTheEarlierArchive) {
  TempDir dir;
  TempDir trash;
  TdmGeolark dm;
  test::LoadNavText(dm, test::NumberedNav(3));
  test::WriteText(dir / "out.kmz", "earlier");
  // The archive cannot be written to its end (as on a full disk: here the file size limit).
  test::fs::create_directory(dir / "~Geolark GPS Application Software");
  // Each file is below the limit (its working copy is made), the archive of all is above it.
  for (const char* name : {"/a.jpg", "/b.jpg", "/c.jpg"}) {
    test::WriteText(dir / ("~Geolark GPS Application Software" + std::string(name)),
                    "\xFF\xD8" + std::string(15000, 'b'));
  }
  std::string message;
  try {
    const test::FileSizeLimit full(20000);
    Convert(dm, dir, trash.path().string());
  } catch (const GeolarkError& e) {
    message = e.what();
  }
  EXPECT_NE(message.find(dir / "out.kmz"), std::string::npos) << message;
  EXPECT_EQ(test::ReadText(dir / "out.kmz"), "earlier");
  // The working folder is gone all the same; the left-over files, packed into no archive, stay.
  EXPECT_EQ(dir.Names(),
            (std::vector<std::string>{"out.kmz", "~Geolark GPS Application Software"}));

  // The archive's folder does not exist.
  TdmGeolark other;
  test::LoadNavText(other, test::NumberedNav(3));
  other.KMZFolder = dir.path().string() + "/missing/";
  other.KMZFileName = "x.kmz";
  EXPECT_THROW(other.ExportToKMZ(other.AppTitle), GeolarkError);
}

TEST(ExportToKmz, ArchiveNamesThatAreFolders) {
  TempDir dir;
  test::fs::create_directory(dir / "folder.kmz");
  TdmGeolark dm;
  test::LoadNavText(dm, test::NumberedNav(2));
  const std::string folder = dir.path().string() + "/";
  const std::pair<std::string, std::string> cases[] = {
      {"folder.kmz", "Cannot write the archive \"" + folder + "folder.kmz\": it is a folder."},
      {"", "Cannot write the archive \"" + folder + "\": give a file name, not a folder."},
      {"..", "Cannot write the archive \"" + folder + "..\": give a file name, not a folder."},
  };
  for (const auto& [name, message] : cases) {
    dm.KMZFolder = folder;
    dm.KMZFileName = name;
    try {
      dm.ExportToKMZ(dm.AppTitle);
      ADD_FAILURE() << name;
    } catch (const GeolarkError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"folder.kmz"});
}

// Two photos whose names read the same in the archive (one in Windows-1252, one in UTF-8): the
// first keeps its picture, the second gets none rather than replacing it.
TEST(ExportToKmz, PhotosWhoseNamesReadTheSameDoNotReplaceEachOther) {
  TempDir dir;
  TempDir photos;
  TempDir trash;
  test::WriteText(photos / "caf\xE9.jpg", "\xFF\xD8 first");
  test::WriteText(photos / "caf\xC3\xA9.jpg", "\xFF\xD8 second");
  const std::string p = photos.path().string();
  TdmGeolark dm;
  test::LoadNavText(dm, "2009/05/12 03:00:00,1,E,2,N,5,1,1,3," + p + ",caf\xE9.jpg,\r\n" +
                            "2009/05/12 03:00:01,1,E,2,N,5,1,1,3," + p + ",caf\xC3\xA9.jpg,\r\n");
  Convert(dm, dir, trash.path().string());
  EXPECT_EQ(ArchiveEntry(dir / "out.kmz", "caf\xC3\xA9.jpg"), "\xFF\xD8 first");
  const std::string kml = ArchiveEntry(dir / "out.kmz", "Geolark GPS Application Software.kml");
  std::size_t pictures = 0;
  for (std::size_t at = 0; (at = kml.find("<img src=", at)) != std::string::npos; ++at) ++pictures;
  EXPECT_EQ(pictures, 1u) << kml;
}

// A raw photo is shown by its largest embedded JPEG preview, packed as NAME.EXT.jpg; the raw file
// itself never goes into the archive, and one without a JPEG preview has no picture.
TEST(ExportToKmz, RawPhotosShowTheirPreview) {
  TempDir dir;
  TempDir photos;
  TempDir trash;
  const std::string raw = std::string(GEOLARK_TEST_DATA) + "/../photo/data/raw/";
  std::filesystem::copy_file(raw + "FujiFilm.raf", photos / "DSCF1.RAF");
  std::filesystem::copy_file(raw + "Nikon.nef", photos / "DSC_2.NEF");
  const std::string p = photos.path().string();
  TdmGeolark dm;
  test::LoadNavText(dm, "2009/05/12 03:00:00,1,E,2,N,5,1,1,3," + p + ",DSCF1.RAF,\r\n" +
                            "2009/05/12 03:00:01,1,E,2,N,5,1,1,3," + p + ",DSC_2.NEF,\r\n");
  Convert(dm, dir, trash.path().string());
  const std::string archive = dir / "out.kmz";
  const std::string listing = test::Run("unzip -Z1 '" + archive + "'");
  EXPECT_EQ(listing, "Geolark GPS Application Software.kml\nDSCF1.RAF.jpg\n");
  EXPECT_EQ(ArchiveEntry(archive, "DSCF1.RAF.jpg"),
            test::Run("exiftool -b -ThumbnailImage '" + raw + "FujiFilm.raf'"));
  const std::string kml = ArchiveEntry(archive, "Geolark GPS Application Software.kml");
  EXPECT_NE(kml.find("<img src='DSCF1.RAF.jpg' width='400'>"), std::string::npos) << kml;
  EXPECT_EQ(kml.find("DSC_2.NEF"), std::string::npos) << kml;
  EXPECT_EQ(test::ReadText(photos / "DSCF1.RAF"), test::ReadText(raw + "FujiFilm.raf"));
}

// A log handed around with photos may name any file; the folder may hold links. Nothing outside
// the archive's folder is read into the archive or written, the user's files stay, and the
// document stays well-formed.
TEST(ExportToKmz, HostileNamesAndLinksStayInTheirPlace) {
  TempDir dir;
  TempDir photos;
  TempDir other;
  TempDir trash;
  const std::string jpeg = "\xFF\xD8\xFF\xE0 photo";
  test::WriteText(other / "id_rsa", "KEY");
  test::WriteText(other / "theirs.jpg", jpeg);
  // A link named like the left-over photo folder, and the user's own file named like the document.
  test::fs::create_directory_symlink(other.path(), dir / "~Geolark GPS Application Software");
  test::WriteText(dir / "Geolark GPS Application Software.kml", "mine");
  const std::vector<std::string> pictured = {"good.jpg", "a' onerror='alert(1).jpg", "]]>x.jpg",
                                             "\xff\x01"
                                             "bad.jpg"};
  for (const auto& name : pictured) test::WriteText(photos / name, jpeg);
  test::WriteText(photos / "Geolark GPS Application Software.kml", jpeg);
  ASSERT_EQ(::mkfifo((photos / "fifo.jpg").c_str(), 0600), 0);

  const std::string p = photos.path().string();
  const std::string up = "../" + other.path().filename().string() + "/theirs.jpg";
  std::string nav;
  int second = 0;
  auto add = [&](const std::string& path, const std::string& name, const char* speed = "1") {
    char time[32];
    std::snprintf(time, sizeof time, "2009/05/12 03:00:%02d", second++);
    nav += std::string(time) + ",1,E,2,N,," + speed + ",1,3," + path + "," + name + ",\r\n";
  };
  for (const auto& name : pictured) add(p, name);
  add(p, up);                                      // a folder part
  add("", other.path().string() + "/theirs.jpg");  // an absolute name
  add(other.path().string(), "id_rsa");            // not a JPEG
  add(p, "Geolark GPS Application Software.kml");  // the document's own name
  add(p, "fifo.jpg");                              // not a regular file
  add("", "", "1e10");                             // a speed beyond 32 bits
  add("", "");
  TdmGeolark dm;
  test::LoadNavText(dm, nav);
  Convert(dm, dir, trash.path().string());

  // The other folder, the link and the user's document are as they were.
  EXPECT_EQ(test::ReadText(other / "id_rsa"), "KEY");
  EXPECT_EQ(test::ReadText(other / "theirs.jpg"), jpeg);
  EXPECT_EQ(other.Names(), (std::vector<std::string>{"id_rsa", "theirs.jpg"}));
  EXPECT_TRUE(test::fs::is_symlink(dir / "~Geolark GPS Application Software"));
  EXPECT_EQ(test::ReadText(dir / "Geolark GPS Application Software.kml"), "mine");
  EXPECT_EQ(dir.Names(),
            (std::vector<std::string>{"Geolark GPS Application Software.kml", "out.kmz",
                                      "~Geolark GPS Application Software"}));

  // The archive holds the document and the four photos only, the invalid name as UTF-8.
  const std::string archive = dir / "out.kmz";
  EXPECT_EQ(test::Run("unzip -Z1 '" + archive + "' | LC_ALL=C sort"),
            "Geolark GPS Application Software.kml\n"
            "]]>x.jpg\n"
            "a' onerror='alert(1).jpg\n"
            "good.jpg\n"
            "\xc3\xbf\xef\xbf\xbd"
            "bad.jpg\n");
  const std::string kml = ArchiveEntry(archive, "Geolark GPS Application Software.kml");
  ASSERT_EQ(kml.rfind("<?xml", 0), 0u);
  test::WriteText(trash / "doc.kml", kml);
  int status = -1;
  test::Run("xmllint --noout '" + (trash / "doc.kml") + "' 2>&1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(kml.find("<img src='a&#39; onerror=&#39;alert(1).jpg' width='400'>"),
            std::string::npos);
  EXPECT_NE(kml.find("<img src=']]&gt;x.jpg' width='400'>"), std::string::npos) << kml;
  std::size_t balloons = 0;
  for (std::size_t at = 0; (at = kml.find("<description>", at)) != std::string::npos; ++at) {
    ++balloons;
  }
  EXPECT_EQ(balloons, 4u);
  EXPECT_NE(kml.find("Altitude: 0 Speed: 2147483647</name>"), std::string::npos);
}

}  // namespace
}  // namespace geolark
