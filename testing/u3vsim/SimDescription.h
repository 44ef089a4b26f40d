// The simulated camera's own GenICam description and a small zip writer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace u3vsim {

// The description of the simulated camera's standard features.
std::string DefaultDescription();

// A zip archive holding one deflated entry.
std::vector<uint8_t> ZipOneFile(const std::string& name, const std::vector<uint8_t>& data);

}  // namespace u3vsim
