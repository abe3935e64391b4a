// Message texts of the file readers and writers: their own table "DMFile",
// then the data module's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* FileTextTable = "DMFile";

std::string FileText(std::string_view key);
// Parts starting with "IDS_" are looked up, the others used as they are.
std::string ComposeFileText(const std::vector<std::string>& parts);
// Shows the composed text in a message box.
void ShowFileMessage(const std::vector<std::string>& parts);
// Why a file could not be read, naming it: not found, a folder, no read
// permission, or larger than maxBytes (0: no limit); an input-output error
// otherwise.
std::vector<std::string> UnreadableFileParts(const std::string& fileName, std::uint64_t maxBytes = 0);
// A refusal's text with the name of the file it is about.
std::vector<std::string> NamingFile(std::vector<std::string> parts, const std::string& fileName);
