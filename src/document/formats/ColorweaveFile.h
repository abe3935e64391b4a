// Reader of the chunked ".tis" fabric files of another weaving program. The
// reader looks for each chunk by its tag, in a fixed order and always onward
// from where the last chunk ended, and fills a document with the peg plan,
// drafting and denting, colours, sequences, technical values, yarn names and
// colourway names it holds.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct TFabricDocument;

inline constexpr std::uint64_t MaxColorweaveFileBytes = std::uint64_t(64) << 20;

struct TColorweaveOptions {
  // [ColorWeave Import] "Inverted Shafts": shaft i of the file is shaft count - 1 - i.
  bool InvertedShafts = false;
  // The mill variant that keeps the raw width in the article chunk.
  bool BrevelleVariant = false;
};

// Every NUL byte of text becomes a blank.
void ReplaceNulsWithBlanks(const std::string& text, std::string& out);

// Reads the chunks into doc, a document already reset for the import. A read
// past the end throws EStreamError; a file without its peg plan, drafting or
// sequences, or with a count beyond the document's tables, ERefusedValue.
// After a throw doc is half filled and must be dropped.
void ReadColorweaveFile(std::span<const std::uint8_t> bytes, TFabricDocument& doc, const TColorweaveOptions& options);
