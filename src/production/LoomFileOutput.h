// Loom files go to disk through a temporary file and a rename; a writer's
// refusal or a failed write becomes one message, never a half-written file.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Replaces path with bytes; throws EFileError when it cannot be written.
void SaveLoomFile(const std::string& path, std::span<const std::uint8_t> bytes);
void SaveLoomFile(const std::string& path, std::string_view text);

// Lines joined with CR LF after every line, in the file code page.
std::string JoinCrLf(const std::vector<std::string>& lines);

// Runs an export step: false after the message of a refusal or file error.
bool RunLoomStep(const std::function<void()>& step);
