// The handle's node-map wrapper over a register space in memory: typed access by name, the
// result codes of its exception map, bounded records from unusual descriptions, and a fresh
// node map after the old one was dropped.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CLmXmlParse.h"
#include "MemoryPort.h"

namespace {

// Builds a complete description around the features the tests use. Extra text is placed after the
// generated enumeration, so a test can add features to the standard set.
std::string Description(const std::string& extra = "") {
    std::string body = R"(
<Category Name="Root"><pFeature>Width</pFeature></Category>
<IntReg Name="Width"><Address>0x100</Address><Length>4</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
<Integer Name="Big"><Value>4294967301</Value></Integer>
<IntReg Name="Counter"><Address>0x104</Address><Length>4</Length><AccessMode>RO</AccessMode>
  <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
<IntReg Name="Wide"><Address>0x108</Address><Length>8</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
<Float Name="Gain"><Value>1.5</Value><Min>0.0</Min><Max>10.0</Max></Float>
<Boolean Name="Flag"><pValue>FlagReg</pValue><OnValue>1</OnValue><OffValue>0</OffValue></Boolean>
<IntReg Name="FlagReg"><Address>0x110</Address><Length>4</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
<StringReg Name="DeviceUserID"><Address>0x200</Address><Length>100</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort></StringReg>
<Command Name="TriggerSoftware"><pValue>CmdReg</pValue><CommandValue>1</CommandValue></Command>
<IntReg Name="CmdReg"><Address>0x114</Address><Length>4</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
<Enumeration Name="PixelFormat">
  <EnumEntry Name="Mono8"><Value>17301505</Value></EnumEntry>
  <EnumEntry Name="BayerRG8"><Value>17301513</Value></EnumEntry>
  <pValue>PixelReg</pValue></Enumeration>
<IntReg Name="PixelReg"><Address>0x118</Address><Length>4</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
)";
    // An enumeration with more entries than the record holds.
    body += "<Enumeration Name=\"Many\">";
    // 70 entries with values 100 to 169, more than the 64 an enumeration record can list.
    for (int i = 0; i < 70; ++i)
        body += "<EnumEntry Name=\"E" + std::to_string(i) + "\"><Value>" + std::to_string(100 + i) + "</Value></EnumEntry>";
    // The current value 100 is the first entry's.
    body += "<Value>100</Value></Enumeration>";
    body += extra;
    // The device port is declared after every register that names it.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<RegisterDescription ModelName=\"T\" VendorName=\"Lumo\" "
           "SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\" xmlns=\"http://www.genicam.org/GenApi/Version_1_1\">\n" +
           body + "\n<Port Name=\"Device\"/>\n</RegisterDescription>\n";
}

class CamCtrlXmlParse : public ::testing::Test {
protected:
    void SetUp() override {
        // Big-endian bytes 0x00 0x00 0x05 0x00 are 0x500, which is 1280.
        port.put(0x100, {0, 0, 0x05, 0x00});        // Width 1280
        // These are the bytes of 0x01080001, which is Mono8's value 17301505, so PixelFormat reads
        // as Mono8.
        port.put(0x118, {0x01, 0x08, 0x00, 0x01});  // Mono8
        std::string text(100, 'x');
        // 100 bytes with no terminating zero, which fills the whole string register.
        port.put(0x200, std::vector<uint8_t>(text.begin(), text.end()));
        // Every fixture test starts with this node map loaded; a later load on the same object is
        // refused.
        ASSERT_EQ(Load(Description()), LM_OK);
    }
    uint32_t Load(const std::string& xml) {
        return parse.XML_LoadFromData(&port, reinterpret_cast<const unsigned char*>(xml.data()),
                                      static_cast<uint32_t>(xml.size()));
    }

    MemoryPort port;
    CLmXmlParse parse;
};

TEST_F(CamCtrlXmlParse, TypedReadsFillTheRecords) {
    _LMCC_INTVALUE_T width{};
    ASSERT_EQ(parse.GetIntValue("Width", &width), LM_OK);
    EXPECT_EQ(width.nCurValue, 1280u);

    _LMCC_INTVALUE_T big{};
    ASSERT_EQ(parse.GetIntValue("Big", &big), LM_OK);
    // 4294967301 is 2^32 + 5, so the 32-bit field keeps 5.
    EXPECT_EQ(big.nCurValue, 5u) << "low 32 bits of a 64-bit value";

    _LMCC_FLOATVALUE_T gain{};
    ASSERT_EQ(parse.GetFloatValue("Gain", &gain), LM_OK);
    EXPECT_FLOAT_EQ(gain.fCurValue, 1.5f);
    EXPECT_FLOAT_EQ(gain.fMax, 10.0f);

    _LMCC_ENUMVALUE_T format{};
    ASSERT_EQ(parse.GetEnumValue("PixelFormat", &format), LM_OK);
    EXPECT_EQ(format.nCurValue, 0x01080001u);
    // Both entries are listed, in description order; BayerRG8's 17301513 is 0x01080009.
    ASSERT_EQ(format.nSupportedNum, 2u);
    EXPECT_EQ(format.nSupportValue[1], 0x01080009u);

    _LMCC_STRINGVALUE_T user;
    // The fill marks every byte, so the checks below can tell which bytes the read wrote.
    std::memset(&user, 0x7F, sizeof user);
    ASSERT_EQ(parse.GetStringValue("DeviceUserID", &user), LM_OK);
    // The 100-byte text is cut to 63 bytes and a zero, and the reserved words after it keep the
    // fill.
    EXPECT_EQ(std::strlen(user.chCurValue), 63u) << "a long text is cut to fit with its zero";
    EXPECT_EQ(user.nReserved[0], 0x7F7F7F7Fu) << "reserved words untouched";
}

TEST_F(CamCtrlXmlParse, EnumerationOfMoreThan64EntriesStaysInsideTheRecord) {
    struct Guarded {
        _LMCC_ENUMVALUE_T value;
        uint32_t after[8];
    } g;
    // 0xAB marks the record and the eight words after it, so any write past nSupportValue would
    // show.
    std::memset(&g, 0xAB, sizeof g);
    ASSERT_EQ(parse.GetEnumValue("Many", &g.value), LM_OK);
    // The count stops at 64, and entry 63 holds 100 + 63 = 163.
    EXPECT_EQ(g.value.nSupportedNum, 64u);
    EXPECT_EQ(g.value.nSupportValue[63], 163u);
    EXPECT_EQ(g.value.nReserved[0], 0xABABABABu);
    EXPECT_EQ(g.after[0], 0xABABABABu);

    _LM_IMAGE_BASIC_INFO_ info;
    std::memset(&info, 0, sizeof info);
    // Width is read before the failure and stays in the record, because the method fails only at
    // Height.
    EXPECT_EQ(parse.XML_GetImageInfo(&info), LM_E_GC_GENERIC) << "no Height in this description";
    EXPECT_EQ(info.nWidthValue, 1280u) << "fields before the failing step are written";
}

TEST_F(CamCtrlXmlParse, WritesReachTheRegisters) {
    // 0xFFFFFFFF into the 8-byte register is zero-extended, so its upper four bytes stay 0.
    EXPECT_EQ(parse.SetIntValue("Wide", 0xFFFFFFFFu), LM_OK);
    EXPECT_EQ(port.get(0x108, 8), (std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}))
        << "widened without sign";
    EXPECT_EQ(parse.SetEnumValue("PixelFormat", 0x01080009u), LM_OK);
    EXPECT_EQ(port.get(0x118, 4), (std::vector<uint8_t>{0x01, 0x08, 0x00, 0x09}));
    EXPECT_EQ(parse.SetBooleanValue("Flag", true), LM_OK);
    bool flag = false;
    // The flag is read back through FlagReg, so the OnValue written is what makes it true.
    EXPECT_EQ(parse.GetBooleanValue("Flag", &flag), LM_OK);
    EXPECT_TRUE(flag);
    // The command writes its CommandValue 1 to CmdReg.
    EXPECT_EQ(parse.SetCommandValue("TriggerSoftware"), LM_OK);
    EXPECT_EQ(port.get(0x114, 4), (std::vector<uint8_t>{0, 0, 0, 1}));
    EXPECT_EQ(parse.SetStringValue("DeviceUserID", "cam-7"), LM_OK);
    // The string is written with its terminating zero.
    EXPECT_EQ(port.get(0x200, 6), (std::vector<uint8_t>{'c', 'a', 'm', '-', '7', 0}));
}

// Two entries of one value, only the second available (a sensor mode): the value is offered and
// can be set.
TEST(CamCtrlXmlParseEnum, ValueSharedByAnUnavailableEntryIsSet) {
    MemoryPort port;
    CLmXmlParse parse;
    // Mono8Full and Mono8 share value 1, but only Mono8 is available, so value 1 must be listed
    // once and be settable.
    const std::string xml = Description(R"(<Integer Name="No"><Value>0</Value></Integer>
<Enumeration Name="SensorFormat"><EnumEntry Name="Mono8Full"><pIsAvailable>No</pIsAvailable><Value>1</Value></EnumEntry>
<EnumEntry Name="Mono8"><Value>1</Value></EnumEntry><EnumEntry Name="Mono16"><Value>2</Value></EnumEntry>
<pValue>SensorReg</pValue></Enumeration>
<IntReg Name="SensorReg"><Address>0x300</Address><Length>4</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>)");
    // The register starts at 2 (Mono16), so the write below visibly changes it.
    port.put(0x300, {0, 0, 0, 2});
    ASSERT_EQ(parse.XML_LoadFromData(&port, reinterpret_cast<const unsigned char*>(xml.data()),
                                     static_cast<uint32_t>(xml.size())), LM_OK);
    _LMCC_ENUMVALUE_T value{};
    ASSERT_EQ(parse.GetEnumValue("SensorFormat", &value), LM_OK);
    ASSERT_EQ(value.nSupportedNum, 2u);
    // The list holds 1 and 2; value 1 comes first because of Mono8.
    EXPECT_EQ(value.nSupportValue[0], 1u);
    EXPECT_EQ(parse.SetEnumValue("SensorFormat", 1), LM_OK);
    EXPECT_EQ(port.get(0x300, 4), (std::vector<uint8_t>{0, 0, 0, 1}));
}

TEST_F(CamCtrlXmlParse, FailuresMapToCodes) {
    _LMCC_INTVALUE_T i{};
    _LMCC_FLOATVALUE_T f{};
    bool b = false;
    struct Case {
        const char* what;
        uint32_t got;
        uint32_t expected;
    } cases[] = {
        {"integer read of an enumeration", parse.GetIntValue("PixelFormat", &i), LM_E_GC_GENERIC},
        {"missing name", parse.GetFloatValue("NoSuchFeature", &f), LM_E_GC_GENERIC},
        {"float above its maximum", parse.SetFloatValue("Gain", 11.0f), LM_E_GC_RANGE},
        {"write of a read-only register", parse.SetIntValue("Counter", 1), LM_E_GC_ACCESS},
        {"null record", parse.GetIntValue("Width", nullptr), LM_E_PARAMETER},
        {"null name", parse.GetBooleanValue(nullptr, &b), LM_E_PARAMETER},
    };
    // The description of each case is printed with any failure.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    // The failed integer read of PixelFormat left the record at its zero initialisation.
    EXPECT_EQ(i.nCurValue, 0u) << "nothing written on failure";
}

TEST_F(CamCtrlXmlParse, PortFailureCodePassesThrough) {
    // The port's failure code reaches the caller unchanged, on reads and on writes.
    port.failWith = static_cast<int>(0x80000206u);
    _LMCC_INTVALUE_T width{};
    EXPECT_EQ(parse.GetIntValue("Width", &width), 0x80000206u);
    EXPECT_EQ(parse.SetIntValue("Width", 640), 0x80000206u);
}

TEST_F(CamCtrlXmlParse, SecondLoadIsRefusedUntilTheNodeMapIsDropped) {
    // The fixture already loaded a description, so the second load is refused.
    EXPECT_EQ(Load(Description()), LM_E_GC_GENERIC) << "node map already created";
    // A null buffer, zero size or null port are rejected as parameter errors.
    EXPECT_EQ(parse.XML_LoadFromData(&port, nullptr, 10), LM_E_PARAMETER);
    EXPECT_EQ(parse.XML_LoadFromData(&port, reinterpret_cast<const unsigned char*>("x"), 0), LM_E_PARAMETER);
    EXPECT_EQ(parse.XML_LoadFromData(nullptr, reinterpret_cast<const unsigned char*>("x"), 1), LM_E_PARAMETER);

    // A camera whose description changed: after the drop the new one is served, not the old.
    parse.ReleaseNodeMap();
    _LMCC_INTVALUE_T value{};
    // Once dropped, even Width is gone; the next load on the same object then succeeds.
    EXPECT_NE(parse.GetIntValue("Width", &value), LM_OK) << "nothing served without a node map";
    ASSERT_EQ(Load(Description("<Integer Name=\"Height\"><Value>960</Value></Integer>")), LM_OK);
    ASSERT_EQ(parse.GetIntValue("Height", &value), LM_OK);
    // Height exists only in the new description, so reading it proves the new node map is the one
    // in use.
    EXPECT_EQ(value.nCurValue, 960u);
}

TEST_F(CamCtrlXmlParse, BrokenDescriptionFailsTheLoad) {
    CLmXmlParse fresh;
    // Cut off inside an attribute, so the text is not well-formed.
    const std::string broken = "<RegisterDescription><Integer Name=";
    EXPECT_EQ(fresh.XML_LoadFromData(&port, reinterpret_cast<const unsigned char*>(broken.data()),
                                     static_cast<uint32_t>(broken.size())),
              LM_E_GC_GENERIC);
    // A failed load leaves no node map behind.
    EXPECT_FALSE(fresh.HasNodeMap());
}

TEST_F(CamCtrlXmlParse, PlainTextEndsAtItsFirstZeroByte) {
    CLmXmlParse fresh;
    std::string padded = Description();
    // The size passed covers the zeros and the text after them; the load still succeeds, because
    // parsing stops at the first zero byte.
    padded.append(64, '\0');
    padded += "garbage after the end";
    EXPECT_EQ(fresh.XML_LoadFromData(&port, reinterpret_cast<const unsigned char*>(padded.data()),
                                     static_cast<uint32_t>(padded.size())),
              LM_OK);
}

}  // namespace
