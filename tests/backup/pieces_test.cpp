// An archive saved in pieces and joined again: the piece names, a 3.5 MB
// archive in 1.44 MB pieces on a fixed disk and on removable media (each
// medium asked for, a used medium emptied only when the user says so, a
// medium out of sequence asked for again), the tenth piece, and a set that
// would need more pieces than names exist.
#include <gtest/gtest.h>
#include <zip.h>

#include "backup/logic/backup_meter.h"
#include "backup/logic/pieces.h"
#include "backup/logic/zip_archive.h"
#include "backup_test_support.h"
#include "ui/scripted_ui.h"

namespace orv::backup {
namespace {

namespace fs = std::filesystem;
using testing::noise;
using testing::writeFile;

// A Ui that lets the test change the medium when the user is asked to.
class MediaUi final : public ui::ScriptedUi {
 public:
  std::function<void(const std::string&)> onAsk;
  int ask(const std::string& text, const std::string& title, const std::vector<std::string>& buttons,
          ui::Icon icon) override {
    if (onAsk) onAsk(text);
    return ScriptedUi::ask(text, title, buttons, icon);
  }
  int count(const std::string& fragment) const {
    int n = 0;
    for (const std::string& line : log()) n += line.find(fragment) != std::string::npos;
    return n;
  }
};

Media fixedDisk() {
  return {[](const fs::path&) { return false; }, [](const fs::path&) { return ~std::uint64_t{0}; }};
}

Media diskettes(std::uint64_t room) {
  return {[](const fs::path&) { return true; }, [room](const fs::path&) { return room; }};
}

class PiecesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::uniqueDir("orv-pieces");
    fs::create_directories(dir_ / "dest");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A real archive of about `bytes` bytes (one entry that does not compress).
  fs::path archiveOf(std::size_t bytes) {
    writeFile(dir_ / "src" / "OrvTrInv.dbf", noise(bytes));
    const fs::path archive = dir_ / "FWBACKUP.TMP";
    auto written = writeZip(archive, {{dir_ / "src" / "OrvTrInv.dbf", "EMP00001/OrvTrInv.dbf"}}, {});
    EXPECT_TRUE(written) << written.status().toString();
    return archive;
  }

  fs::path dir_;
  SilentMeter meter_;
};

TEST(PieceNames, OneToNineThenLetters) {
  const std::pair<int, char> cases[] = {{1, '1'}, {9, '9'}, {10, 'A'}, {11, 'B'}, {35, 'Z'}, {36, '\0'}, {0, '\0'}};
  for (auto [n, c] : cases) EXPECT_EQ(pieceCharacter(n), c) << n;
  EXPECT_EQ(pieceName("EMP00001", 10), "EMP00001.PKA");
  EXPECT_EQ(pieceName("EMP00001", 3), "EMP00001.PK3");
}

TEST_F(PiecesTest, ThreeAndAHalfMegabytesMakeThreeDiskettePiecesThatJoinBack) {
  const fs::path archive = archiveOf(3500000);
  MediaUi ui;
  int pieces = 0;
  ASSERT_TRUE(savePieces(ui, fixedDisk(), archive, "EMP00001", dir_ / "dest", kDiskettePiece, meter_, &pieces));
  EXPECT_EQ(pieces, 3);
  EXPECT_EQ(fs::file_size(dir_ / "dest" / "EMP00001.PK1"), kDiskettePiece);
  EXPECT_EQ(fs::file_size(dir_ / "dest" / "EMP00001.PK2"), kDiskettePiece);
  EXPECT_EQ(fs::file_size(dir_ / "dest" / "EMP00001.PK3"), fs::file_size(archive) - 2 * kDiskettePiece);
  EXPECT_FALSE(zipLooksComplete(dir_ / "dest" / "EMP00001.PK1"));
  EXPECT_TRUE(zipLooksComplete(archive));
  EXPECT_EQ(ui.count("ask|"), 0);  // a fixed disk asks nothing

  // A piece left from an older, longer set is not taken.
  writeFile(dir_ / "dest" / "EMP00001.PK4", "old piece");
  ASSERT_TRUE(FDISKETTE(ui, fixedDisk(), dir_ / "dest" / "EMP00001.PK1", dir_ / "joined", meter_));
  EXPECT_TRUE(compareFiles(archive, dir_ / "joined"));
  EXPECT_TRUE(ZipReader::open(dir_ / "joined"));

  fs::remove(dir_ / "dest" / "EMP00001.PK3");
  EXPECT_FALSE(FDISKETTE(ui, fixedDisk(), dir_ / "dest" / "EMP00001.PK1", dir_ / "joined", meter_));
  EXPECT_TRUE(ui.logContains("Falta la parte EMP00001.PK3 de la copia."));
}

TEST_F(PiecesTest, AnArchiveWithACommentIsComplete) {
  const fs::path archive = archiveOf(1000);
  int err = 0;
  zip_t* za = zip_open(archive.c_str(), 0, &err);
  ASSERT_NE(za, nullptr);
  const std::string comment = "Copia hecha por otro programa";
  ASSERT_EQ(zip_set_archive_comment(za, comment.data(), static_cast<zip_uint16_t>(comment.size())), 0);
  ASSERT_EQ(zip_close(za), 0);
  EXPECT_TRUE(zipLooksComplete(archive));
  fs::resize_file(archive, fs::file_size(archive) - 1);
  EXPECT_FALSE(zipLooksComplete(archive));
}

TEST_F(PiecesTest, RemovableMediaAreAskedForPieceByPiece) {
  const fs::path archive = archiveOf(3500000);
  const fs::path drive = dir_ / "dest";
  const fs::path shelf = dir_ / "shelf";
  fs::create_directories(shelf);
  writeFile(drive / "carta.txt", "a used diskette");
  MediaUi ui;
  // Changing the diskette: what is in the drive goes to the shelf.
  ui.onAsk = [&](const std::string& text) {
    if (text.rfind("Introduzca el diskette de COPIA ", 0) != 0 || text.find("COPIA 1;") != std::string::npos) return;
    for (const auto& e : fs::directory_iterator(drive)) fs::rename(e.path(), shelf / e.path().filename());
  };
  int pieces = 0;
  // The user asks for 2,000,000-byte pieces; each diskette holds 1,457,664.
  ASSERT_TRUE(savePieces(ui, diskettes(kDiskettePiece), archive, "EMP00001", drive, 2000000, meter_, &pieces));
  EXPECT_EQ(pieces, 3);
  for (int n = 1; n <= 3; ++n)
    EXPECT_EQ(ui.count("Introduzca el diskette de COPIA " + std::to_string(n) + ";     En la unidad "), 1) << n;
  EXPECT_EQ(ui.count("ya contiene datos."), 1);  // only the first diskette had files
  EXPECT_FALSE(fs::exists(shelf / "carta.txt"));
  for (const auto& e : fs::directory_iterator(drive)) fs::rename(e.path(), shelf / e.path().filename());
  EXPECT_EQ(fs::file_size(shelf / "EMP00001.PK1"), kDiskettePiece);

  // Restoring: diskette 1 in the drive; the user first puts diskette 3
  // where 2 was asked for, then the right ones.
  fs::rename(shelf / "EMP00001.PK1", drive / "EMP00001.PK1");
  MediaUi back;
  int asked2 = 0;
  back.onAsk = [&](const std::string& text) {
    for (const auto& e : fs::directory_iterator(drive)) fs::rename(e.path(), shelf / e.path().filename());
    const int n = text.find("COPIA 2;") != std::string::npos ? (++asked2 == 1 ? 3 : 2)
                  : text.find("COPIA 3;") != std::string::npos ? 3
                                                                : 0;
    if (n) fs::rename(shelf / pieceName("EMP00001", n), drive / pieceName("EMP00001", n));
  };
  ASSERT_TRUE(FDISKETTE(back, diskettes(0), drive / "EMP00001.PK1", dir_ / "joined", meter_));
  EXPECT_TRUE(compareFiles(archive, dir_ / "joined"));
  EXPECT_EQ(back.count("Inserte el diskette de COPIA 2;En la unidad "), 2);
  EXPECT_EQ(back.count("Inserte el diskette de COPIA 3;"), 1);
  EXPECT_EQ(back.count("Inserte el diskette de COPIA 4;"), 0);
  EXPECT_EQ(back.count("Disquete fuera de secuencia. REEMPLAZALO por el disquete 2"), 1);
}

TEST_F(PiecesTest, AUsedDisketteKeptByTheUserAbandonsTheSave) {
  const fs::path archive = archiveOf(100000);
  writeFile(dir_ / "dest" / "carta.txt", "keep me");
  MediaUi ui;
  ui.pushButton("Continuar");
  ui.pushButton("Salir sin respaldar");
  EXPECT_FALSE(savePieces(ui, diskettes(kDiskettePiece), archive, "EMP00001", dir_ / "dest", kDiskettePiece, meter_));
  EXPECT_EQ(testing::namesIn(dir_ / "dest"), (std::vector<std::string>{"carta.txt"}));
}

TEST_F(PiecesTest, TheTenthPieceIsPKA) {
  const fs::path archive = archiveOf(11000);
  MediaUi ui;
  int pieces = 0;
  ASSERT_TRUE(savePieces(ui, fixedDisk(), archive, "EMP00001", dir_ / "dest", 1024, meter_, &pieces));
  EXPECT_EQ(pieces, 11);
  EXPECT_TRUE(fs::exists(dir_ / "dest" / "EMP00001.PK9"));
  EXPECT_TRUE(fs::exists(dir_ / "dest" / "EMP00001.PKA"));
  EXPECT_TRUE(fs::exists(dir_ / "dest" / "EMP00001.PKB"));
  ASSERT_TRUE(FDISKETTE(ui, fixedDisk(), dir_ / "dest" / "EMP00001.PK1", dir_ / "joined", meter_));
  EXPECT_TRUE(compareFiles(archive, dir_ / "joined"));
}

TEST_F(PiecesTest, MoreThanThirtyFivePiecesAreRefusedBeforeWriting) {
  const fs::path archive = archiveOf(11000);
  MediaUi ui;
  EXPECT_FALSE(savePieces(ui, fixedDisk(), archive, "EMP00001", dir_ / "dest", 256, meter_));
  EXPECT_TRUE(ui.logContains("el máximo es 35"));
  EXPECT_TRUE(testing::namesIn(dir_ / "dest").empty());
}

}  // namespace
}  // namespace orv::backup
