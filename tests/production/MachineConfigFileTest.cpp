// The ".mcn" configuration and the ".fct" function table: hand-written byte
// layouts, the old versions' rules, round trips and truncated files.
#include <gtest/gtest.h>

#include "ProductionFixture.h"
#include "../support/ScratchFile.h"
#include "imaging/DibImage.h"
#include "platform/Errors.h"
#include "production/MachineConfigFile.h"
#include "production/MachineFunctions.h"

namespace {

// A small machine whose fields mostly differ from the defaults, so that a field lost in writing or
// reading shows up. VirtualFunctions is left alone, and the round trip expects it to be false.
TJacquardMachine FourHookMachine() {
  TJacquardMachine m;
  m.HookCount = 4;
  m.HookGridDepth = 4;
  m.MachineType = mtBonasEP;
  m.LoomConfiguration = lcSpecialFunctions;
  m.LoomModes = {1, 0, 1, 0, 1};
  m.SelvedgesFromRegulator = true;
  m.ResizeHookTable(0);
  // The four codes replace the resized table, so their number must equal HookCount times
  // HeadCount.
  m.HookTypes = {3, 200, 11, 5};
  m.TieUpMode = tuMixed;
  m.CustomTieUpText = "ab";
  m.FunctionsOnRight = true;
  m.NetworkExport = true;
  m.ControllerAddress = "1.2.3.4";
  m.CardExportFlags = {1, 0, 1, 0};
  // These two cells tell the storage orders apart: row by row they are bytes 1 and 32, column by
  // column they would be 52 and 1.
  m.MachineFunctionTable[std::size_t(FunctionTableIndex(1, 0))] = 1;
  m.MachineFunctionTable[std::size_t(FunctionTableIndex(0, 1))] = 1;
  return m;
}

// The head of an old file: version, hooks, heads, type, depth, loom configuration.
std::vector<std::uint8_t> OldHead(int version, int hooks, int type, int depth) {
  TBinaryWriter w;
  w.WriteU8(std::uint8_t(version));
  // With the version byte these five 32-bit values make a head of 21 bytes. The head count is
  // fixed at 1 and its low byte lies at offset 5.
  for (int v : {hooks, 1, type, depth, 0}) w.WriteI32(v);
  return w.Take();
}

std::shared_ptr<TDibImage> SmallWeave() {
  auto w = std::make_shared<TDibImage>();
  // Three pixels of 8 bits do not fill a DIB row, which is padded to 4 bytes, so code that mixes
  // up width and row length shifts the second row.
  w->CreateDib(3, 2, 8, BI_RGB, 256);
  w->SetGreyPalette();
  w->SetByte(0, 0, 0);
  w->SetByte(1, 0, 255);
  w->SetByte(2, 1, 255);
  return w;
}

}  // namespace

TEST(MachineConfigFile, Version11FollowsTheByteOrderWithTheFunctionTableRowByRow) {
  // The bytes are written out by hand because a round trip alone would pass when writer and reader
  // share the same mistake. Numbers are little-endian 32-bit values, flags and hook codes single
  // bytes, and texts carry their length first: 02000000 and then 6162 for "ab". Code 200 appears
  // as c8.
  const TBytes expected = [] {
    TBytes b = Hex(
        "0b 04000000 01000000 05000000 04000000 0c000000"
        "01000000 00000000 01000000 00000000 01000000 01"
        "03 c8 0b 05 01000000 02000000 6162 0000000000000000"
        "01 00 01 07000000 312e322e332e34 01 00 01 00");
    std::vector<std::uint8_t> table(FunctionTableSize, 0);
    table[1] = 1;   // row 0, column 1
    table[32] = 1;  // row 1, column 0
    b.insert(b.end(), table.begin(), table.end());
    return b;
  }();
  EXPECT_EQ(WriteMachineConfig(FourHookMachine()), expected);
  // Reading starts from a default machine, so each value that matches after rewriting must have
  // come from the bytes.
  const TJacquardMachine back = ParseMachineConfig(expected, TJacquardMachine{});
  EXPECT_EQ(WriteMachineConfig(back), expected);
  EXPECT_EQ(back.MachineFunctionTable, FourHookMachine().MachineFunctionTable);
}

TEST(MachineConfigFile, RoundTripKeepsEveryFieldWithTheSelvedgeWeaves) {
  TJacquardMachine m = FourHookMachine();
  m.SelvedgeWeaves[2] = SmallWeave();
  const TJacquardMachine back = ParseMachineConfig(WriteMachineConfig(m), TJacquardMachine{});
  EXPECT_EQ(back.HookTypes, m.HookTypes);
  EXPECT_EQ(back.LoomModes, m.LoomModes);
  EXPECT_EQ(back.CustomTieUpText, "ab");
  EXPECT_EQ(back.ControllerAddress, "1.2.3.4");
  EXPECT_EQ(back.CardExportFlags, m.CardExportFlags);
  EXPECT_TRUE(back.FunctionsOnRight && back.NetworkExport && back.SelvedgesFromRegulator && !back.VirtualFunctions);
  // SelvedgeWeaveLoaded counts selvedges from 1 while the array counts from 0, so weave 3 is
  // SelvedgeWeaves[2].
  ASSERT_TRUE(back.SelvedgeWeaveLoaded(3));
  EXPECT_FALSE(back.SelvedgeWeaveLoaded(1));
  EXPECT_EQ(back.SelvedgeWeaves[2]->GetWidth(), 3);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(back.SelvedgeWeaves[2]->GetByte(x, y), m.SelvedgeWeaves[2]->GetByte(x, y));
}

TEST(MachineConfigFile, Version1NumbersItsSelvedgesAndDistributors) {
  TBytes b = OldHead(1, 4, 1, 16);
  // Version 1 has one code for all distributors and one for all selvedges. Each 2 takes the next
  // number from 200 and the 1 becomes 11, so 2, 2, 1, 2 turns into 200, 201, 11, 202.
  for (std::uint8_t c : {2, 2, 1, 2}) b.push_back(c);
  TJacquardMachine current;
  // Version 1 stores no tie-up. The values set here must give way to the defaults, not survive
  // from the current machine.
  current.TieUpMode = tuMixed;
  current.CustomTieUpText = "x";
  const TJacquardMachine m = ParseMachineConfig(b, current);
  EXPECT_EQ(m.HookTypes, (std::vector<std::uint8_t>{200, 201, 11, 202}));
  EXPECT_EQ(m.MachineType, mtJC4);  // index 1 before JC6 came first
  EXPECT_EQ(m.TieUpMode, tuStraight);
  EXPECT_EQ(m.CustomTieUpText, "");
}

TEST(MachineConfigFile, SeventeenOldDistributorsWrap) {
  TBytes b = OldHead(1, 17, 2, 16);
  // Only the 16 codes 200 to 215 exist, so the seventeenth distributor goes back to 200.
  b.insert(b.end(), 17, 2);
  const TJacquardMachine m = ParseMachineConfig(b, TJacquardMachine{});
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.HookTypes[std::size_t(i)], 200 + i);
  EXPECT_EQ(m.HookTypes[16], 200);
}

TEST(MachineConfigFile, OldVersionsTakeTheirDefaults) {
  // The current machine has non-default modes, regulator flag and export flags, so anything
  // carried over by mistake is seen. Only the function table is meant to carry over, and cell 7
  // marks it.
  TJacquardMachine current = FourHookMachine();
  current.MachineFunctionTable[7] = 1;
  // Version 6, type 0: JC5 with depth 16; one zone read, the other flags cleared.
  TBytes v6 = OldHead(6, 1, 0, 24);
  // After the one hook code come tie-up mode, an empty text, eight zero bytes, three flags, an
  // empty address and a single export flag. The current machine has its third export flag set,
  // which must be cleared.
  for (std::uint8_t c : Hex("03 00000000 00000000 0000000000000000 00 00 00 00000000 01")) v6.push_back(c);
  TJacquardMachine m = ParseMachineConfig(v6, current);
  EXPECT_EQ(m.MachineType, mtJC5);
  EXPECT_EQ(m.HookGridDepth, 16);
  EXPECT_EQ(m.CardExportFlags, (std::array<std::uint8_t, 4>{1, 0, 0, 0}));
  EXPECT_EQ(m.LoomModes, (std::array<std::int32_t, 5>{}));  // below 9: first items
  EXPECT_FALSE(m.SelvedgesFromRegulator);
  EXPECT_EQ(m.MachineFunctionTable, current.MachineFunctionTable);

  // Version 10: everything but the function table, which stays as it was.
  TJacquardMachine ten = FourHookMachine();
  // An empty table here differs from the current one, so the check can tell which of the two was
  // kept.
  ten.MachineFunctionTable = {};
  TBytes v10 = WriteMachineConfig(ten);
  v10[0] = 10;
  // The function table is the last part of a version 11 file, so cutting it off and changing the
  // version byte gives a valid version 10 file.
  v10.resize(v10.size() - FunctionTableSize);
  m = ParseMachineConfig(v10, current);
  EXPECT_EQ(m.MachineFunctionTable, current.MachineFunctionTable);
  EXPECT_EQ(m.LoomModes, ten.LoomModes);
  EXPECT_TRUE(m.SelvedgesFromRegulator);

  // Version 8: no mode groups, no regulator byte; the four flags are read.
  const TBytes eleven = WriteMachineConfig(FourHookMachine());
  TBytes v8(eleven.begin(), eleven.begin() + 21);
  v8[0] = 8;
  // Bytes 21 to 41 are left out: five mode values of 4 bytes and the regulator byte, 21 in all.
  // The copy resumes at the hook codes and stops before the function table.
  v8.insert(v8.end(), eleven.begin() + 42, eleven.end() - FunctionTableSize);
  m = ParseMachineConfig(v8, current);
  EXPECT_EQ(m.LoomModes, (std::array<std::int32_t, 5>{}));
  EXPECT_FALSE(m.SelvedgesFromRegulator);
  EXPECT_EQ(m.HookTypes, FourHookMachine().HookTypes);
  EXPECT_EQ(m.CardExportFlags, FourHookMachine().CardExportFlags);
  EXPECT_EQ(m.MachineFunctionTable, current.MachineFunctionTable);

  // Version 4: no network export, the default address.
  TBytes v4 = OldHead(4, 1, 0, 16);
  // The file ends after the two flags for the side of the functions and the virtual functions. The
  // current machine has network export on and its own address, and both must fall back to the
  // defaults.
  for (std::uint8_t c : Hex("03 00000000 00000000 0000000000000000 01 01")) v4.push_back(c);
  m = ParseMachineConfig(v4, current);
  EXPECT_FALSE(m.NetworkExport);
  EXPECT_EQ(m.ControllerAddress, DefaultControllerAddress);
  EXPECT_TRUE(m.FunctionsOnRight && m.VirtualFunctions);
  EXPECT_EQ(m.CardExportFlags, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

// The file is cut at each length from 0 to one byte short, with a selvedge weave inside so that
// cuts also fall within the image. A reader that filled the caller's machine while still parsing
// would fail here: the machine may change only after the whole file has been read.
TEST(MachineConfigFile, TruncatedFileAtEveryCutLeavesTheMachineAsItWas) {
  TJacquardMachine saved = FourHookMachine();
  saved.SelvedgeWeaves[0] = SmallWeave();
  const TBytes whole = WriteMachineConfig(saved);
  const std::string path = TestFolder("mcn") + "cut.mcn";
  const TJacquardMachine before;
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    ASSERT_TRUE(WriteScratchFile(path, std::span<const std::uint8_t>(whole.data(), cut)));
    TJacquardMachine m;
    EXPECT_THROW(ReadMachineConfigFile(path, m), EWeaveError) << cut;
    // Comparing the written bytes covers each stored field at once, without a list that has to
    // grow with the format.
    EXPECT_EQ(WriteMachineConfig(m), WriteMachineConfig(before)) << cut;
  }
  ASSERT_TRUE(WriteFileAtomic(path, whole));
  TJacquardMachine m;
  ReadMachineConfigFile(path, m);
  EXPECT_EQ(WriteMachineConfig(m), whole);
}

TEST(MachineConfigFile, ImpossibleValuesAreRefused) {
  TBytes heads = OldHead(11, 4, 0, 16);
  // Offset 5 is the low byte of the head count, after the version byte and the 4 bytes of the hook
  // count.
  heads[5] = 11;  // eleven heads
  EXPECT_THROW(ParseMachineConfig(heads, TJacquardMachine{}), ERefusedValue);
  // A hook count of 0 is refused as a value, the same as too many heads, before the missing rest
  // of the file matters.
  TBytes hooks = OldHead(11, 0, 0, 16);
  EXPECT_THROW(ParseMachineConfig(hooks, TJacquardMachine{}), ERefusedValue);
  // A hook count far beyond the bytes that follow allocates nothing.
  TBytes huge = OldHead(11, 1 << 23, 0, 16);
  EXPECT_THROW(ParseMachineConfig(huge, TJacquardMachine{}), EStreamError);
}

TEST(FunctionTableFile, IsTheVersionAndTheCellsRowByRow) {
  TMachineFunctionTable t{};
  t[std::size_t(FunctionTableIndex(31, 51))] = 1;
  t[std::size_t(FunctionTableIndex(2, 0))] = 1;
  TBytes expected = Hex("01000000");
  expected.resize(FunctionTableFileSize, 0);
  // A cell lies at 4 + row * 32 + column. Column 2 of row 0 is byte 6, and column 31 of row 51 is
  // 4 + 1632 + 31 = 1667, the last byte of the file.
  expected[4 + 2] = 1;
  expected[4 + 51 * 32 + 31] = 1;
  const TBytes written = WriteFunctionTableFile(t);
  EXPECT_EQ(written.size(), 1668u);
  EXPECT_EQ(written, expected);
  EXPECT_EQ(ParseFunctionTableFile(written), t);
}

// The two failures stay apart: a whole file of a newer version returns an empty optional, while a
// file that ends early throws, even when the cut falls inside the version number.
TEST(FunctionTableFile, NewerVersionGivesNothingAndCutFilesThrow) {
  TBytes v2 = Hex("02000000");
  v2.resize(FunctionTableFileSize, 1);
  EXPECT_FALSE(ParseFunctionTableFile(v2).has_value());
  const TBytes whole = WriteFunctionTableFile(TMachineFunctionTable{});
  for (std::size_t cut = 0; cut < whole.size(); ++cut)
    EXPECT_THROW(ParseFunctionTableFile(std::span<const std::uint8_t>(whole.data(), cut)), EStreamError) << cut;
}

// The seeds must parse to the end, since a seed rejected at its head would never lead a fuzzer
// into the later fields. A format change that breaks them has to come with new seeds.
TEST(MachineConfigFile, FuzzSeedsAreWholeFiles) {
  const std::string seeds = std::string(WEAVE_TEST_DATA_DIR) + "/fuzz/production/";
  for (const char* name : {"machine-v11.mcn", "machine-v1.mcn", "machine-weave-v10.mcn"}) {
    const auto bytes = ReadFileBytes(seeds + name);
    ASSERT_TRUE(bytes) << name;
    EXPECT_NO_THROW(ParseMachineConfig(*bytes, TJacquardMachine{})) << name;
  }
  const TJacquardMachine weave = ParseMachineConfig(*ReadFileBytes(seeds + "machine-weave-v10.mcn"), TJacquardMachine{});
  EXPECT_TRUE(weave.SelvedgeWeaveLoaded(1));
  // Weave 1 is array index 0. Reading a pixel shows that the image came with its data and not just
  // as a loaded flag.
  EXPECT_EQ(weave.SelvedgeWeaves[0]->GetByte(0, 1), 0);
  const auto fct = ReadFileBytes(seeds + "functions.fct");
  ASSERT_TRUE(fct);
  EXPECT_EQ(ParseFunctionTableFile(*fct).value()[std::size_t(FunctionTableIndex(4, 17))], 1);
}
