// Message texts of the file readers and writers: their own table "DMFile",
// then the data module's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* FileTextTable = "DMFile";

std::string FileText(std::string_view key);
// Parts starting with "IDS_" are looked up, the others used as they are.
std::string ComposeFileText(const std::vector<std::string>& parts);
// Shows the composed text in a message box.
void ShowFileMessage(const std::vector<std::string>& parts);
