// The machine configuration file ".mcn": hooks, heads, depth, machine type,
// loom configuration and modes, the harness tie-up, the tie-up mode, the
// eight selvedge weaves, the export options, the controller address and the
// machine-function table, as a little-endian stream. Version 11 is written;
// versions 1 to 11 are read (a larger number reads like 11).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/BinaryStream.h"
#include "production/JacquardMachine.h"

inline constexpr std::uint8_t MachineConfigVersion = 11;

TBytes WriteMachineConfig(const TJacquardMachine& m);
// Reads a whole file over a copy of current and returns it: fields that an
// old version lacks keep current's values. Throws EStreamError when the file
// ends early and ERefusedValue for a value no machine has; current is then
// untouched.
TJacquardMachine ParseMachineConfig(std::span<const std::uint8_t> bytes, const TJacquardMachine& current);

// Through a temporary file; throws EFileError when the file cannot be written.
void SaveMachineConfigFile(const std::string& path, const TJacquardMachine& m);
// The file read whole and applied to m only when all of it was read.
void ReadMachineConfigFile(const std::string& path, TJacquardMachine& m);
