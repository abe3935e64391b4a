// Author and subject in the document information of a PDF that a writer
// made without them: the entries go into the information dictionary and
// the cross-reference offsets behind them move on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The patched file, or pdf unchanged when it has no classic cross-reference
// table or information dictionary to patch. Texts are UTF-8.
std::vector<std::uint8_t> AddPdfDocumentInfo(const std::vector<std::uint8_t>& pdf, const std::string& author,
                                             const std::string& subject);
