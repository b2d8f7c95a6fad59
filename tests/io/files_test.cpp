/*
 * Checks line-based text files and the registry that ties them to unit numbers. A TextFile has one
 * position, a byte offset with a line count, which reading, writing, stepping back and seeking all
 * move; a write cuts off whatever lies behind that position. This lets a continued run read up to
 * a record and replace the rest. The registry opens files by unit, logs each successful open, and
 * refuses a unit already in use or a file that another unit holds when either of the two writes.
 * Each case that touches the disk works in its own temporary directory.
 */
#include "io/files.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/files_test_util.hpp"

namespace kv::io {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Reads from the current position, not from the start, and leaves the file at its end. Several
// cases use it for that effect and look only at the number of lines returned.
std::vector<std::string> read_all(TextFile& f) {
  std::vector<std::string> lines;
  std::string line;
  while (f.read_line(line)) lines.push_back(line);
  return lines;
}

// ---- opening -------------------------------------------------------------

TEST(TextFileOpen, MissingFileForReadingNamesTheFileAndTheReason) {
  TempDir dir;
  const std::string name = dir.file("absent.npt");
  try {
    TextFile f(name, OpenMode::Read);
    FAIL() << "no error for a missing file";
  } catch (const FileLayerError& e) {
    // The message is made of the name as given, the purpose of the open and the system's reason,
    // so the whole text is compared.
    EXPECT_EQ(std::string(e.what()), name + ": cannot open the file for reading (No such file or directory)");
  }
  // A failed open for reading must not leave an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(name));
}

TEST(TextFileOpen, DirectoryIsNoFile) {
  TempDir dir;
  EXPECT_THROW(TextFile(dir.path().string(), OpenMode::Read), FileLayerError);
  EXPECT_THROW(TextFile(dir.path().string(), OpenMode::Write), FileLayerError);
}

TEST(TextFileOpen, FileInMissingDirectoryCannotBeCreated) {
  TempDir dir;
  const std::string name = dir.file("no_such_dir/out.opt");
  for (OpenMode mode : {OpenMode::Write, OpenMode::Append, OpenMode::Update}) {
    try {
      TextFile f(name, mode);
      FAIL() << "created a file in a missing directory";
    } catch (const FileLayerError& e) {
      EXPECT_EQ(std::string(e.what()), name + ": cannot open the file for writing (No such file or directory)");
    }
  }
}

TEST(TextFileOpen, ModesCreateKeepOrEmptyTheFile) {
  struct Case {
    OpenMode mode;
    bool existing;
    std::string expected;  // after writing "new"
  };
  const Case cases[] = {
      {OpenMode::Write, true, "new\n"},           // emptied first
      {OpenMode::Write, false, "new\n"},          // created
      {OpenMode::Append, true, "old 1\nold 2\nnew\n"},  // old content kept
      {OpenMode::Append, false, "new\n"},         // created when missing
      {OpenMode::Update, true, "new\n"},          // written from the start: the rest is cut
      {OpenMode::Update, false, "new\n"},         // created when missing
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string name = dir.file("f.opt");
    if (c.existing) write_file(name, "old 1\nold 2\n");
    {
      // Update opens at offset 0 and nothing is read here, so the first write cuts both old lines.
      // Append starts at the end instead and keeps them.
      TextFile f(name, c.mode);
      f.write_line("new");
      f.close();
    }
    EXPECT_EQ(read_file(name), c.expected) << "mode " << static_cast<int>(c.mode) << " existing " << c.existing;
  }
}

TEST(TextFileOpen, AppendAfterUnterminatedLastLineStartsANewLine) {
  TempDir dir;
  const std::string name = dir.file("f.opt");
  write_file(name, "old");
  {
    TextFile f(name, OpenMode::Append);
    // The old text has no line end, so one must be written first; without it the file would read
    // "oldnew".
    f.write_line("new");
  }
  EXPECT_EQ(read_file(name), "old\nnew\n");
}

// ---- reading -------------------------------------------------------------

TEST(TextFileRead, LineEndingsAndLastLine) {
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},        // CR LF reads as LF
      {"a\r\nb\nc", {"a", "b", "c"}},     // mixed, last line without terminator
      {"\n\n", {"", ""}},                 // empty lines are lines
      {"  x  \r\n", {"  x  "}},           // blanks are kept
      {"a\rb\n", {"a\rb"}},               // a CR inside a line stays
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string name = dir.file("in.npt");
    write_file(name, c.content);
    TextFile f(name, OpenMode::Read);
    EXPECT_EQ(f.line_number(), 0);
    EXPECT_EQ(read_all(f), c.lines) << "content " << ::testing::PrintToString(c.content);
    // The count rises by one for each line delivered, an unterminated last line included. The
    // failed read that ends read_all does not count.
    EXPECT_EQ(f.line_number(), static_cast<long>(c.lines.size()));
    std::string line = "untouched";
    EXPECT_FALSE(f.read_line(line));  // stays at the end
  }
}

TEST(TextFileRead, NameIsTheNameGiven) {
  TempDir dir;
  testing::WorkingDirectory here(dir.path());
  write_file("in.npt", "x\n");
  TextFile f("in.npt", OpenMode::Read);
  EXPECT_EQ(f.name(), "in.npt");
}

TEST(TextFileRead, ReadOnlyFileRefusesWrites) {
  TempDir dir;
  const std::string name = dir.file("in.npt");
  write_file(name, "x\n");
  TextFile f(name, OpenMode::Read);
  EXPECT_THROW(f.write_line("y"), std::logic_error);
  EXPECT_EQ(read_file(name), "x\n");
}

// ---- stepping back -------------------------------------------------------

TEST(TextFileBackspace, AfterReadingTheSameLineIsReadAgain) {
  TempDir dir;
  const std::string name = dir.file("in.npt");
  write_file(name, "one\r\ntwo\r\nthree\r\n");
  TextFile f(name, OpenMode::Read);
  std::string line;
  ASSERT_TRUE(f.read_line(line));
  ASSERT_TRUE(f.read_line(line));
  // Two lines have been read, so the step back takes the count from 2 to 1 and the position to the
  // start of "two". It must find that start in a file with CR LF line ends.
  f.backspace();
  EXPECT_EQ(f.line_number(), 1);
  ASSERT_TRUE(f.read_line(line));
  EXPECT_EQ(line, "two");
  EXPECT_EQ(f.line_number(), 2);
  // Two steps back reach the first line.
  f.backspace();
  f.backspace();
  ASSERT_TRUE(f.read_line(line));
  EXPECT_EQ(line, "one");
  // At the start a step back does nothing.
  f.backspace();
  f.backspace();
  EXPECT_EQ(f.line_number(), 0);
  ASSERT_TRUE(f.read_line(line));
  EXPECT_EQ(line, "one");
}

TEST(TextFileBackspace, OverUnterminatedLastLineAndEmptyLines) {
  TempDir dir;
  const std::string name = dir.file("in.npt");
  write_file(name, "a\n\n\nlast");
  TextFile f(name, OpenMode::Read);
  std::string line;
  EXPECT_EQ(read_all(f).size(), 4u);
  // "last" starts at offset 4 and has no line end of its own, so the step back cannot count on one
  // at the end of the file. The failed read at the end does not use up a step.
  f.backspace();
  ASSERT_TRUE(f.read_line(line));
  EXPECT_EQ(line, "last");
  // The first step goes from the end to offset 4, the second over the lone LF at offset 3. The
  // next read therefore gives an empty line and the one after it "last".
  f.backspace();
  f.backspace();
  ASSERT_TRUE(f.read_line(line));
  EXPECT_EQ(line, "");  // the second empty line
  ASSERT_TRUE(f.read_line(line));
  EXPECT_EQ(line, "last");
}

TEST(TextFileBackspace, LinesLongerThanTheSearchChunk) {
  TempDir dir;
  const std::string name = dir.file("in.npt");
  // The line start has to be searched for backwards through more than one chunk. The second line
  // begins at offset 9001, so the steps go from 14002 to 9001 and from there to 0.
  const std::string first(9000, 'a');
  const std::string second(5000, 'b');
  write_file(name, first + "\n" + second + "\n");
  TextFile f(name, OpenMode::Read);
  std::string line;
  ASSERT_TRUE(f.read_line(line));
  ASSERT_TRUE(f.read_line(line));
  f.backspace();
  ASSERT_TRUE(f.read_line(line));
  EXPECT_EQ(line, second);
  f.backspace();
  f.backspace();
  ASSERT_TRUE(f.read_line(line));
  EXPECT_EQ(line, first);
}

TEST(TextFileBackspace, AfterWritingTheNextWriteReplacesTheLastLine) {
  TempDir dir;
  const std::string name = dir.file("out.opt");
  TextFile f(name, OpenMode::Write);
  f.write_line("a");
  f.write_line("b");
  f.write_line("c");
  // The step back moves from offset 6 to 4, where "c" begins. Nothing is removed yet; the write of
  // "d" does the replacing.
  f.backspace();
  f.write_line("d");
  f.flush();
  EXPECT_EQ(read_file(name), "a\nb\nd\n");
  // A step back over a written line, then a read, gives that line.
  f.backspace();
  std::string line;
  ASSERT_TRUE(f.read_line(line));
  EXPECT_EQ(line, "d");
  // Reading "d" has brought the position back to the end, so this write replaces nothing. The file
  // has to change between reading and writing without an explicit seek by the caller.
  f.write_line("e");
  f.close();
  EXPECT_EQ(read_file(name), "a\nb\nd\ne\n");
}

// ---- positions and cutting -----------------------------------------------

TEST(TextFileCut, WriteAfterReadingCutsTheFileThere) {
  TempDir dir;
  const std::string name = dir.file("out.opt");
  write_file(name, "1\n2\n3\n4\n5\n");
  {
    TextFile f(name, OpenMode::Update);
    std::string line;
    ASSERT_TRUE(f.read_line(line));
    ASSERT_TRUE(f.read_line(line));
    f.write_line("X");
    f.write_line("Y");
  }
  EXPECT_EQ(read_file(name), "1\n2\nX\nY\n");
}

TEST(TextFileCut, RememberedPositionIsWhereTheNextWriteCuts) {
  TempDir dir;
  const std::string name = dir.file("out.opt");
  write_file(name, "head\r\nday 100\r\nday 110\r\nday 120\r\n");
  {
    TextFile f(name, OpenMode::Update);
    std::string line;
    ASSERT_TRUE(f.read_line(line));
    ASSERT_TRUE(f.read_line(line));
    // The mark holds the byte offset together with the line count, so that seek can restore both.
    // Offsets count bytes on disk, the CR included, although read_line strips it.
    const RecordPosition mark = f.tell();
    EXPECT_EQ(mark.offset, 15);  // "head\r\n" + "day 100\r\n"
    EXPECT_EQ(mark.record, 2);
    // Reading on moves the position to the end of the file; without the seek below, the new line
    // would be appended after day 120.
    EXPECT_EQ(read_all(f).size(), 2u);
    f.seek(mark);
    EXPECT_EQ(f.line_number(), 2);
    f.write_line("day 110 again");
  }
  // Kept lines retain their CR LF while the new one ends in LF alone, so a continued file may hold
  // both kinds of line end.
  EXPECT_EQ(read_file(name), "head\r\nday 100\r\nday 110 again\n");
}

TEST(TextFileCut, SearchThenStepBackReplacesTheFoundRecordAndTheRest) {
  // The continued-run pattern: read up to the first day >= 110, step back,
  // write from there.
  TempDir dir;
  const std::string name = dir.file("spr.opt");
  write_file(name, "100\n105\n110\n115\n");
  {
    TextFile f(name, OpenMode::Update);
    std::string line;
    // The test for 110 can be made only after the record has been read, so the loop stops at
    // offset 12, behind it. The step back returns to offset 8 and the write replaces 110 and 115.
    // If no record matched, the loop would stop at the end of the file, and a step back there
    // would go over the last record, which the write would then replace.
    while (f.read_line(line) && std::stoi(line) < 110) {
    }
    f.backspace();
    f.write_line("110 new");
  }
  EXPECT_EQ(read_file(name), "100\n105\n110 new\n");
}

TEST(TextFileCut, ReadingToTheEndThenWritingAppends) {
  TempDir dir;
  const std::string name = dir.file("spr.opt");
  write_file(name, "100\n105\n");
  {
    TextFile f(name, OpenMode::Update);
    EXPECT_EQ(read_all(f).size(), 2u);
    // With the position at the end there is nothing to cut, so no step back is made and both old
    // records stay.
    f.write_line("106");
  }
  EXPECT_EQ(read_file(name), "100\n105\n106\n");
}

TEST(TextFileCut, WritingAfterAnUnterminatedLastLineKeepsItWhole) {
  TempDir dir;
  const std::string name = dir.file("spr.opt");
  write_file(name, "100\n105");
  {
    TextFile f(name, OpenMode::Update);
    EXPECT_EQ(read_all(f), (std::vector<std::string>{"100", "105"}));
    // The last line was delivered whole without a line end. The write has to supply it first, or
    // the file would end in "105106".
    f.write_line("106");
  }
  EXPECT_EQ(read_file(name), "100\n105\n106\n");
}

TEST(TextFileCut, RewindAfterAppendOpenThenReadFromTheStart) {
  TempDir dir;
  const std::string name = dir.file("spr.opt");
  write_file(name, "a\nb\n");
  TextFile f(name, OpenMode::Append);
  f.write_line("c");
  // An append open starts at the end, so the old lines can be read only after going back. The line
  // just written must be seen as well, though no flush was asked for.
  f.rewind();
  EXPECT_EQ(f.line_number(), 0);
  EXPECT_EQ(read_all(f), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(TextFileCut, PositionOutsideTheFileIsRefused) {
  TempDir dir;
  const std::string name = dir.file("f.opt");
  write_file(name, "abc\n");
  TextFile f(name, OpenMode::Update);
  // The file is 4 bytes long, so offset 5 lies beyond it, while offset 4, the end itself, is a
  // valid position and is used below. A refused seek leaves the file usable.
  EXPECT_THROW(f.seek({5, 1}), std::logic_error);
  EXPECT_THROW(f.seek({-1, 0}), std::logic_error);
  f.seek({4, 1});
  f.write_line("d");
  f.close();
  EXPECT_EQ(read_file(name), "abc\nd\n");
}

// ---- writing, flushing, closing ------------------------------------------

TEST(TextFileWrite, ManyLinesAcrossBufferBoundariesReadBack) {
  TempDir dir;
  const std::string name = dir.file("big.opt");
  // At six characters plus one to five digits per line this makes 1,088,890 bytes, enough to fill
  // a buffer many times over and to show a line lost or split at its edge.
  const int count = 100000;
  {
    TextFile f(name, OpenMode::Write);
    std::string line;
    for (int i = 0; i < count; ++i) {
      line = "line " + std::to_string(i);
      f.write_line(line);
    }
    // Written lines count just as read ones do.
    EXPECT_EQ(f.line_number(), count);
  }
  // The writer was never closed by hand; leaving its block has to put the remaining lines on disk
  // before this open.
  TextFile in(name, OpenMode::Read);
  std::string line;
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(in.read_line(line));
    ASSERT_EQ(line, "line " + std::to_string(i));
  }
  EXPECT_FALSE(in.read_line(line));
}

TEST(TextFileWrite, FlushPutsTheLinesOnDisk) {
  TempDir dir;
  const std::string name = dir.file("out.opt");
  TextFile f(name, OpenMode::Write);
  f.write_line("first");
  f.flush();
  EXPECT_EQ(read_file(name), "first\n");
  EXPECT_TRUE(f.is_open());
}

TEST(TextFileWrite, CloseKeepsAndCloseWithDeletionRemoves) {
  TempDir dir;
  const std::string kept = dir.file("kept.opt");
  const std::string gone = dir.file("gone.opt");
  TextFile a(kept, OpenMode::Write);
  TextFile b(gone, OpenMode::Write);
  a.write_line("x");
  b.write_line("x");
  a.close();
  b.close_and_delete();
  EXPECT_FALSE(a.is_open());
  EXPECT_FALSE(b.is_open());
  EXPECT_EQ(read_file(kept), "x\n");
  EXPECT_FALSE(std::filesystem::exists(gone));
  // A closed file object still exists but refuses both writing and reading with logic_error, the
  // error for wrong use, rather than the FileLayerError of a failed open.
  EXPECT_THROW(a.write_line("y"), std::logic_error);
  std::string line;
  EXPECT_THROW(a.read_line(line), std::logic_error);
}

// ---- unit registry -------------------------------------------------------

TEST(UnitRegistry, LogKeepsEveryOpenInOrder) {
  TempDir dir;
  write_file(dir.file("kv_con.npt"), "title\n");
  write_file(dir.file("bth.npt"), "x\n");
  UnitRegistry units;
  units.open_input(CONTROL_FILE_UNIT, dir.file("kv_con.npt"));
  units.open_input(FIRST_HANDED_OUT_UNIT, dir.file("bth.npt"));
  units.open_output(ERROR_FILE_UNIT, dir.file("kv.err"));
  units.open_output(WARNING_FILE_UNIT, dir.file("kv.wrn"));
  units.open_append(43, dir.file("snp.opt"));
  units.open_update(44, dir.file("spr.opt"));
  units.close(CONTROL_FILE_UNIT);
  // Closing frees unit 10 for a new open. The log is a history and not a list of open units, so
  // the same pair stands in it twice.
  units.open_input(CONTROL_FILE_UNIT, dir.file("kv_con.npt"));
  const std::vector<std::pair<int, std::string>> expected = {
      {10, dir.file("kv_con.npt")}, {40, dir.file("bth.npt")}, {33, dir.file("kv.err")},
      {32, dir.file("kv.wrn")},     {43, dir.file("snp.opt")}, {44, dir.file("spr.opt")},
      {10, dir.file("kv_con.npt")},
  };
  EXPECT_EQ(units.open_log(), expected);
}

TEST(UnitRegistry, FailedOpenIsNotLoggedAndLeavesTheUnitClosed) {
  TempDir dir;
  UnitRegistry units;
  EXPECT_THROW(units.open_input(11, dir.file("rso.opt")), FileLayerError);
  EXPECT_FALSE(units.is_open(11));
  EXPECT_TRUE(units.open_log().empty());
}

TEST(UnitRegistry, OpeningAUnitThatIsOpenIsAProgrammingErrorAndLeavesItsFile) {
  TempDir dir;
  UnitRegistry units;
  // The reference returned by the registry stays good through the refused opens below, which is
  // checked by address as well as by writing through it again.
  TextFile& first = units.open_output(40, dir.file("a.opt"));
  first.write_line("in a");
  try {
    units.open_output(40, dir.file("b.opt"));
    FAIL() << "an open unit was opened again";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "unit 40 is opened for " + dir.file("b.opt") + " while it is still open on " + dir.file("a.opt"));
  }
  // The same file on its own unit is refused too; the file stays open and whole.
  EXPECT_THROW(units.open_output(40, dir.file("a.opt")), std::logic_error);
  EXPECT_THROW(units.open_input(40, dir.file("a.opt")), std::logic_error);
  EXPECT_EQ(&units.get(40), &first);
  EXPECT_FALSE(std::filesystem::exists(dir.file("b.opt")));
  first.write_line("still in a");
  units.close_all();
  EXPECT_EQ(read_file(dir.file("a.opt")), "in a\nstill in a\n");
}

TEST(UnitNumbers, HandedOutInTurnSkippingEveryFixedUnit) {
  // The caller owns the counter. hand_out_unit passes over fixed units, returns the first free
  // number and leaves the counter one behind it; it does not ask whether a unit is open.
  std::int32_t next = FIRST_HANDED_OUT_UNIT;
  EXPECT_EQ(hand_out_unit(next), 40);
  EXPECT_EQ(hand_out_unit(next), 41);
  EXPECT_EQ(next, 42);
  // The pipe-warning file's unit lies in the handed-out range: 389, 390, 392.
  next = 389;
  EXPECT_EQ(hand_out_unit(next), 389);
  EXPECT_EQ(hand_out_unit(next), 390);
  EXPECT_EQ(hand_out_unit(next), 392);
  EXPECT_EQ(next, 393);
  // Below 40 every fixed unit is passed over too.
  next = 30;
  std::vector<int> low;
  for (int n = 0; n < 4; ++n) low.push_back(hand_out_unit(next));
  EXPECT_EQ(low, (std::vector<int>{30, 34, 35, 36}));
  for (int unit : {10, 11, 31, 32, 33, 391}) EXPECT_TRUE(is_fixed_unit(unit)) << unit;
  for (int unit : {9, 12, 30, 34, 40, 390, 392}) EXPECT_FALSE(is_fixed_unit(unit)) << unit;
  // The counter never passes the largest unit number.
  next = INT32_MAX - 1;
  EXPECT_EQ(hand_out_unit(next), INT32_MAX - 1);
  EXPECT_THROW(hand_out_unit(next), std::length_error);
}

TEST(UnitRegistry, UnknownUnits) {
  UnitRegistry units;
  EXPECT_FALSE(units.is_open(40));
  EXPECT_THROW(units.get(40), std::logic_error);
  // Closing a unit that is not open does nothing.
  EXPECT_NO_THROW(units.close(40));
  EXPECT_NO_THROW(units.close_and_delete(40));
}

TEST(UnitRegistry, CloseAndDeleteRemovesTheFileAndFreesTheUnit) {
  TempDir dir;
  UnitRegistry units;
  units.open_output(PIPE_WARNING_FILE_UNIT, dir.file("culvert.wrn")).write_line("x");
  units.close_and_delete(PIPE_WARNING_FILE_UNIT);
  EXPECT_FALSE(units.is_open(PIPE_WARNING_FILE_UNIT));
  EXPECT_FALSE(std::filesystem::exists(dir.file("culvert.wrn")));
}

TEST(UnitRegistry, FlushAllAndCloseAll) {
  TempDir dir;
  UnitRegistry units;
  units.open_output(40, dir.file("a.opt")).write_line("a");
  units.open_append(41, dir.file("b.opt")).write_line("b");
  units.flush_all();
  EXPECT_EQ(read_file(dir.file("a.opt")), "a\n");
  EXPECT_EQ(read_file(dir.file("b.opt")), "b\n");
  // The flush has left the unit open, so writing goes on behind the first line, and close_all must
  // bring this later line to disk.
  units.get(40).write_line("a2");
  units.close_all();
  EXPECT_FALSE(units.is_open(40));
  EXPECT_FALSE(units.is_open(41));
  EXPECT_EQ(read_file(dir.file("a.opt")), "a\na2\n");
  EXPECT_NO_THROW(units.close_all());  // nothing left to close
}

TEST(UnitRegistry, OneFileIsWrittenThroughOneUnitOnly) {
  TempDir dir;
  testing::WorkingDirectory here(dir.path());
  write_file("met.npt", "x\n");
  UnitRegistry units;
  // Two readers of one file are fine (two waterbodies may share an input).
  units.open_input(45, "met.npt");
  // The full path and the bare name lead to the same file, yet this passes because neither unit
  // writes.
  EXPECT_NO_THROW(units.open_input(46, dir.file("met.npt")));
  // A writer of a file that is open elsewhere is not: its lines would mix.
  try {
    units.open_output(47, "./met.npt");
    FAIL() << "a file open for reading was opened for writing";
  } catch (const FileLayerError& e) {
    // The message gives the name as the caller spelled it and the unit that holds the file. The
    // refusal must come before the open, which would empty met.npt; its content is checked at the
    // end.
    EXPECT_EQ(std::string(e.what()), "./met.npt: the file is already open on unit 45");
  }
  units.open_output(50, "tsr_1.opt");
  // With a writer on unit 50 the file is barred to a second writer and to a reader alike, and the
  // refused unit 51 stays free.
  EXPECT_THROW(units.open_append(51, "tsr_1.opt"), FileLayerError);
  EXPECT_THROW(units.open_input(51, "tsr_1.opt"), FileLayerError);
  EXPECT_FALSE(units.is_open(51));
  EXPECT_EQ(read_file("met.npt"), "x\n");
}

// Two names of one file are one file, whether the file exists or is still to
// be created: through a symbolic link to the file or to its directory, and
// through "." and ".." parts (also past a directory that does not exist).
TEST(UnitRegistry, NamesOfOneFileAreKnownAsOne) {
  struct Case {
    const char* first;   // opened for writing first
    const char* second;  // then opened for appending
    bool same;
  };
  const Case cases[] = {
      {"sub/a.opt", "alias/a.opt", true},          // directory link, file created by the first
      {"alias/a.opt", "sub/a.opt", true},          // the first name through the link, file missing before
      {"sub/a.opt", "link.opt", true},             // link to the file itself
      {"sub/a.opt", "./sub/./a.opt", true},        // "." parts
      {"sub/a.opt", "none/../sub/a.opt", true},    // ".." past a missing directory
      {"sub/a.opt", "sub/none/../a.opt", true},    // ".." inside
      {"a.opt", "sub/../a.opt", true},
      {"a.opt", "sub/a.opt", false},
      {"sub/a.opt", "alias/none/../b.opt", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    testing::WorkingDirectory here(dir.path());
    std::filesystem::create_directory("sub");
    std::filesystem::create_directory_symlink("sub", "alias");
    // The link is made before its target exists; sub/a.opt appears only when the first open
    // creates it, and the link must then be known as the same file.
    std::filesystem::create_symlink("sub/a.opt", "link.opt");
    UnitRegistry units;
    units.open_output(50, c.first);
    // Stays empty when the second open succeeds. The rows with same set to false therefore demand
    // a working open, not merely a different error.
    std::string refusal;
    try {
      units.open_append(51, c.second);
    } catch (const FileLayerError& e) {
      refusal = e.what();
    }
    EXPECT_EQ(refusal, c.same ? std::string(c.second) + ": the file is already open on unit 50" : "")
        << c.first << " " << c.second;
  }
}

}  // namespace
}  // namespace kv::io
