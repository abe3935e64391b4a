/*
 * Turns calls into byte messages and back for both ends of the service, with one table of message
 * layouts that encoding and decoding both check against. On the client a proxy method fills a
 * message; Exchange encodes it, sends it over a connection opened for that call, decodes the reply
 * and turns an error reply into an exception. On the serving side InvokeMappingService decodes the
 * request, calls the service and encodes the result or the error. Since decoding fixes each
 * field's name, type and position, later code reads fields without checking them again.
 */
#include "shell/MappingService.h"

#include <cstring>

#include "platform/LocalSocket.h"

namespace {

enum class TMappingType { Integer, Boolean, Double, String, Binary };

struct TMappingLayout {
  const char* Name;
  std::vector<std::pair<const char*, TMappingType>> Fields;
};

// Fields stand in wire order, which both directions walk by position, so reordering or renaming an
// entry breaks a peer that keeps the old table. The static is built once, on the first call, so
// pointers from FindMappingLayout stay valid.
const std::vector<TMappingLayout>& MappingContract() {
  using T = TMappingType;
  static const std::vector<TMappingLayout> layouts = {
      {"Sum", {{"A", T::Integer}, {"B", T::Integer}}},
      {"SumResponse", {{"Result", T::Integer}}},
      {"GetServerTime", {}},
      {"GetServerTimeResponse", {{"Result", T::Double}}},
      {"SendSimulation", {{"DesignName", T::String}, {"DPIX", T::Double}, {"DPIY", T::Double}, {"ImageStream", T::Binary}}},
      {"SendSimulationResponse", {{"Result", T::Boolean}}},
      {"Error", {{"Message", T::String}}},
  };
  return layouts;
}

// Null covers a foreign library or interface as well as an unknown name; names must match exactly,
// case included.
const TMappingLayout* FindMappingLayout(const TMappingMessage& m) {
  if (m.Library != MappingLibraryName || m.Interface != MappingServiceName) return nullptr;
  for (const auto& l : MappingContract())
    if (m.Name == l.Name) return &l;
  return nullptr;
}

bool MappingTypeMatches(const TMappingValue& v, TMappingType t) {
  switch (t) {
    case TMappingType::Integer: return std::holds_alternative<std::int32_t>(v);
    case TMappingType::Boolean: return std::holds_alternative<bool>(v);
    case TMappingType::Double: return std::holds_alternative<double>(v);
    case TMappingType::String: return std::holds_alternative<std::string>(v);
    case TMappingType::Binary: return std::holds_alternative<std::vector<std::uint8_t>>(v);
  }
  return false;
}

void PutMappingU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  // Lowest byte first whatever the host's own order: 258 goes out as 2, 1, 0, 0.
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
void PutMappingBytes(std::vector<std::uint8_t>& b, const void* p, std::size_t n) {
  PutMappingU32(b, std::uint32_t(n));
  const auto* c = static_cast<const std::uint8_t*>(p);
  b.insert(b.end(), c, c + n);
}

// Reads forward through bytes it does not own, so the buffer must outlive the reader.
class TMappingReader {
public:
  explicit TMappingReader(std::span<const std::uint8_t> b) : b_(b) {}
  const std::uint8_t* Take(std::size_t n) {
    // at_ never passes the size, so this subtraction cannot wrap, whereas at_ + n could for a huge
    // n.
    if (b_.size() - at_ < n) throw EMappingError("mapping message ends early");
    const std::uint8_t* p = b_.data() + at_;
    at_ += n;
    return p;
  }
  std::uint32_t U32() {
    const std::uint8_t* p = Take(4);
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
  }
  std::vector<std::uint8_t> Bytes() {
    const std::uint32_t n = U32();
    if (n > b_.size() - at_) throw EMappingError("mapping message ends early");
    const std::uint8_t* p = Take(n);
    return {p, p + n};
  }
  std::string Text() {
    const auto b = Bytes();
    return {b.begin(), b.end()};
  }
  bool AtEnd() const { return at_ == b_.size(); }

private:
  std::span<const std::uint8_t> b_;
  std::size_t at_ = 0;
};

const TMappingValue& MappingField(const TMappingMessage& m, const char* name) {
  for (const auto& f : m.Fields)
    if (f.Name == name) return f.Value;
  throw EMappingError(std::string("mapping message without ") + name);
}

}  // namespace

// A Sum request takes 61 bytes: 18 for the library, 7 for the name, 18 for the interface and 9 for
// each of the two fields, every text carrying its 4-byte count.
std::vector<std::uint8_t> EncodeMappingMessage(const TMappingMessage& m) {
  const TMappingLayout* layout = FindMappingLayout(m);
  if (!layout || layout->Fields.size() != m.Fields.size()) throw EMappingError("not a message of the mapping service: " + m.Name);
  std::vector<std::uint8_t> b;
  PutMappingBytes(b, m.Library.data(), m.Library.size());
  PutMappingBytes(b, m.Name.data(), m.Name.size());
  PutMappingBytes(b, m.Interface.data(), m.Interface.size());
  for (std::size_t i = 0; i < m.Fields.size(); ++i) {
    const auto& f = m.Fields[i];
    // The caller must list the fields in contract order; the right names in another order throw
    // too. Values are not converted, so an int32 in a Double field is refused.
    if (f.Name != layout->Fields[i].first || !MappingTypeMatches(f.Value, layout->Fields[i].second))
      throw EMappingError("field " + f.Name + " off the contract of " + m.Name);
    PutMappingBytes(b, f.Name.data(), f.Name.size());
    std::visit(
        [&b](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::int32_t>) {
            PutMappingU32(b, std::uint32_t(v));
          } else if constexpr (std::is_same_v<V, bool>) {
            b.push_back(v ? 1 : 0);
          } else if constexpr (std::is_same_v<V, double>) {
            std::uint64_t bits = 0;
            // The bit pattern is copied unchanged and goes out low half first;
            // DecodeMappingMessage joins the halves the same way.
            std::memcpy(&bits, &v, 8);
            PutMappingU32(b, std::uint32_t(bits));
            PutMappingU32(b, std::uint32_t(bits >> 32));
          } else {
            PutMappingBytes(b, v.data(), v.size());
          }
        },
        f.Value);
  }
  return b;
}

TMappingMessage DecodeMappingMessage(std::span<const std::uint8_t> bytes) {
  TMappingReader r(bytes);
  TMappingMessage m;
  m.Library = r.Text();
  m.Name = r.Text();
  m.Interface = r.Text();
  const TMappingLayout* layout = FindMappingLayout(m);
  if (!layout) throw EMappingError("not a message of the mapping service: " + m.Name);
  // The wire carries no type tag, so the table decides how many bytes a value takes; a wrong name
  // has to stop the reading before its value is taken.
  for (const auto& [name, type] : layout->Fields) {
    TMappingField f;
    f.Name = r.Text();
    if (f.Name != name) throw EMappingError("field " + f.Name + " off the contract of " + m.Name);
    switch (type) {
      case TMappingType::Integer: f.Value = std::int32_t(r.U32()); break;
      case TMappingType::Boolean: {
        const std::uint8_t v = *r.Take(1);
        if (v > 1) throw EMappingError("Boolean field " + f.Name + " is neither 0 nor 1");
        f.Value = v == 1;
        break;
      }
      case TMappingType::Double: {
        const std::uint64_t lo = r.U32(), hi = r.U32();
        const std::uint64_t bits = lo | hi << 32;
        double v = 0;
        std::memcpy(&v, &bits, 8);
        f.Value = v;
        break;
      }
      case TMappingType::String: f.Value = r.Text(); break;
      case TMappingType::Binary: f.Value = r.Bytes(); break;
    }
    m.Fields.push_back(std::move(f));
  }
  if (!r.AtEnd()) throw EMappingError("bytes left after the mapping message " + m.Name);
  return m;
}

TMappingService_Proxy::TMappingService_Proxy(std::string socketPath, int timeoutMs)
    : path_(std::move(socketPath)), timeoutMs_(timeoutMs) {}

// Matching the reply's name to the request lets the proxy methods rely on the type of Result: a
// valid reply to another operation throws here instead of reaching std::get with the wrong
// alternative.
TMappingMessage TMappingService_Proxy::Exchange(const TMappingMessage& request) {
  TLocalSocketClient client;
  client.MaxFrameBytes = MaxMappingFrameBytes;
  std::string error;
  // With an empty path no connection is tried; error stays empty and the message ends without a
  // colon.
  if (path_.empty() || !client.Connect(path_, &error))
    throw EMappingError("The garment-mapping service does not answer" + (error.empty() ? std::string() : ": " + error));
  const auto reply = client.Call(EncodeMappingMessage(request), timeoutMs_);
  if (!reply) throw EMappingError("The garment-mapping service did not reply: " + client.LastError());
  TMappingMessage m = DecodeMappingMessage(*reply);
  // Must come before the name check, which would also reject an error reply but lose the service's
  // own message.
  if (m.Name == "Error") throw EMappingError(std::get<std::string>(MappingField(m, "Message")));
  if (m.Name != request.Name + "Response") throw EMappingError("The garment-mapping service replied " + m.Name);
  return m;
}

std::int32_t TMappingService_Proxy::Sum(std::int32_t a, std::int32_t b) {
  TMappingMessage m;
  m.Name = "Sum";
  m.Fields = {{"A", a}, {"B", b}};
  // MappingField returns a reference into the temporary reply, which lives just until the end of
  // this statement; the result is copied out in time, but a stored reference would dangle.
  return std::get<std::int32_t>(MappingField(Exchange(m), "Result"));
}

double TMappingService_Proxy::GetServerTime() {
  TMappingMessage m;
  m.Name = "GetServerTime";
  return std::get<double>(MappingField(Exchange(m), "Result"));
}

bool TMappingService_Proxy::SendSimulation(const std::string& designName, double dpiX, double dpiY,
                                           const std::vector<std::uint8_t>& imageStream) {
  TMappingMessage m;
  m.Name = "SendSimulation";
  m.Fields = {{"DesignName", designName}, {"DPIX", dpiX}, {"DPIY", dpiY}, {"ImageStream", imageStream}};
  return std::get<bool>(MappingField(Exchange(m), "Result"));
}

// Whatever decoding or the service throws as a std::exception becomes an Error reply carrying its
// text, which the proxy throws again on the client; other exception types pass through to the
// caller.
std::vector<std::uint8_t> InvokeMappingService(IMappingService& service, std::span<const std::uint8_t> request) {
  TMappingMessage reply;
  try {
    const TMappingMessage m = DecodeMappingMessage(request);
    reply.Name = m.Name + "Response";
    if (m.Name == "Sum") {
      reply.Fields = {{"Result", service.Sum(std::get<std::int32_t>(m.Fields[0].Value), std::get<std::int32_t>(m.Fields[1].Value))}};
    } else if (m.Name == "GetServerTime") {
      reply.Fields = {{"Result", service.GetServerTime()}};
    } else if (m.Name == "SendSimulation") {
      reply.Fields = {{"Result", service.SendSimulation(std::get<std::string>(m.Fields[0].Value), std::get<double>(m.Fields[1].Value),
                                                        std::get<double>(m.Fields[2].Value),
                                                        std::get<std::vector<std::uint8_t>>(m.Fields[3].Value))}};
    } else {
      // Response and Error messages are in the contract and decode without complaint, so they have
      // to be turned away here.
      throw EMappingError("not a request: " + m.Name);
    }
  } catch (const std::exception& e) {
    // The reply may already be named, for instance SumResponse, so it starts afresh with the
    // default library and interface names the encoder requires.
    reply = TMappingMessage{};
    reply.Name = "Error";
    reply.Fields = {{"Message", std::string(e.what())}};
  }
  return EncodeMappingMessage(reply);
}
