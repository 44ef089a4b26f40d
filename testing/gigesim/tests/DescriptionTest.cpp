// The description the simulator serves: well-formed, zipped correctly, and
// pointing only at registers the simulator implements.
#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <pugixml.hpp>

#include <cstdio>
#include <set>
#include <string>

#include "RegisterMap.h"
#include "gigesim/Description.h"
#include "gigesim/Protocol.h"

namespace lm::gigesim {
namespace {

// Round-trips the served description through an independent unzip reader: the archive must hold
// one entry named kDescriptionFileName whose size and bytes equal the plain XML.
TEST(GigeSimDescription, ZippedFormUnzipsToThePlainOne) {
  const std::vector<uint8_t> xml = builtinDescription();
  const std::vector<uint8_t> zip = zipSingleFile(kDescriptionFileName, xml);
  // The description must compress to under a third of its size, so an archive that only stores the
  // bytes fails here.
  ASSERT_LT(zip.size(), xml.size() / 3);
  // unzOpen reads from a path, so the archive goes to a unique temporary file; mkstemp rewrites
  // the six X characters in place and so needs a writable array, not a string literal.
  char path[] = "/tmp/lm-gigesim-zip-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  FILE* f = fdopen(fd, "wb");
  std::fwrite(zip.data(), 1, zip.size(), f);
  std::fclose(f);
  unzFile z = unzOpen(path);
  ASSERT_NE(z, nullptr);
  ASSERT_EQ(unzGoToFirstFile(z), UNZ_OK);
  char name[256];
  unz_file_info info;
  // The 256-byte name buffer holds the one file name; extra field and comment buffers are not
  // requested.
  ASSERT_EQ(unzGetCurrentFileInfo(z, &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
  EXPECT_STREQ(name, kDescriptionFileName);
  ASSERT_EQ(info.uncompressed_size, xml.size());
  std::vector<uint8_t> out(xml.size());
  ASSERT_EQ(unzOpenCurrentFile(z), UNZ_OK);
  EXPECT_EQ(unzReadCurrentFile(z, out.data(), unsigned(out.size())), int(out.size()));
  EXPECT_EQ(unzCloseCurrentFile(z), UNZ_OK);  // checks the CRC
  unzClose(z);
  std::remove(path);
  EXPECT_EQ(out, xml);
}

// Address and length are written as uppercase hex with no prefix (0x100000 becomes 100000, 0x1F1
// becomes 1F1), joined to the file name by semicolons, with the schema version added as a query.
TEST(GigeSimDescription, UrlNamesFileAddressAndLength) {
  EXPECT_EQ(descriptionUrl("GigeSimCamera.zip", 0x100000, 0x1F1), "Local:GigeSimCamera.zip;100000;1F1?SchemaVersion=1.1.0");
}

// For each top-level node with an Address, asks RegisterMap whether every address it can select is
// readable for Length bytes, and also writable unless AccessMode is RO.
TEST(GigeSimDescription, EveryRegisterItNamesIsImplemented) {
  const std::vector<uint8_t> xml = builtinDescription();
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_buffer(xml.data(), xml.size()));
  RegisterMap map;
  std::set<std::string> features;
  int registers = 0;
  // Only direct children of RegisterDescription are walked; every child's Name is recorded,
  // register or not, for the feature check at the end.
  for (pugi::xml_node node : doc.child("RegisterDescription").children()) {
    features.insert(node.attribute("Name").value());
    pugi::xml_node address = node.child("Address");
    if (!address) continue;
    ++registers;
    // Base 0 lets stoul accept the description's 0x hexadecimal form as well as decimal.
    uint32_t base = uint32_t(std::stoul(address.text().get(), nullptr, 0));
    uint32_t length = uint32_t(std::stoul(node.child("Length").text().get(), nullptr, 0));
    std::string access = node.child_value("AccessMode");
    std::vector<uint32_t> addresses{base};
    if (pugi::xml_node index = node.child("pIndex")) {
      // Indexed by an enumeration: every entry value selects a register.
      pugi::xml_node selector = doc.child("RegisterDescription").find_child_by_attribute("Name", index.text().get());
      // The selector is looked up by the pIndex text among top-level nodes; a missing node has an
      // empty name, so this assertion also catches a dangling reference.
      ASSERT_STREQ(selector.name(), "Enumeration") << index.text().get();
      addresses.clear();
      // For example, a base of 0x1000 with Offset 4 and entries valued 0, 1 and 2 gives 0x1000,
      // 0x1004 and 0x1008; the plain base is cleared first, so only the indexed addresses are
      // checked.
      uint32_t offset = uint32_t(index.attribute("Offset").as_uint());
      for (pugi::xml_node e : selector.children("EnumEntry"))
        addresses.push_back(base + offset * uint32_t(std::stoul(e.child_value("Value"), nullptr, 0)));
    }
    for (uint32_t a : addresses) {
      SCOPED_TRACE(node.attribute("Name").value());
      EXPECT_TRUE(map.readable(a, length)) << std::hex << a;
      if (access != "RO") {
        EXPECT_TRUE(map.writable(a, length)) << std::hex << a;
      }
    }
  }
  // The lower bound keeps the test from passing trivially when the walk finds few or no Address
  // children.
  EXPECT_GT(registers, 60);
  // Each listed name must be the Name of some top-level node, register or not; the walk above
  // already collected them all, so no second pass is needed.
  for (const char* name :
       {"Width", "Height", "OffsetX", "OffsetY", "WidthMax", "HeightMax", "SensorWidth", "SensorHeight", "PixelFormat",
        "PayloadSize", "AcquisitionMode", "AcquisitionStart", "AcquisitionStop", "TLParamsLocked", "ExposureTime",
        "ExposureAuto", "Gain", "GainAuto", "AcquisitionFrameRate", "TriggerMode", "TriggerSource", "TriggerSoftware",
        "GevSCPSPacketSize", "GevSCPD", "DeviceUserID", "GevCurrentIPConfigurationPersistentIP",
        "GevPersistentIPAddress", "GevPersistentSubnetMask", "GevPersistentDefaultGateway", "FileSelector",
        "FileOperationSelector", "FileOperationExecute", "FileOpenMode", "FileAccessBuffer", "FileAccessOffset",
        "FileAccessLength", "FileOperationStatus", "FileOperationResult", "FileSize", "UserSetSelector", "UserSetLoad",
        "UserSetSave", "EventSelector", "EventNotification", "ImageCompressionMode", "GevHeartbeatTimeout",
        "PixelSize", "ResultingFrameRate", "TriggerSelector", "TriggerActivation", "LineSelector", "LineMode",
        "FrameSpecInfoSelector", "FrameSpecInfo_Reg"})
    EXPECT_TRUE(features.count(name)) << name;
}

TEST(GigeSimDescription, WithoutDropsOnlyTheNamedTopLevelElements) {
  const std::vector<uint8_t> xml = builtinDescriptionWithout({"PixelSize", "LineModeReg", "Line0", "NoSuchFeature"});
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_buffer(xml.data(), xml.size()));
  pugi::xml_node root = doc.child("RegisterDescription");
  EXPECT_FALSE(root.find_child_by_attribute("Name", "PixelSize"));
  EXPECT_FALSE(root.find_child_by_attribute("Name", "LineModeReg"));
  // PixelSizeReg survives while PixelSize is dropped, so names match exactly, not by prefix, and a
  // dropped feature's register stays.
  EXPECT_TRUE(root.find_child_by_attribute("Name", "PixelSizeReg"));
  pugi::xml_node lines = root.find_child_by_attribute("Name", "LineSelector");
  ASSERT_TRUE(lines);
  EXPECT_TRUE(lines.find_child_by_attribute("EnumEntry", "Name", "Line0")) << "an entry is no top-level element";
  const std::vector<uint8_t> whole = builtinDescription();
  pugi::xml_document full;
  ASSERT_TRUE(full.load_buffer(whole.data(), whole.size()));
  const auto count = [](pugi::xml_node n) { return std::distance(n.begin(), n.end()); };
  // Exactly two top-level nodes are gone: Line0 is only an EnumEntry and NoSuchFeature matches
  // nothing, so neither removes anything.
  EXPECT_EQ(count(root), count(full.child("RegisterDescription")) - 2);
}

TEST(GigeSimDescription, EnumEntryValueChangesThatEntryOnly) {
  const std::vector<uint8_t> xml = withEnumEntryValue(builtinDescription(), "ImageCompressionMode", "Off", 2);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_buffer(xml.data(), xml.size()));
  pugi::xml_node mode = doc.child("RegisterDescription").find_child_by_attribute("Name", "ImageCompressionMode");
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode.find_child_by_attribute("EnumEntry", "Name", "Off").child("Value").text().as_uint(), 2u);
  EXPECT_EQ(mode.find_child_by_attribute("EnumEntry", "Name", "JPEG").child("Value").text().as_uint(), 1u);
  // Setting Off back to 0 must reproduce the built-in bytes exactly, so the edit touches only that
  // Value and keeps all other text byte for byte.
  EXPECT_EQ(withEnumEntryValue(xml, "ImageCompressionMode", "Off", 0), builtinDescription()) << "nothing else changed";
  // An entry name absent from the enumeration returns the input unchanged instead of failing.
  EXPECT_EQ(withEnumEntryValue(builtinDescription(), "ImageCompressionMode", "NoSuchEntry", 2), builtinDescription());
}

TEST(GigeSimDescription, EnumEntryNameRenamesThatEntryOnly) {
  // Renames the Off entry of ImageCompressionMode to None; the entry keeps its value 0, so only
  // its Name changes.
  const std::vector<uint8_t> xml = withEnumEntryName(builtinDescription(), "ImageCompressionMode", "Off", "None");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_buffer(xml.data(), xml.size()));
  pugi::xml_node root = doc.child("RegisterDescription");
  pugi::xml_node mode = root.find_child_by_attribute("Name", "ImageCompressionMode");
  ASSERT_TRUE(mode);
  EXPECT_FALSE(mode.find_child_by_attribute("EnumEntry", "Name", "Off"));
  EXPECT_EQ(mode.find_child_by_attribute("EnumEntry", "Name", "None").child("Value").text().as_uint(), 0u);
  EXPECT_EQ(mode.find_child_by_attribute("EnumEntry", "Name", "JPEG").child("Value").text().as_uint(), 1u);
  EXPECT_TRUE(root.find_child_by_attribute("Name", "TriggerMode").find_child_by_attribute("EnumEntry", "Name", "Off"))
      << "another enumeration's Off stays";
  EXPECT_EQ(withEnumEntryName(xml, "ImageCompressionMode", "None", "Off"), builtinDescription()) << "nothing else changed";
  EXPECT_EQ(withEnumEntryName(builtinDescription(), "ImageCompressionMode", "NoSuchEntry", "None"), builtinDescription());
}

}  // namespace
}  // namespace lm::gigesim
