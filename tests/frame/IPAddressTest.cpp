/*
 * Checks the conversions between an address's four text fields, its dotted text and its 32-bit
 * value, and then the stricter test for an address used in a transfer.
 */
#include "frame/IPAddress.h"

#include <gtest/gtest.h>

namespace {

TEST(IPAddress, TextWritesFillTheFieldsAndRefuseValuesOutsideAByte) {
  struct {
    const char* text;
    bool accepted;
    TIPFields fields;
  } cases[] = {
      {"10.1.2.3", true, {"10", "1", "2", "3"}},
      {"  192.168.0.7  ", true, {"192", "168", "0", "7"}},
      {"1.2.3", true, {"1", "2", "3", "9"}},            // field 3 keeps its text
      {"1.2.3.4.5", true, {"1", "2", "3", "4"}},        // a fifth part is ignored
      {"$10.0x1f.x.7", true, {"16", "31", "0", "7"}},   // hexadecimal, and "x" alone reads 0
      {"300.-1.x.7", false, {"9", "9", "9", "9"}},      // 300 and -1 would wrap: refused whole
      {"1.2.256.4", false, {"9", "9", "9", "9"}},
      {"1.-1.2.3", false, {"9", "9", "9", "9"}},
  };
  for (const auto& c : cases) {
    // Starting from 9s shows which fields were written; a refused text must leave all four alone.
    TIPFields f{"9", "9", "9", "9"};
    EXPECT_EQ(SetIPAddressText(f, c.text), c.accepted) << c.text;
    EXPECT_EQ(f, c.fields) << c.text;
  }
}

TEST(IPAddress, ValueIsTheFourBytesFirstFieldHighest) {
  TIPFields f;
  // 1 x 16777216 + 2 x 65536 + 3 x 256 + 4 = 16909060.
  SetIPAddressValue(f, 16909060u);  // 01020304 hexadecimal
  EXPECT_EQ(IPAddressText(f), "1.2.3.4");
  EXPECT_EQ(IPAddressValue(f), 16909060u);
  // Reading is stricter than writing: a field holding "x" has no value here, though
  // SetIPAddressText turns an "x" part into 0.
  for (const char* bad : {"", " ", "x", "256", "-1", "1 2"}) {
    TIPFields g{"1", "2", "3", bad};
    EXPECT_FALSE(IPAddressValue(g)) << bad;
    EXPECT_FALSE(IPFieldValue(bad)) << bad;
  }
  EXPECT_EQ(IPFieldValue(" 7 "), 7);
}

TEST(IPAddress, OnlyAWholeValidAddressIsFitForATransfer) {
  struct {
    const char* address;
    // A port may follow, but 0 and 70000 are refused, and so is the leading space that
    // SetIPAddressText accepts.
    bool valid;
  } cases[] = {{"192.168.1.20", true}, {"10.0.0.1:2121", true}, {"0.0.0.0", true},
               {"300.1.1.1", false},   {"-1.1.1.1", false},     {"1.1.1", false},
               {"1.1.1.1.1", false},   {"a.b.c.d", false},      {" 1.1.1.1", false},
               {"1.1.1.1:0", false},   {"1.1.1.1:70000", false}, {"", false},
               {"1..1.1", false},      {"host.example", false}};
  for (const auto& c : cases) EXPECT_EQ(IsValidControllerAddress(c.address), c.valid) << c.address;
}

}  // namespace
