/*
 * Carries the calls between the two programs as binary messages and implements both ends of the
 * exchange. TMECService_Proxy encodes a request, sends it through the local socket client and
 * decodes the reply; TMECService_Invoker decodes a request, calls the service and encodes its
 * answer. Decoding is driven by the table in MECContract, whereas encoding writes the fields as
 * given, so whoever builds a message must list them in the table's order. Malformed input raises
 * EMECMalformed internally, which the invoker turns into an error reply and the proxy into an
 * empty result with an error text.
 */
#include "jacquard/MECLibrary.h"

#include <cstring>

#include "platform/LocalSocket.h"

namespace {

struct TMECFieldLayout {
  const char* Name;
  TMECType Type;
};

// One row of the contract. Interface and name together identify a message, and the order of Fields
// is their order in the encoded bytes.
struct TMECMessageLayout {
  const char* Interface;
  const char* Name;
  std::vector<TMECFieldLayout> Fields;
};

// Every message of the contract with its fields in order.
const std::vector<TMECMessageLayout>& MECContract() {
  // Both ends depend on this table. A new call needs a request row, a row with the same name plus
  // "Response", a branch in TMECService_Invoker::Invoke and a proxy method; without its row a
  // message is refused as unknown.
  static const std::vector<TMECMessageLayout> layouts = {
      {MECServiceName, "Sum", {{"A", TMECType::Integer}, {"B", TMECType::Integer}}},
      {MECServiceName, "SumResponse", {{"Result", TMECType::Integer}}},
      {MECServiceName, "GetServerTime", {}},
      {MECServiceName, "GetServerTimeResponse", {{"Result", TMECType::DateTime}}},
      {MECServiceName, "AsMECInWeave", {}},
      {MECServiceName, "AsMECInWeaveResponse", {{"Result", TMECType::Boolean}}},
      {MECServiceName,
       "GetMECFromweave",
       {{"Width", TMECType::Integer},
        {"Height", TMECType::Integer},
        {"NBColors", TMECType::Integer},
        {"MemoryMappedMode", TMECType::Boolean}}},
      {MECServiceName,
       "GetMECFromweaveResponse",
       {{"Result", TMECType::Boolean},
        {"Width", TMECType::Integer},
        {"Height", TMECType::Integer},
        {"NBColors", TMECType::Integer},
        {"MemoryMappedMode", TMECType::Boolean},
        {"Filename", TMECType::String}}},
      {MECServiceName,
       "ImagePropertiesChangedInPoint",
       {{"NewWidth", TMECType::Integer}, {"NewHeight", TMECType::Integer}, {"NewNBColors", TMECType::Integer}}},
      {MECServiceName, "ImagePropertiesChangedInPointResponse", {}},
      {MECServiceName, "UpdateWeave", {}},
      {MECServiceName, "UpdateWeaveResponse", {}},
      {MECServiceName, MECErrorMessageName, {{"Message", TMECType::String}}},
      {WeaveEventName, WeaveEventMessageName, {}},
  };
  return layouts;
}

const TMECMessageLayout* FindMECLayout(const std::string& library, const std::string& interface, const std::string& name) {
  if (library != MECLibraryName) return nullptr;
  for (const auto& s : MECContract())
    if (interface == s.Interface && name == s.Name) return &s;
  return nullptr;
}

// Walks the text one code point at a time. For the bytes C3 A9 the lead byte announces one more,
// the value becomes 3, then 3 * 64 + 41 = 233, and the text is accepted.
bool ValidMECText(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // A continuation byte in lead position and the bytes from F8 up match no pattern, so extra
    // stays 0 and the text is refused.
    const std::size_t extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
    if (extra == 0 || i + extra >= s.size()) return false;
    // The shifted mask keeps the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3
    // further bytes.
    std::uint32_t cp = c & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
    static constexpr std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    // The bytes C0 80 decode to 0, below the 0x80 that a two-byte form must reach, and so are
    // refused as overlong.
    if (cp < least[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
    i += extra + 1;
  }
  return true;
}

// Appends values low byte first whatever the machine's own byte order, to match TMECReader: the
// integer 258 becomes 02 01 00 00.
class TMECWriter {
 public:
  void Int(std::int32_t v) {
    // Shifting is done on the unsigned value, so negative numbers are written as their two's
    // complement bits.
    auto u = std::uint32_t(v);
    for (int i = 0; i < 4; ++i) bytes_.push_back(std::uint8_t(u >> (8 * i)));
  }
  void Bool(bool v) { bytes_.push_back(v ? 1 : 0); }
  void Double(double v) {
    std::uint64_t u;
    // The bit pattern is copied rather than converted, so the double arrives exactly as it was.
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) bytes_.push_back(std::uint8_t(u >> (8 * i)));
  }
  void String(const std::string& s) {
    // The length counts bytes, not characters, and no terminator follows: "Sum" takes 4 bytes of
    // length and 3 of text.
    Int(std::int32_t(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
  }
  // Moves the buffer out, so this is the last call on a writer.
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Never reads past the message: every read checks what is left first.
class TMECReader {
 public:
  // Keeps only a view of the bytes, which must outlive the reader.
  explicit TMECReader(std::span<const std::uint8_t> b) : b_(b) {}
  std::int32_t Int() {
    Need(4);
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= std::uint32_t(b_[pos_ + std::size_t(i)]) << (8 * i);
    pos_ += 4;
    return std::int32_t(u);
  }
  bool Bool() {
    Need(1);
    const std::uint8_t v = b_[pos_++];
    // Only 0 and 1 are accepted; another value is treated as a damaged message and not as true.
    if (v > 1) throw EMECMalformed("Boolean field of value " + std::to_string(v));
    return v == 1;
  }
  double Double() {
    Need(8);
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= std::uint64_t(b_[pos_ + std::size_t(i)]) << (8 * i);
    pos_ += 8;
    double v;
    std::memcpy(&v, &u, 8);
    return v;
  }
  std::string String() {
    const std::int32_t n = Int();
    // Checked before the conversion to std::size_t, which would turn -1 into a huge length.
    if (n < 0) throw EMECMalformed("string of negative length");
    // Comes before the string is built, so an exaggerated length fails without allocating memory
    // for it.
    Need(std::size_t(n));
    std::string s(reinterpret_cast<const char*>(b_.data() + pos_), std::size_t(n));
    pos_ += std::size_t(n);
    if (!ValidMECText(s)) throw EMECMalformed("string that is not UTF-8");
    return s;
  }
  bool AtEnd() const { return pos_ == b_.size(); }

 private:
  void Need(std::size_t n) const {
    // Compares with what is left instead of adding n to pos_, a sum that could wrap round. pos_
    // never passes the end, so the subtraction cannot go below zero.
    if (n > b_.size() - pos_) throw EMECMalformed("message ends early");
  }
  std::span<const std::uint8_t> b_;
  std::size_t pos_ = 0;
};

// Returns a reference into the message, valid only as long as the message is. A missing field and
// one holding another type raise the same exception.
template <class T>
const T& FieldOf(const TMECMessage& m, const std::string& field) {
  for (const auto& f : m.Fields)
    if (f.Name == field) {
      if (const T* v = std::get_if<T>(&f.Value)) return *v;
      break;
    }
  throw EMECMalformed(m.Name + " has no field " + field + " of the contract's type");
}

// Builds the reply under the name that Exchange expects, the request's plus "Response". The fields
// must follow the order of that reply's row in the contract.
TMECMessage MECReply(const std::string& request, std::vector<TMECField> fields = {}) {
  TMECMessage m;
  m.Name = request + "Response";
  m.Fields = std::move(fields);
  return m;
}

}  // namespace

std::int32_t TMECMessage::Integer(const std::string& field) const { return FieldOf<std::int32_t>(*this, field); }
bool TMECMessage::Boolean(const std::string& field) const { return FieldOf<bool>(*this, field); }
double TMECMessage::DateTime(const std::string& field) const { return FieldOf<double>(*this, field); }
const std::string& TMECMessage::String(const std::string& field) const { return FieldOf<std::string>(*this, field); }

// Writes library, name and interface, then each field as its name followed by its value. Neither a
// type nor a field count is written, so the bytes can be read only with the matching layout.
std::vector<std::uint8_t> EncodeMECMessage(const TMECMessage& m) {
  TMECWriter w;
  w.String(m.Library);
  w.String(m.Name);
  w.String(m.Interface);
  for (const auto& f : m.Fields) {
    w.String(f.Name);
    // The alternative held by the variant picks the encoding, so a value of the wrong type is
    // written without complaint and misread at the other end.
    std::visit(
        [&w](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::int32_t>)
            w.Int(v);
          else if constexpr (std::is_same_v<T, bool>)
            w.Bool(v);
          else if constexpr (std::is_same_v<T, double>)
            w.Double(v);
          else
            w.String(v);
        },
        f.Value);
  }
  return w.Take();
}

// Reads the three header strings, finds the layout they name and then follows it field by field.
// unknownName is set only when the header was readable but matched no row, which lets the caller
// tell an unknown message from a damaged one.
TMECMessage DecodeMECMessage(std::span<const std::uint8_t> bytes, std::string* unknownName) {
  TMECReader r(bytes);
  TMECMessage m;
  m.Library = r.String();
  m.Name = r.String();
  m.Interface = r.String();
  const TMECMessageLayout* layout = FindMECLayout(m.Library, m.Interface, m.Name);
  if (!layout) {
    if (unknownName) *unknownName = m.Name;
    throw EMECMalformed("unknown message " + m.Library + "." + m.Interface + "." + m.Name);
  }
  for (const auto& f : layout->Fields) {
    std::string name = r.String();
    // The names act as a check on the order: a swapped or missing field is caught here, before its
    // bytes are read as the wrong type.
    if (name != f.Name) throw EMECMalformed(m.Name + ": field " + f.Name + " expected, " + name + " found");
    TMECField field{std::move(name), {}};
    switch (f.Type) {
      case TMECType::Integer:
        field.Value = r.Int();
        break;
      case TMECType::Boolean:
        field.Value = r.Bool();
        break;
      case TMECType::DateTime:
        field.Value = r.Double();
        break;
      case TMECType::String:
        field.Value = r.String();
        break;
    }
    m.Fields.push_back(std::move(field));
  }
  // Left-over bytes mean that the sender used another layout, so the message is refused even
  // though its fields were readable.
  if (!r.AtEnd()) throw EMECMalformed(m.Name + ": bytes after the last field");
  return m;
}

TMECMessage MECErrorReply(const std::string& text) {
  TMECMessage m;
  m.Name = MECErrorMessageName;
  m.Fields = {{"Message", text}};
  return m;
}

std::vector<std::uint8_t> WeaveEventMessage() {
  TMECMessage m;
  m.Name = WeaveEventMessageName;
  // Set explicitly because the contract lists this message under the event's interface and not the
  // service's.
  m.Interface = WeaveEventName;
  return EncodeMECMessage(m);
}

// Answers a request with encoded bytes in each case: a failed decoding, an unknown name and a
// standard exception from the service all become error replies, so the client is not left waiting.
std::vector<std::uint8_t> TMECService_Invoker::Invoke(IMECService& service, std::span<const std::uint8_t> request) {
  TMECMessage reply;
  try {
    std::string unknown;
    TMECMessage m;
    try {
      m = DecodeMECMessage(request, &unknown);
    } catch (const EMECMalformed& e) {
      return EncodeMECMessage(MECErrorReply(unknown.empty() ? std::string("Malformed message: ") + e.what()
                                                            : "Unknown message " + unknown));
    }
    // The replies share the contract's table, but they are no requests.
    if (m.Interface != MECServiceName || m.Name == MECErrorMessageName || m.Name.ends_with("Response"))
      return EncodeMECMessage(MECErrorReply("Unknown message " + m.Name));
    if (m.Name == "Sum") {
      reply = MECReply(m.Name, {{"Result", service.Sum(m.Integer("A"), m.Integer("B"))}});
    } else if (m.Name == "GetServerTime") {
      reply = MECReply(m.Name, {{"Result", service.GetServerTime()}});
    } else if (m.Name == "AsMECInWeave") {
      reply = MECReply(m.Name, {{"Result", service.AsMECInWeave()}});
    } else if (m.Name == "GetMECFromweave") {
      // These are locals because the service takes them by reference and may change them; the
      // reply carries the values as they stand after the call.
      std::int32_t width = m.Integer("Width"), height = m.Integer("Height"), colours = m.Integer("NBColors");
      bool mapped = m.Boolean("MemoryMappedMode");
      std::string filename;
      const bool result = service.GetMECFromweave(width, height, colours, mapped, filename);
      reply = MECReply(m.Name, {{"Result", result},
                                {"Width", width},
                                {"Height", height},
                                {"NBColors", colours},
                                {"MemoryMappedMode", mapped},
                                {"Filename", filename}});
    } else if (m.Name == "ImagePropertiesChangedInPoint") {
      service.ImagePropertiesChangedInPoint(m.Integer("NewWidth"), m.Integer("NewHeight"), m.Integer("NewNBColors"));
      reply = MECReply(m.Name);
    } else if (m.Name == "UpdateWeave") {
      service.UpdateWeave();
      reply = MECReply(m.Name);
    } else {
      // Reached by a request that has a row in the contract but no branch above.
      reply = MECErrorReply("Unknown message " + m.Name);
    }
  } catch (const EMECRefused& e) {
    // The text of a refusal goes to the client unchanged, while other exceptions get a prefix that
    // marks them as failures.
    reply = MECErrorReply(e.what());
  } catch (const std::exception& e) {
    reply = MECErrorReply(std::string("The request failed: ") + e.what());
  }
  return EncodeMECMessage(reply);
}

TMECService_Proxy::TMECService_Proxy(TLocalSocketClient& client, int timeoutMs)
    : client_(client), timeoutMs_(timeoutMs) {}

// Sends one request and returns its reply. An empty result means that the call failed, that the
// service sent an error message or that the reply did not fit; error_ then holds the reason.
std::optional<TMECMessage> TMECService_Proxy::Exchange(const TMECMessage& request) {
  auto bytes = client_.Call(EncodeMECMessage(request), timeoutMs_);
  if (!bytes) {
    error_ = client_.LastError();
    return std::nullopt;
  }
  try {
    TMECMessage reply = DecodeMECMessage(*bytes);
    // Tested before the name check below, which would otherwise reject the error message as a
    // foreign reply and lose its text.
    if (reply.Name == MECErrorMessageName) {
      error_ = reply.String("Message");
      return std::nullopt;
    }
    // A well-formed message can still belong to another request, so both name and interface must
    // match.
    if (reply.Name != request.Name + "Response" || reply.Interface != MECServiceName) {
      error_ = "reply " + reply.Name + " to " + request.Name;
      return std::nullopt;
    }
    // Cleared on success, so the text of an earlier failure does not linger.
    error_.clear();
    return reply;
  } catch (const EMECMalformed& e) {
    error_ = e.what();
    return std::nullopt;
  }
}

std::optional<std::int32_t> TMECService_Proxy::Sum(std::int32_t a, std::int32_t b) {
  TMECMessage m;
  m.Name = "Sum";
  m.Fields = {{"A", a}, {"B", b}};
  auto r = Exchange(m);
  if (!r) return std::nullopt;
  // Cannot throw for a missing field: Exchange has matched the reply's name, and decoding has
  // checked its fields against the contract.
  return r->Integer("Result");
}

std::optional<double> TMECService_Proxy::GetServerTime() {
  TMECMessage m;
  m.Name = "GetServerTime";
  auto r = Exchange(m);
  if (!r) return std::nullopt;
  return r->DateTime("Result");
}

std::optional<bool> TMECService_Proxy::AsMECInWeave() {
  TMECMessage m;
  m.Name = "AsMECInWeave";
  auto r = Exchange(m);
  if (!r) return std::nullopt;
  return r->Boolean("Result");
}

// The reference arguments are both input and output. They are written only after a valid reply, so
// on failure the caller's values are unchanged. An empty result means the exchange failed, whereas
// false is the service's own answer.
std::optional<bool> TMECService_Proxy::GetMECFromweave(std::int32_t& width, std::int32_t& height,
                                                       std::int32_t& nbColors, bool& memoryMappedMode,
                                                       std::string& filename) {
  TMECMessage m;
  m.Name = "GetMECFromweave";
  m.Fields = {{"Width", width}, {"Height", height}, {"NBColors", nbColors}, {"MemoryMappedMode", memoryMappedMode}};
  auto r = Exchange(m);
  if (!r) return std::nullopt;
  width = r->Integer("Width");
  height = r->Integer("Height");
  nbColors = r->Integer("NBColors");
  memoryMappedMode = r->Boolean("MemoryMappedMode");
  filename = r->String("Filename");
  return r->Boolean("Result");
}

bool TMECService_Proxy::ImagePropertiesChangedInPoint(std::int32_t newWidth, std::int32_t newHeight,
                                                      std::int32_t newNbColors) {
  TMECMessage m;
  m.Name = "ImagePropertiesChangedInPoint";
  m.Fields = {{"NewWidth", newWidth}, {"NewHeight", newHeight}, {"NewNBColors", newNbColors}};
  // The reply has no fields, so its arrival is the whole answer: true means that the service's
  // call returned without an exception.
  return Exchange(m).has_value();
}

bool TMECService_Proxy::UpdateWeave() {
  TMECMessage m;
  m.Name = "UpdateWeave";
  return Exchange(m).has_value();
}

bool TWeaveEvent_Invoker::Invoke(IWeaveEvent& receiver, std::span<const std::uint8_t> bytes) {
  try {
    TMECMessage m = DecodeMECMessage(bytes);
    // A service message decodes correctly as well, so the interface and name must be checked
    // before the receiver is told.
    if (m.Interface != WeaveEventName || m.Name != WeaveEventMessageName) return false;
  } catch (const EMECMalformed&) {
    return false;
  }
  // Called outside the try block, so an exception from the receiver reaches the caller and is not
  // mistaken for a malformed message.
  receiver.OnBeforeMECCloseFromWeave();
  return true;
}
