// The first entry of a zipped description held in memory: the one unzip the transports share
// with the node-map engine's zipped load.
#pragma once

#include <GenICam.h>

#include "LmPeerLimits.h"

#include <cstddef>
#include <vector>

namespace GenApi_3_0 {

// Larger entries are refused, so a small archive cannot inflate into all of memory.
constexpr size_t kMaxUnzippedDescription = LM_MAX_DESCRIPTION_SIZE;

// Unzips the archive's first entry into out. False (out empty) for an empty input, one that is no
// zip archive, a damaged or truncated entry, or an entry larger than limit bytes.
LM_GENAPI_API bool UnzipFirstEntry(const void* data, size_t size, std::vector<char>& out,
                                   size_t limit = kMaxUnzippedDescription) noexcept;

} // namespace GenApi_3_0

namespace GenApi = GenApi_3_0;
