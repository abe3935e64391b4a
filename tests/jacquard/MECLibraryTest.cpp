/*
 * Checks a binary message codec and its two dispatchers against byte strings written out by hand,
 * so that a mistake shared by encoder and decoder cannot cancel itself out. A message is three
 * strings (library, message name, interface) followed by its fields, a name and then a value, with
 * no count or type tag in the bytes; the decoder has to know the field order and types from the
 * message name. The tests build such bytes with Text and Header, pass them through the codec or an
 * invoker with a stub receiver, and compare bytes, decoded fields or exceptions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jacquard/MECLibrary.h"

namespace mec_library_test {

using Bytes = std::vector<std::uint8_t>;

// An int32 length and the text's bytes, written out by hand.
void Text(Bytes& b, const std::string& s) {
  // The low length byte alone is filled, little-endian, so s has to stay under 256 bytes;
  // "MECLibrary" gives 0A 00 00 00.
  b.insert(b.end(), {std::uint8_t(s.size()), 0, 0, 0});
  b.insert(b.end(), s.begin(), s.end());
}

// The interface can be replaced so that a test can send a known message name under a foreign
// interface.
Bytes Header(const std::string& name, const std::string& interface = "MECService") {
  Bytes b;
  Text(b, "MECLibrary");
  Text(b, name);
  Text(b, interface);
  return b;
}

TEST(MECLibrary, ASumRequestIsWrittenNameByNameAsTheContractOrdersIt) {
  TMECMessage m;
  m.Name = "Sum";
  m.Fields = {{"A", std::int32_t(2)}, {"B", std::int32_t(-3)}};
  Bytes want = Header("Sum");
  Text(want, "A");
  want.insert(want.end(), {0x02, 0x00, 0x00, 0x00});
  Text(want, "B");
  // -3 is 0xFFFFFFFD in two's complement, stored low byte first.
  want.insert(want.end(), {0xFD, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(EncodeMECMessage(m), want);
  TMECMessage back = DecodeMECMessage(want);
  EXPECT_EQ(back.Integer("A"), 2);
  EXPECT_EQ(back.Integer("B"), -3);
}

TEST(MECLibrary, TheDesignReplyReadsBooleansDatesAndStrings) {
  Bytes b = Header("GetMECFromweaveResponse");
  Text(b, "Result");
  // A Boolean takes one byte, unlike the four bytes of an integer.
  b.push_back(0x01);
  Text(b, "Width");
  b.insert(b.end(), {0x90, 0x01, 0x00, 0x00});  // 400
  Text(b, "Height");
  b.insert(b.end(), {0x2C, 0x01, 0x00, 0x00});  // 300
  Text(b, "NBColors");
  b.insert(b.end(), {0x00, 0x01, 0x00, 0x00});  // 256
  Text(b, "MemoryMappedMode");
  b.push_back(0x00);
  Text(b, "Filename");
  // The length prefix counts bytes, not characters: 12 for these 11 characters, since the accented
  // letter takes two.
  Text(b, "/tmp/d\xC3\xA9.bmp");  // "dé", UTF-8
  TMECMessage m = DecodeMECMessage(b);
  EXPECT_TRUE(m.Boolean("Result"));
  EXPECT_EQ(m.Integer("Width"), 400);
  EXPECT_EQ(m.Integer("Height"), 300);
  EXPECT_EQ(m.Integer("NBColors"), 256);
  EXPECT_FALSE(m.Boolean("MemoryMappedMode"));
  EXPECT_EQ(m.String("Filename"), "/tmp/d\xC3\xA9.bmp");
  // Encoding the decoded message again has to give the same bytes, so decoding must keep the field
  // order and the value types.
  EXPECT_EQ(EncodeMECMessage(m), b);

  // 1.5 days after 30 December 1899: 1 January 1900, noon.
  Bytes t = Header("GetServerTimeResponse");
  Text(t, "Result");
  // The double 1.5 is 0x3FF8000000000000, low byte first. It is exact in binary, so the comparison
  // below needs no tolerance.
  t.insert(t.end(), {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F});
  EXPECT_EQ(DecodeMECMessage(t).DateTime("Result"), 1.5);
}

TEST(MECLibrary, TheEventMessageCarriesTheLibraryTheEventAndTheSink) {
  Bytes want;
  Text(want, "MECLibrary");
  Text(want, "OnBeforeMECCloseFromWeave");
  Text(want, "WeaveEvent");
  EXPECT_EQ(WeaveEventMessage(), want);
  struct Sink : IWeaveEvent {
    int calls = 0;
    void OnBeforeMECCloseFromWeave() override { ++calls; }
  } sink;
  EXPECT_TRUE(TWeaveEvent_Invoker::Invoke(sink, want));
  // A message that is not the event returns false and must not reach the sink, which is why the
  // count below stays at 1.
  EXPECT_FALSE(TWeaveEvent_Invoker::Invoke(sink, Header("UpdateWeave")));
  EXPECT_EQ(sink.calls, 1);
}

TEST(MECLibrary, MessagesOffTheContractAreRefusedWithoutReadingPastThem) {
  // A well-formed request that several cases below damage in one place, so that a refusal can be
  // put down to that one change.
  Bytes sum = Header("Sum");
  Text(sum, "A");
  sum.insert(sum.end(), {2, 0, 0, 0});
  Text(sum, "B");
  sum.insert(sum.end(), {3, 0, 0, 0});
  // Taking b by value leaves sum intact for the other cases. The case at size() - 5 hits the
  // second field's name: the last four bytes are its value, and the byte before them is the letter
  // B.
  auto with = [](Bytes b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
  };
  Bytes boolTwo = Header("GetMECFromweave");
  // The fields ahead of the Boolean must be right, or decoding would stop before it reached the
  // value 2.
  for (const char* f : {"Width", "Height", "NBColors"}) {
    Text(boolTwo, f);
    boolTwo.insert(boolTwo.end(), {0, 0, 0, 0});
  }
  Text(boolTwo, "MemoryMappedMode");
  boolTwo.push_back(2);
  Bytes badText = Header("Error");
  Text(badText, "Message");
  // 0xC3 opens a two-byte UTF-8 sequence, and "(" is not a continuation byte.
  Text(badText, "\xC3(");
  Bytes negative = Header("Error");
  Text(negative, "Message");
  // Read as a signed int32 this length is -1.
  negative.insert(negative.end(), {0xFF, 0xFF, 0xFF, 0xFF});
  Bytes hugeName;
  Text(hugeName, "MECLibrary");
  // A length of 2147483647 with one byte behind it; adding it to a 32-bit position would overflow,
  // so the bound has to be checked without that sum.
  hugeName.insert(hugeName.end(), {0xFF, 0xFF, 0xFF, 0x7F, 'S'});
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"cut short", Bytes(sum.begin(), sum.end() - 1)},
      {"a byte left over",
       [&] {
         Bytes b = sum;
         b.push_back(0);
         return b;
       }()},
      {"a field of another name", with(sum, sum.size() - 5, 'C')},
      {"a Boolean of value 2", boolTwo},
      {"a string that is not UTF-8", badText},
      {"a string of negative length", negative},
      {"a length past the end", hugeName},
      {"nothing", {}},
  };
  for (const auto& c : cases) EXPECT_THROW(DecodeMECMessage(c.bytes), EMECMalformed) << c.what;

  std::string unknown;
  // The name is handed out even though decoding throws, and it is also set when the name is known
  // but the interface is not.
  EXPECT_THROW(DecodeMECMessage(Header("Nope"), &unknown), EMECMalformed);
  EXPECT_EQ(unknown, "Nope");
  unknown.clear();
  EXPECT_THROW(DecodeMECMessage(Header("Sum", "OtherService"), &unknown), EMECMalformed);
  EXPECT_EQ(unknown, "Sum");
}

// A service that answers from fixed values, to see the invoker's replies.
struct FixedService : IMECService {
  std::int32_t Sum(std::int32_t a, std::int32_t b) override { return a + b; }
  double GetServerTime() override { return 45000.25; }
  bool AsMECInWeave() override { return true; }
  bool GetMECFromweave(std::int32_t& w, std::int32_t& h, std::int32_t& n, bool& mapped, std::string& f) override {
    // The references carry values in and out, so the incoming ones are kept before the next line
    // overwrites them.
    seen = {w, h, n};
    w = 10, h = 20, n = 30, mapped = true, f = "x";
    return true;
  }
  // The invoker has to turn this exception into an Error reply with the same text.
  void ImagePropertiesChangedInPoint(std::int32_t, std::int32_t, std::int32_t) override { throw EMECRefused("no"); }
  void UpdateWeave() override { ++updates; }
  std::vector<std::int32_t> seen;
  int updates = 0;
};

TEST(MECLibrary, TheInvokerAnswersEachRequestWithItsResponseOrTheErrorReply) {
  FixedService service;
  auto call = [&service](const TMECMessage& m) {
    return DecodeMECMessage(TMECService_Invoker::Invoke(service, EncodeMECMessage(m)));
  };
  TMECMessage get;
  get.Name = "GetMECFromweave";
  // Filename is missing here on purpose: it travels in the response alone.
  get.Fields = {{"Width", std::int32_t(1)},
                {"Height", std::int32_t(2)},
                {"NBColors", std::int32_t(3)},
                {"MemoryMappedMode", false}};
  TMECMessage r = call(get);
  EXPECT_EQ(r.Name, "GetMECFromweaveResponse");
  EXPECT_EQ(service.seen, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(r.Integer("Width"), 10);
  EXPECT_EQ(r.String("Filename"), "x");

  TMECMessage update;
  update.Name = "UpdateWeave";
  EXPECT_EQ(call(update).Name, "UpdateWeaveResponse");
  EXPECT_EQ(service.updates, 1);

  TMECMessage changed;
  changed.Name = "ImagePropertiesChangedInPoint";
  changed.Fields = {{"NewWidth", std::int32_t(1)}, {"NewHeight", std::int32_t(1)}, {"NewNBColors", std::int32_t(1)}};
  r = call(changed);
  EXPECT_EQ(r.Name, "Error");
  EXPECT_EQ(r.String("Message"), "no");

  TMECMessage unknown;
  unknown.Name = "Nope";
  r = DecodeMECMessage(TMECService_Invoker::Invoke(service, EncodeMECMessage(unknown)));
  EXPECT_EQ(r.Name, "Error");
  EXPECT_EQ(r.String("Message"), "Unknown message Nope");
  // A reply sent as a request is no request.
  TMECMessage reply;
  // The decoder knows response names too, so the invoker itself must tell a request from a reply.
  reply.Name = "UpdateWeaveResponse";
  EXPECT_EQ(call(reply).String("Message"), "Unknown message UpdateWeaveResponse");
  r = DecodeMECMessage(TMECService_Invoker::Invoke(service, Bytes{1, 2, 3}));
  EXPECT_EQ(r.Name, "Error");
  // rfind with position 0 is a prefix test; whatever detail follows the prefix is left open.
  EXPECT_EQ(r.String("Message").rfind("Malformed message", 0), 0u);
}

}  // namespace mec_library_test
