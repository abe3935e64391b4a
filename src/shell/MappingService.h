// The client of the garment-mapping program's remote-call service
// "MappingService" of library "MappingLibrary", over the local socket of the
// channel "RONamedPipeServer" on this computer. A message is the library,
// the message and the interface names, then its fields in the contract's
// order, each as its name and its value: Integer int32, Double and TDateTime
// a double, Boolean one byte, strings an int32 byte count and UTF-8, binary
// an int32 byte count and the bytes; numbers little-endian. Replies are the
// operation's name + "Response" with field "Result", or "Error" with "Message".
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

inline constexpr const char* MappingLibraryName = "MappingLibrary";
inline constexpr const char* MappingServiceName = "MappingService";
inline constexpr const char* MappingServiceId = "{534E3A7C-884D-493A-AE19-D3D19A57A6DE}";
inline constexpr const char* MappingServerId = "RONamedPipeServer";
// A simulation's design file is a few megabytes; the frame may hold it whole.
inline constexpr std::int32_t MaxMappingFrameBytes = 256 << 20;

class IMappingService {
public:
  virtual ~IMappingService() = default;
  virtual std::int32_t Sum(std::int32_t a, std::int32_t b) = 0;
  virtual double GetServerTime() = 0;
  virtual bool SendSimulation(const std::string& designName, double dpiX, double dpiY,
                              const std::vector<std::uint8_t>& imageStream) = 0;
};

using TMappingValue = std::variant<std::int32_t, bool, double, std::string, std::vector<std::uint8_t>>;
struct TMappingField {
  std::string Name;
  TMappingValue Value;
};
struct TMappingMessage {
  std::string Library = MappingLibraryName;
  std::string Name;
  std::string Interface = MappingServiceName;
  std::vector<TMappingField> Fields;
};

// A message off the contract, or an exchange that failed: the command ends with it.
class EMappingError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> EncodeMappingMessage(const TMappingMessage& message);
// Throws EMappingError for unknown names, wrong fields or types, bytes missing or left over.
TMappingMessage DecodeMappingMessage(std::span<const std::uint8_t> bytes);

// Each call connects, sends, reads the reply and disconnects; no server, a
// broken exchange or an error reply throw EMappingError.
class TMappingService_Proxy : public IMappingService {
public:
  explicit TMappingService_Proxy(std::string socketPath, int timeoutMs = 30000);
  std::int32_t Sum(std::int32_t a, std::int32_t b) override;
  double GetServerTime() override;
  bool SendSimulation(const std::string& designName, double dpiX, double dpiY,
                      const std::vector<std::uint8_t>& imageStream) override;

private:
  TMappingMessage Exchange(const TMappingMessage& request);
  std::string path_;
  int timeoutMs_;
};

// The service's side: one request in, its reply (or the error reply) out.
std::vector<std::uint8_t> InvokeMappingService(IMappingService& service, std::span<const std::uint8_t> request);
