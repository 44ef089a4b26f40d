// The description inside a zip archive held in memory.
#pragma once

#include <GenApi/DescriptionZip.h>

#include <cstddef>
#include <vector>

namespace lmgenapi {

// The uncompressed bytes of the archive's first entry; raises RuntimeException for an archive that
// cannot be read or an entry larger than the limit.
std::vector<char> unzipFirstEntry(const void* data, size_t size, size_t limit = GenApi::kMaxUnzippedDescription);

} // namespace lmgenapi
