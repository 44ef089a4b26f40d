// The camera's address space: bootstrap block, device registers, file-access
// buffer, event data and the description file, stored big-endian as on the wire.
// Pure storage; what a write means is the camera's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lm::gigesim {

class RegisterMap {
 public:
  RegisterMap();

  // Places the description file (plain or zipped) in device memory.
  void setDescription(const std::vector<uint8_t>& bytes);
  uint32_t descriptionSize() const { return descriptionSize_; }

  bool readable(uint32_t address, std::size_t size) const;
  bool writable(uint32_t address, std::size_t size) const;
  bool read(uint32_t address, uint8_t* out, std::size_t size) const;
  bool write(uint32_t address, const uint8_t* in, std::size_t size);

  uint32_t get(uint32_t address) const;
  void set(uint32_t address, uint32_t value);
  float getFloat(uint32_t address) const;
  void setFloat(uint32_t address, float value);
  std::string getString(uint32_t address, std::size_t size) const;
  void setString(uint32_t address, std::size_t size, const std::string& text);

 private:
  struct Region {
    uint32_t base;
    std::vector<uint8_t> bytes;
  };
  struct Range {
    uint32_t base, size;
  };
  const Region* find(uint32_t address, std::size_t size) const;
  Region* find(uint32_t address, std::size_t size);

  std::vector<Region> regions_;
  std::vector<Range> writable_;
  uint32_t descriptionSize_ = 0;
};

}  // namespace lm::gigesim
