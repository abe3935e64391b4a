// The contract of the point-paper exchange with the companion editor: the
// service "MECService" of the library "MECLibrary", its six requests and
// their "...Response" replies, an error reply, and the event "WeaveEvent".
// A message is the library, the message and the interface names, then its
// fields in the contract's order, each written as its name and its value:
// Integer int32, Boolean one byte (0 or 1), TDateTime a Double, strings an
// int32 byte count and UTF-8; numbers little-endian. The invoker is the
// server's side, the proxy the companion's (and the tests' peer).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

class TLocalSocketClient;

inline constexpr const char* MECLibraryName = "MECLibrary";
inline constexpr const char* MECServiceName = "MECService";
inline constexpr const char* WeaveEventName = "WeaveEvent";
inline constexpr const char* WeaveEventMessageName = "OnBeforeMECCloseFromWeave";
inline constexpr const char* MECErrorMessageName = "Error";
inline constexpr const char* MECServerId = "MECNamedPipeServer";

enum class TMECType : std::uint8_t { Integer, Boolean, DateTime, String };
using TMECValue = std::variant<std::int32_t, bool, double, std::string>;

struct TMECField {
  std::string Name;
  TMECValue Value;
};

struct TMECMessage {
  std::string Library = MECLibraryName;
  std::string Name;
  std::string Interface = MECServiceName;
  std::vector<TMECField> Fields;

  // The field's value; throws EMECMalformed when it is missing or of another type.
  std::int32_t Integer(const std::string& field) const;
  bool Boolean(const std::string& field) const;
  double DateTime(const std::string& field) const;
  const std::string& String(const std::string& field) const;
};

// A message that does not follow the contract.
class EMECMalformed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A request the service turns down; the text goes back in the error reply.
class EMECRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> EncodeMECMessage(const TMECMessage& message);
// Reads the three names, then the fields that the contract gives the message;
// throws EMECMalformed for a message of unknown name (after the names, which
// stay readable through unknownName), wrong field names or types, bytes
// missing or left over.
TMECMessage DecodeMECMessage(std::span<const std::uint8_t> bytes, std::string* unknownName = nullptr);

// The error reply: field "Message".
TMECMessage MECErrorReply(const std::string& text);
// "OnBeforeMECCloseFromWeave" of "WeaveEvent", without fields.
std::vector<std::uint8_t> WeaveEventMessage();

// What the design answers; the implementation is TMECService.
class IMECService {
 public:
  virtual ~IMECService() = default;
  virtual std::int32_t Sum(std::int32_t a, std::int32_t b) = 0;
  virtual double GetServerTime() = 0;
  virtual bool AsMECInWeave() = 0;
  virtual bool GetMECFromweave(std::int32_t& width, std::int32_t& height, std::int32_t& nbColors,
                               bool& memoryMappedMode, std::string& filename) = 0;
  virtual void ImagePropertiesChangedInPoint(std::int32_t newWidth, std::int32_t newHeight,
                                             std::int32_t newNbColors) = 0;
  virtual void UpdateWeave() = 0;
};

// The server's dispatcher: one request in, its reply (or the error reply) out.
class TMECService_Invoker {
 public:
  static std::vector<std::uint8_t> Invoke(IMECService& service, std::span<const std::uint8_t> request);
};

// The companion's side over a connected client. Each call returns nothing
// when the exchange failed or the server replied an error; LastError says why.
class TMECService_Proxy {
 public:
  explicit TMECService_Proxy(TLocalSocketClient& client, int timeoutMs = 10000);
  static const char* InterfaceName() { return MECServiceName; }

  std::optional<std::int32_t> Sum(std::int32_t a, std::int32_t b);
  std::optional<double> GetServerTime();
  std::optional<bool> AsMECInWeave();
  // The in/out values are sent and replaced by the reply's.
  std::optional<bool> GetMECFromweave(std::int32_t& width, std::int32_t& height, std::int32_t& nbColors,
                                      bool& memoryMappedMode, std::string& filename);
  bool ImagePropertiesChangedInPoint(std::int32_t newWidth, std::int32_t newHeight, std::int32_t newNbColors);
  bool UpdateWeave();
  const std::string& LastError() const { return error_; }

 private:
  std::optional<TMECMessage> Exchange(const TMECMessage& request);
  TLocalSocketClient& client_;
  int timeoutMs_;
  std::string error_;
};

// The event's receiver on the companion's side.
class IWeaveEvent {
 public:
  virtual ~IWeaveEvent() = default;
  virtual void OnBeforeMECCloseFromWeave() = 0;
};

class TWeaveEvent_Invoker {
 public:
  // False when bytes are not the event message.
  static bool Invoke(IWeaveEvent& receiver, std::span<const std::uint8_t> bytes);
};
