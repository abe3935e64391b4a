// The XML pattern file of the Picanol pattern editor: weft colour, dobby,
// pick density and cramming-motion patterns as run lists ("2in1,3in2") with
// the index tables they refer to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TFabricDocument;

// Runs of equal values, each "length in value+1", joined by ","; count = the runs.
std::string RunList(const std::vector<std::uint32_t>& values, std::size_t* runs = nullptr);

// The machine types of the page's list, index 0 "None" to 11.
extern const char* const PatternEditorMachineTypes[12];

std::string WritePatternEditor(const TFabricDocument& d, const std::string& fileName, int shaftCount,
                               const std::string& machineType, const std::string& machineName, const std::string& machineId,
                               int machineTypeIndex);

// File form; false after the message.
bool WritePatternEditorFile(const std::string& fileName, const TFabricDocument& d, int shaftCount,
                            const std::string& machineType, const std::string& machineName, const std::string& machineId,
                            int machineTypeIndex);
