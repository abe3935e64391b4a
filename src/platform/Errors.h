// Exceptions of the core: one type per kind of failure, each carrying the
// message key ("IDS_" + number, or empty) and its arguments, so that the shell
// can show the translated text at the action boundary.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class EWeaveError : public std::runtime_error {
public:
  explicit EWeaveError(const std::string& text, std::string key = {}, std::vector<std::string> args = {})
      : std::runtime_error(text), Key(std::move(key)), Args(std::move(args)) {}
  std::string Key;
  std::vector<std::string> Args;
};

// A read past the end or a malformed item of a binary stream.
class EStreamError : public EWeaveError {
public:
  EStreamError(const std::string& text, std::uint64_t position)
      : EWeaveError(text + " at byte " + std::to_string(position)), Position(position) {}
  std::uint64_t Position;
};

// A file that cannot be opened, read or written.
class EFileError : public EWeaveError {
public:
  using EWeaveError::EWeaveError;
};

// A value refused by a check (out of range, unknown version, ...).
class ERefusedValue : public EWeaveError {
public:
  using EWeaveError::EWeaveError;
};
