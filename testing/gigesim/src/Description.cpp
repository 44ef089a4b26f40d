/*
 * Supplies the camera description document and tools to alter and package it. The built-in bytes
 * are linked in as an array; builtinDescriptionWithout, withEnumEntryValue and withEnumEntryName
 * edit copies of that text by plain string searches that rely on its exact layout, and
 * zipSingleFile wraps a document in a one-entry ZIP archive using zlib. descriptionUrl formats the
 * "Local:" reference naming the file and its place in register space.
 */
#include "gigesim/Description.h"

#include <zlib.h>

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace lm::gigesim {

extern const uint8_t kBuiltinDescription[];
extern const std::size_t kBuiltinDescriptionSize;

std::vector<uint8_t> builtinDescription() {
  return {kBuiltinDescription, kBuiltinDescription + kBuiltinDescriptionSize};
}

// Removes each top-level element whose Name attribute matches one of names, keeping every other
// byte as it was.
std::vector<uint8_t> builtinDescriptionWithout(const std::vector<std::string>& names) {
  std::string xml(kBuiltinDescription, kBuiltinDescription + kBuiltinDescriptionSize);
  // Our own file: every top-level element opens on a line of its own, indented by two blanks,
  // and closes with its end tag at the same indent.
  for (const std::string& name : names) {
    std::size_t from = 0;
    for (;;) {
      const std::size_t at = xml.find(" Name=\"" + name + "\"", from);
      if (at == std::string::npos) break;
      from = at + 1;
      const std::size_t open = xml.rfind('\n', at);
      // Skips matches whose line does not open with exactly two blanks and '<', i.e. deeper
      // elements.
      if (open == std::string::npos || xml.compare(open, 4, "\n  <") != 0 || xml[open + 4] == ' ') continue;
      const std::size_t tagEnd = xml.find(' ', open + 4);
      // Name must also be the first attribute, right after the tag name.
      if (tagEnd != at) continue;  // the name of an element inside another
      const std::string close = "\n  </" + xml.substr(open + 4, tagEnd - open - 4) + ">";
      const std::size_t end = xml.find(close, at);
      if (end == std::string::npos) break;
      // Erases from the newline before the opening tag through its closing tag, so the line break
      // after it stays; the search resumes at open to catch another element of the same name.
      xml.erase(open, end + close.size() - open);
      from = open;
    }
  }
  return {xml.begin(), xml.end()};
}

namespace {
// Where the entry's element starts in `text` and where its enumeration ends; npos when absent.
std::pair<std::size_t, std::size_t> findEnumEntry(const std::string& text, const std::string& enumeration,
                                                  const std::string& entry) {
  // The entry counts only between the enumeration's start and its first closing tag, so a
  // same-named entry in another enumeration is not taken.
  const std::size_t at = text.find("<Enumeration Name=\"" + enumeration + "\"");
  const std::size_t end = text.find("</Enumeration>", at);
  const std::size_t item = text.find("<EnumEntry Name=\"" + entry + "\"", at);
  if (at == std::string::npos || end == std::string::npos || item == std::string::npos || item > end)
    return {std::string::npos, std::string::npos};
  return {item, end};
}
}  // namespace

// Sets the text of the first <Value> after the entry, when it lies inside the enumeration: value 7
// gives "<Value>7</Value>"; any failed search returns the input unchanged.
std::vector<uint8_t> withEnumEntryValue(const std::vector<uint8_t>& xml, const std::string& enumeration,
                                        const std::string& entry, uint32_t value) {
  std::string text(xml.begin(), xml.end());
  const auto [item, end] = findEnumEntry(text, enumeration, entry);
  if (item == std::string::npos) return xml;
  const std::size_t open = text.find("<Value>", item);
  const std::size_t close = text.find("</Value>", open);
  if (open == std::string::npos || close == std::string::npos || close > end) return xml;
  text.replace(open + 7, close - open - 7, std::to_string(value));
  return {text.begin(), text.end()};
}

std::vector<uint8_t> withEnumEntryName(const std::vector<uint8_t>& xml, const std::string& enumeration,
                                       const std::string& entry, const std::string& name) {
  std::string text(xml.begin(), xml.end());
  const std::size_t item = findEnumEntry(text, enumeration, entry).first;
  if (item == std::string::npos) return xml;
  const std::size_t quote = text.find('"', item);
  // The first quote after the entry opens its Name attribute; the old name, entry.size()
  // characters, is replaced by the new one of any length.
  text.replace(quote + 1, entry.size(), name);
  return {text.begin(), text.end()};
}

namespace {
void le16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void le32(std::vector<uint8_t>& out, uint32_t v) {
  le16(out, v & 0xFFFF);
  le16(out, v >> 16);
}

std::vector<uint8_t> deflateRaw(const std::vector<uint8_t>& data) {
  z_stream z{};
  // Negative window bits give raw deflate data with no zlib header or trailer, as a method 8 ZIP
  // entry stores it. The buffer is sized by deflateBound so one Z_FINISH call must finish;
  // anything else throws.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  std::vector<uint8_t> out(deflateBound(&z, uLong(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}
}  // namespace

std::vector<uint8_t> zipSingleFile(const std::string& name, const std::vector<uint8_t>& data) {
  const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), data.data(), uInt(data.size())));
  const std::vector<uint8_t> packed = deflateRaw(data);
  const uint32_t dosTime = 0, dosDate = (46u << 9) | (1u << 5) | 1u;  // 2026-01-01
  // Fields shared by the local header and the central directory entry; sizes and name length are
  // cut to their 32- and 16-bit widths.
  auto common = [&](std::vector<uint8_t>& out) {
    le16(out, 20);  // version needed
    le16(out, 0);   // flags
    le16(out, 8);   // deflate
    le16(out, dosTime);
    le16(out, dosDate);
    le32(out, crc);
    le32(out, uint32_t(packed.size()));
    le32(out, uint32_t(data.size()));
    le16(out, uint32_t(name.size()));
    le16(out, 0);  // extra field length
  };
  std::vector<uint8_t> out;
  le32(out, 0x04034b50);
  common(out);
  out.insert(out.end(), name.begin(), name.end());
  out.insert(out.end(), packed.begin(), packed.end());
  const uint32_t centralAt = uint32_t(out.size());
  le32(out, 0x02014b50);
  le16(out, 20);  // version made by
  common(out);
  le16(out, 0);  // comment length
  le16(out, 0);  // disk
  le16(out, 0);  // internal attributes
  le32(out, 0);  // external attributes
  // The only local header sits at offset 0, where out began.
  le32(out, 0);  // local header offset
  out.insert(out.end(), name.begin(), name.end());
  const uint32_t centralSize = uint32_t(out.size()) - centralAt;
  // End record: one entry on this disk and in total, the central directory's size and offset, and
  // no comment.
  le32(out, 0x06054b50);
  le16(out, 0);
  le16(out, 0);
  le16(out, 1);
  le16(out, 1);
  le32(out, centralSize);
  le32(out, centralAt);
  le16(out, 0);
  return out;
}

std::string descriptionUrl(const std::string& fileName, uint32_t address, uint32_t size) {
  char tail[64];
  // Address and size go out as uppercase hex without prefix: "a.xml", 0x10000 and 0x2A give
  // "Local:a.xml;10000;2A?SchemaVersion=1.1.0".
  std::snprintf(tail, sizeof tail, ";%X;%X?SchemaVersion=1.1.0", address, size);
  return "Local:" + fileName + tail;
}

}  // namespace lm::gigesim
