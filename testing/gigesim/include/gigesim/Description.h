// The simulator's own GenICam description and the forms it serves it in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lm::gigesim {

constexpr const char* kDescriptionFileName = "GigeSimCamera.xml";
constexpr const char* kDescriptionZipName = "GigeSimCamera.zip";

std::vector<uint8_t> builtinDescription();
// The built-in description without the top-level elements of these names, so that a test can
// describe those features its own way (the categories still name them).
std::vector<uint8_t> builtinDescriptionWithout(const std::vector<std::string>& names);
// The description with one entry of a top-level enumeration given another value.
std::vector<uint8_t> withEnumEntryValue(const std::vector<uint8_t>& xml, const std::string& enumeration,
                                        const std::string& entry, uint32_t value);
// The description with one entry of a top-level enumeration given another name.
std::vector<uint8_t> withEnumEntryName(const std::vector<uint8_t>& xml, const std::string& enumeration,
                                       const std::string& entry, const std::string& name);
// A zip archive (deflated) holding one file; what cameras serve as a zipped description.
std::vector<uint8_t> zipSingleFile(const std::string& name, const std::vector<uint8_t>& data);
// The First URL text: "Local:<name>;<hex address>;<hex length>?SchemaVersion=1.1.0".
std::string descriptionUrl(const std::string& fileName, uint32_t address, uint32_t size);

}  // namespace lm::gigesim
