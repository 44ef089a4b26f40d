// One table of cases per node kind, on small hand-written descriptions.
#include "TestMap.h"

#include <gtest/gtest.h>

#include <thread>

using namespace GenApi;
using Bytes = std::vector<uint8_t>;

namespace {

// Builds a read-write IntReg at 0x200 on port Device. extra supplies the Length, Endianess and
// Sign elements under test.
std::string intReg(const char* name, const char* extra)
{
    return std::string("<IntReg Name=\"") + name + "\"><Address>0x200</Address><AccessMode>RW</AccessMode>"
           "<pPort>Device</pPort>" + extra + "</IntReg>";
}

// Each case places the bytes at 0x200, reads the value, then writes it back and expects the same
// bytes, so decoding and encoding are checked as inverses. For example, 12 34 56 78 little endian
// is 0x78563412, and FF FE as two signed big-endian bytes is -2.
TEST(GenApiIntReg, DecodesLengthByteOrderAndSign)
{
    struct Case {
        const char* elements;
        Bytes bytes;
        int64_t value;
    } cases[] = {
        {"<Length>4</Length><Endianess>BigEndian</Endianess>", {0x12, 0x34, 0x56, 0x78}, 0x12345678},
        {"<Length>4</Length><Endianess>LittleEndian</Endianess>", {0x12, 0x34, 0x56, 0x78}, 0x78563412},
        {"<Length>4</Length>", {0x12, 0x34, 0x56, 0x78}, 0x78563412},  // little endian by default
        {"<Length>2</Length><Endianess>BigEndian</Endianess><Sign>Signed</Sign>", {0xFF, 0xFE}, -2},
        {"<Length>2</Length><Endianess>BigEndian</Endianess><Sign>Unsigned</Sign>", {0xFF, 0xFE}, 0xFFFE},
        {"<Length>1</Length><Sign>Signed</Sign>", {0x80}, -128},
        {"<Length>8</Length><Endianess>BigEndian</Endianess>", {1, 2, 3, 4, 5, 6, 7, 8}, 0x0102030405060708},
        {"<Length>8</Length><Endianess>LittleEndian</Endianess><Sign>Signed</Sign>",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
        {"<Length>3</Length><Endianess>BigEndian</Endianess>", {0xAB, 0xCD, 0xEF}, 0xABCDEF},
    };
    for (const auto& c : cases) {
        TestMap m(intReg("R", c.elements));
        m.port.put(0x200, c.bytes);
        EXPECT_EQ(m.i("R").GetValue(), c.value) << c.elements;
        // Writing the value back puts the same bytes at the same address.
        m.port.bytes.clear();
        m.i("R").SetValue(c.value);
        EXPECT_EQ(m.port.get(0x200, c.bytes.size()), c.bytes) << c.elements;
        EXPECT_EQ(m.port.lastWriteAddress, 0x200);
        EXPECT_EQ(m.port.lastWriteLength, static_cast<int64_t>(c.bytes.size()));
    }
}

// Min and max follow from width and sign. One unsigned byte spans 0 to 255, two signed bytes
// -32768 to 32767, and eight signed bytes the whole int64 range.
TEST(GenApiIntReg, RangeFollowsLengthAndSign)
{
    struct Case {
        const char* elements;
        int64_t min, max;
    } cases[] = {
        {"<Length>1</Length>", 0, 255},
        {"<Length>2</Length><Sign>Signed</Sign>", -32768, 32767},
        {"<Length>4</Length>", 0, 0xFFFFFFFF},
        {"<Length>8</Length><Sign>Signed</Sign>", INT64_MIN, INT64_MAX},
    };
    for (const auto& c : cases) {
        TestMap m(intReg("R", c.elements));
        EXPECT_EQ(m.i("R").GetMin(), c.min) << c.elements;
        EXPECT_EQ(m.i("R").GetMax(), c.max) << c.elements;
        // max + 1 would overflow int64 in the eight-byte signed case, so that case skips the
        // out-of-range write.
        if (c.max < INT64_MAX) {
            EXPECT_THROW(m.i("R").SetValue(c.max + 1), GenICam::OutOfRangeException) << c.elements;
        }
    }
}

TEST(GenApiMaskedIntReg, BitFieldsInBothByteOrders)
{
    struct Case {
        const char* elements;
        Bytes before;
        int64_t read;
        int64_t write;
        Bytes after;
    } cases[] = {
        // Big endian numbers bit 0 as the most significant bit.
        {"<Endianess>BigEndian</Endianess><LSB>31</LSB><MSB>16</MSB>", {0xAA, 0xBB, 0xCC, 0xDD}, 0xCCDD, 0x1234,
         {0xAA, 0xBB, 0x12, 0x34}},
        {"<Endianess>BigEndian</Endianess><LSB>15</LSB><MSB>0</MSB>", {0xAA, 0xBB, 0xCC, 0xDD}, 0xAABB, 0x1234,
         {0x12, 0x34, 0xCC, 0xDD}},
        {"<Endianess>BigEndian</Endianess><Bit>15</Bit>", {0x00, 0x01, 0x00, 0x00}, 1, 0, {0, 0, 0, 0}},
        {"<Endianess>BigEndian</Endianess><Bit>0</Bit>", {0x00, 0x00, 0x00, 0x00}, 0, 1, {0x80, 0, 0, 0}},
        // Little endian numbers bit 0 as the least significant bit.
        {"<Endianess>LittleEndian</Endianess><LSB>4</LSB><MSB>7</MSB>", {0xA5, 0, 0, 0}, 0xA, 0x3, {0x35, 0, 0, 0}},
        {"<Endianess>LittleEndian</Endianess><Bit>8</Bit>", {0, 0x01, 0, 0}, 1, 0, {0, 0, 0, 0}},
        {"<Endianess>LittleEndian</Endianess><LSB>0</LSB><MSB>3</MSB><Sign>Signed</Sign>", {0x0E, 0, 0, 0}, -2, -8,
         {0x08, 0, 0, 0}},
    };
    // Worked cases. Big-endian bits 16 to 31 of AA BB CC DD are the low 16 bits, 0xCCDD.
    // Little-endian bits 4 to 7 of 0xA5 are 0xA, and writing 3 there gives 0x35. Signed bits 0 to
    // 3 of 0x0E are 1110, which is -2.
    for (const auto& c : cases) {
        TestMap m(std::string("<MaskedIntReg Name=\"M\"><Address>0x10</Address><Length>4</Length>"
                              "<AccessMode>RW</AccessMode><pPort>Device</pPort>") + c.elements + "</MaskedIntReg>");
        m.port.put(0x10, c.before);
        EXPECT_EQ(m.i("M").GetValue(), c.read) << c.elements;
        m.i("M").SetValue(c.write);
        EXPECT_EQ(m.port.get(0x10, 4), c.after) << c.elements;
        // Verifying and ignoring the cache means the value just written is read back from the
        // port.
        EXPECT_EQ(m.i("M").GetValue(true, true), c.write) << c.elements;
    }
    // A four-bit field from bit 4 to bit 7 holds at most 15, so 16 is out of range.
    TestMap m("<MaskedIntReg Name=\"M\"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode>"
              "<pPort>Device</pPort><LSB>4</LSB><MSB>7</MSB></MaskedIntReg>");
    EXPECT_EQ(m.i("M").GetMax(), 15);
    EXPECT_THROW(m.i("M").SetValue(16), GenICam::OutOfRangeException);
}

// Both entries live in one four-byte big-endian register at 0x40. Top is bit 0, the most
// significant bit of the first byte (0x80), and its own RO overrides the register's RW.
TEST(GenApiStructReg, EntriesShareTheRegisterAndOverrideItsSettings)
{
    TestMap m(R"(<StructReg Comment="S"><Address>0x40</Address><Length>4</Length><AccessMode>RW</AccessMode>
<pPort>Device</pPort><Endianess>BigEndian</Endianess>
<StructEntry Name="Low"><LSB>31</LSB><MSB>16</MSB></StructEntry>
<StructEntry Name="Top"><Bit>0</Bit><AccessMode>RO</AccessMode></StructEntry></StructReg>)");
    m.port.put(0x40, {0x80, 0, 0x12, 0x34});
    EXPECT_EQ(m.i("Low").GetValue(), 0x1234);
    EXPECT_EQ(m.i("Top").GetValue(), 1);
    EXPECT_EQ(m.node<INode>("Top")->GetAccessMode(), RO);
    // Writing Low must rewrite only the two low bytes.
    m.i("Low").SetValue(0xBEEF);
    EXPECT_EQ(m.port.get(0x40, 4), (Bytes{0x80, 0, 0xBE, 0xEF}));
    EXPECT_EQ(m.i("Top").GetValue(), 1);  // the other field kept its bit
}

// I's own range is -10 to 10 in steps of 2 counted from -10. P takes -20, 20 and step 3 through
// pMin, pMax and pInc, and writes through to I.
TEST(GenApiInteger, VerifyChecksRangeAndIncrement)
{
    TestMap m(R"(<Integer Name="I"><Value>10</Value><Min>-10</Min><Max>10</Max><Inc>2</Inc></Integer>
<Integer Name="PMin"><Value>-20</Value></Integer><Integer Name="PMax"><Value>20</Value></Integer>
<Integer Name="PInc"><Value>3</Value></Integer>
<Integer Name="P"><pValue>I</pValue><pMin>PMin</pMin><pMax>PMax</pMax><pInc>PInc</pInc></Integer>)");
    struct Case {
        const char* node;
        int64_t value;
        bool ok;
    } cases[] = {
        {"I", -10, true}, {"I", 10, true},   {"I", 4, true},   {"I", 11, false}, {"I", -12, false},
        {"I", 3, false},  {"P", -8, true},  {"P", -9, false}, {"P", 21, false},
        {"P", -20, false},  // within P's range but outside that of its target
    };
    // Worked cases. 4 is -10 + 7 * 2 and passes, while 3 is off the step. For P, -8 is -20 + 4 * 3
    // and also fits I, -9 is off P's step, and -20 fits P but lies below I's minimum.
    for (const auto& c : cases) {
        if (c.ok) {
            EXPECT_NO_THROW(m.i(c.node).SetValue(c.value)) << c.node << " " << c.value;
            EXPECT_EQ(m.i(c.node).GetValue(), c.value);
        } else {
            EXPECT_THROW(m.i(c.node).SetValue(c.value), GenICam::OutOfRangeException) << c.node << " " << c.value;
        }
    }
    EXPECT_EQ(m.i("P").GetMin(), -20);
    EXPECT_EQ(m.i("P").GetInc(), 3);
    m.i("I").SetValue(11, false);  // without verification the value is taken as it is
    EXPECT_EQ(m.i("I").GetValue(), 11);
    // Reading with verification rechecks the stored 11 against the range and throws.
    EXPECT_THROW(m.i("I").GetValue(true), GenICam::OutOfRangeException);
}

// Table picks a constant by Sel and falls back to ValueDefault for an unlisted index. Mux picks a
// node and, having no default, throws for an unlisted index. Ip and Hex are checked in their
// string representations.
TEST(GenApiInteger, IndexedValuesAndStringForms)
{
    TestMap m(R"(<Integer Name="Sel"><Value>20</Value></Integer>
<Integer Name="Table"><pIndex>Sel</pIndex><ValueIndexed Index="10">100</ValueIndexed>
<ValueIndexed Index="20">200</ValueIndexed><ValueDefault>600</ValueDefault></Integer>
<Integer Name="E1"><Value>7</Value></Integer>
<Integer Name="Mux"><pIndex>Sel</pIndex><pValueIndexed Index="10">E1</pValueIndexed></Integer>
<Integer Name="Ip"><Value>0xC0A80102</Value><Representation>IPV4Address</Representation></Integer>
<Integer Name="Hex"><Value>255</Value><Representation>HexNumber</Representation></Integer>)");
    EXPECT_EQ(m.i("Table").GetValue(), 200);
    m.i("Sel").SetValue(10);
    EXPECT_EQ(m.i("Table").GetValue(), 100);
    EXPECT_EQ(m.i("Mux").GetValue(), 7);
    m.i("Sel").SetValue(30);
    EXPECT_EQ(m.i("Table").GetValue(), 600);
    EXPECT_THROW(m.i("Mux").GetValue(), GenICam::OutOfRangeException);
    // 0xC0A80102 splits into the bytes C0, A8, 01, 02, that is 192, 168, 1 and 2.
    EXPECT_EQ(m.i("Ip").ToString(), "192.168.1.2");
    m.i("Ip").FromString("10.0.0.1");
    EXPECT_EQ(m.i("Ip").GetValue(), 0x0A000001);
    EXPECT_EQ(m.i("Hex").ToString(), "0xFF");
    m.i("Hex").FromString("0x10");
    EXPECT_EQ(m.i("Hex").GetValue(), 16);
    EXPECT_THROW(m.i("Hex").FromString("ten"), GenICam::InvalidArgumentException);
}

TEST(GenApiFloat, ValuesRegistersAndRange)
{
    TestMap m(R"(<Float Name="F"><Value>0.5</Value><Min>-10.0</Min><Max>10.0</Max><Unit>ms</Unit></Float>
<FloatReg Name="F4"><Address>0x20</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Endianess>LittleEndian</Endianess></FloatReg>
<FloatReg Name="F8"><Address>0x30</Address><Length>8</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Endianess>BigEndian</Endianess></FloatReg>)");
    EXPECT_DOUBLE_EQ(m.f("F").GetValue(), 0.5);
    EXPECT_EQ(m.f("F").GetUnit(), "ms");
    EXPECT_THROW(m.f("F").SetValue(10.5), GenICam::OutOfRangeException);
    m.f("F").FromString("-2.25");
    EXPECT_EQ(m.f("F").ToString(), "-2.25");
    m.f("F4").SetValue(1.5);
    // 1.5 as a single-precision float is 0x3FC00000, stored little endian as 00 00 C0 3F.
    EXPECT_EQ(m.port.get(0x20, 4), (Bytes{0x00, 0x00, 0xC0, 0x3F}));
    m.f("F8").SetValue(-2.0);
    // -2.0 as a double is 0xC000000000000000, stored big endian.
    EXPECT_EQ(m.port.get(0x30, 8), (Bytes{0xC0, 0, 0, 0, 0, 0, 0, 0}));
    m.port.put(0x30, {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18});
    // ignoreCache makes the read go to the port, so the bytes just put replace the -2.0 written
    // before.
    EXPECT_DOUBLE_EQ(m.f("F8").GetValue(false, true), 3.141592653589793);
}

// Rate is 1000000 / Period in both directions, so Period's range maps inversely. Its max of
// 10000000 gives Rate's min of 0.1, and its min of 1000 gives Rate's max of 1000.
TEST(GenApiConverter, FormulasConvertBothWays)
{
    TestMap m(R"(<Integer Name="Period"><Value>1000</Value><Min>1000</Min><Max>10000000</Max></Integer>
<Converter Name="Rate"><FormulaTo>1000000 / FROM</FormulaTo><FormulaFrom>1000000 / TO</FormulaFrom>
<pValue>Period</pValue></Converter>
<Integer Name="Raw"><Value>100</Value></Integer>
<IntConverter Name="Ten"><FormulaTo>FROM / 10</FormulaTo><FormulaFrom>TO * 10</FormulaFrom><pValue>Raw</pValue></IntConverter>
<IntConverter Name="SubConst"><Constant Name="TEN">10</Constant><Expression Name="X2">TEN</Expression>
<FormulaFrom>TO * TEN * X2</FormulaFrom><FormulaTo>FROM / X2</FormulaTo><pValue>Raw</pValue></IntConverter>
<SwissKnife Name="Half"><pVariable Name="R">Raw</pVariable><Formula>R / 8</Formula></SwissKnife>
<IntSwissKnife Name="Zero"><pVariable Name="R">Raw</pVariable><Formula>R / (R - R)</Formula></IntSwissKnife>
<Enumeration Name="Mode"><EnumEntry Name="Slow"><Value>1</Value></EnumEntry>
<EnumEntry Name="Fast"><Value>5</Value></EnumEntry><Value>5</Value></Enumeration>
<IntSwissKnife Name="IsFast"><pVariable Name="M">Mode</pVariable><Formula>M = M.Fast</Formula></IntSwissKnife>)");
    EXPECT_DOUBLE_EQ(m.f("Rate").GetValue(), 1000.0);
    EXPECT_DOUBLE_EQ(m.f("Rate").GetMin(), 0.1);
    EXPECT_DOUBLE_EQ(m.f("Rate").GetMax(), 1000.0);
    // 250 converts back to 1000000 / 250 = 4000.
    m.f("Rate").SetValue(250.0);
    EXPECT_EQ(m.i("Period").GetValue(), 4000);
    EXPECT_THROW(m.f("Rate").SetValue(0.01), GenICam::OutOfRangeException);  // period beyond its max
    // Ten reads FormulaFrom with TO = Raw = 100, giving 1000. Writing 50 runs FormulaTo, 50 / 10 =
    // 5, into Raw.
    EXPECT_EQ(m.i("Ten").GetValue(), 1000);
    m.i("Ten").SetValue(50);
    EXPECT_EQ(m.i("Raw").GetValue(), 5);
    // With Raw now 5, SubConst is 5 * TEN * X2 = 5 * 10 * 10 = 500, and Half is 5 / 8 = 0.625.
    EXPECT_EQ(m.i("SubConst").GetValue(), 500);
    EXPECT_DOUBLE_EQ(m.f("Half").GetValue(), 0.625);
    EXPECT_EQ(m.node<INode>("Half")->GetAccessMode(), RO);
    // R / (R - R) divides by zero, which must surface as InvalidArgumentException rather than a
    // value.
    EXPECT_THROW(m.i("Zero").GetValue(), GenICam::InvalidArgumentException);
    // = compares for equality here. M.Fast is that entry's value 5, equal to Mode's value, so the
    // result is 1.
    EXPECT_EQ(m.i("IsFast").GetValue(), 1);
}

// W reads true because its Value says so. B maps V's 23 to true and writes OffValue 42 for false,
// and a V matching neither value fails verification. C parses strings and prints true as 1.
TEST(GenApiBoolean, OnAndOffValues)
{
    TestMap m(R"(<Integer Name="V"><Value>23</Value></Integer>
<Boolean Name="B"><pValue>V</pValue><OnValue>23</OnValue><OffValue>42</OffValue></Boolean>
<Boolean Name="C"><Value>0</Value></Boolean>
<Boolean Name="W"><Value>true</Value><OnValue>5</OnValue></Boolean>)");
    EXPECT_TRUE(m.node<IBoolean>("W")->GetValue(true));
    auto& b = *m.node<IBoolean>("B");
    EXPECT_TRUE(b.GetValue());
    b.SetValue(false);
    EXPECT_EQ(m.i("V").GetValue(), 42);
    m.i("V").SetValue(7);
    EXPECT_THROW(b.GetValue(true), GenICam::OutOfRangeException);
    auto& c = *m.node<IBoolean>("C");
    c.FromString("true");
    EXPECT_EQ(c.ToString(), "1");
    EXPECT_THROW(c.FromString("maybe"), GenICam::InvalidArgumentException);
}

// Execute writes CommandValue to the register, and IsDone stays false while the register still
// holds it. The loop runs this over an uncached register and a cached one, so IsDone must see the
// device's change either way.
TEST(GenApiCommand, ExecuteWritesTheCommandValue)
{
    TestMap m(R"(<Command Name="Start"><pValue>CmdReg</pValue><CommandValue>1</CommandValue></Command>
<Command Name="Stop"><pValue>CmdReg</pValue><CommandValue>0</CommandValue></Command>
<Command Name="Soft"><pValue>WoReg</pValue><CommandValue>3</CommandValue></Command>
<IntReg Name="CmdReg"><Address>0x124</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Cachable>NoCache</Cachable><Endianess>BigEndian</Endianess></IntReg>
<IntReg Name="WoReg"><Address>0x30c</Address><Length>4</Length><AccessMode>WO</AccessMode><pPort>Device</pPort>
<Endianess>BigEndian</Endianess></IntReg>
<Command Name="Cached"><pValue>CachedReg</pValue><CommandValue>1</CommandValue></Command>
<IntReg Name="CachedReg"><Address>0x128</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Endianess>BigEndian</Endianess></IntReg>)");
    // Over a register never cached, and over one cached as it was written.
    for (auto [command, address] : {std::pair{"Start", 0x124}, std::pair{"Cached", 0x128}}) {
        SCOPED_TRACE(command);
        m.node<ICommand>(command)->Execute();
        EXPECT_EQ(m.port.get(address, 4), (Bytes{0, 0, 0, 1}));
        EXPECT_FALSE(m.node<ICommand>(command)->IsDone());
        m.port.put(address, {0, 0, 0, 0});  // the device clears the bit when done
        EXPECT_TRUE(m.node<ICommand>(command)->IsDone());
    }
    // Soft writes 3 to a write-only register, and IsDone is expected true at once.
    m.node<ICommand>("Soft")->Execute();
    EXPECT_EQ(m.port.get(0x30c, 4), (Bytes{0, 0, 0, 3}));
    EXPECT_EQ(m.node<INode>("Soft")->GetAccessMode(), WO);
    EXPECT_TRUE(m.node<ICommand>("Soft")->IsDone());
}

// Symbolics list only entries that are both implemented and available, while GetEntries returns
// all four. Setting by name or by value refuses unavailable or unknown entries, and a device value
// matching no entry leaves no current entry.
TEST(GenApiEnumeration, EntriesAvailabilityAndValues)
{
    TestMap m(R"(<Integer Name="No"><Value>0</Value></Integer>
<Enumeration Name="E"><EnumEntry Name="A"><Value>0</Value></EnumEntry><EnumEntry Name="B"><Value>1</Value></EnumEntry>
<EnumEntry Name="Gone"><pIsAvailable>No</pIsAvailable><Value>2</Value></EnumEntry>
<EnumEntry Name="Never"><pIsImplemented>No</pIsImplemented><Value>3</Value></EnumEntry>
<pValue>EReg</pValue></Enumeration>
<IntReg Name="EReg"><Address>0x50</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Endianess>BigEndian</Endianess></IntReg>)");
    auto& e = *m.node<IEnumeration>("E");
    StringList_t symbolics;
    e.GetSymbolics(symbolics);
    EXPECT_EQ(symbolics, (StringList_t{"A", "B"}));
    NodeList_t entries;
    e.GetEntries(entries);
    EXPECT_EQ(entries.size(), 4u);
    e.FromString("B");
    EXPECT_EQ(m.port.get(0x50, 4), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(e.ToString(), "B");
    EXPECT_EQ(e.GetCurrentEntry()->GetSymbolic(), "B");
    EXPECT_EQ(e.GetEntryByName("Gone")->GetValue(), 2);
    // Entry nodes are named EnumEntry_, then the enumeration name, an underscore and the entry
    // name.
    EXPECT_EQ(e.GetEntryByName("Gone")->GetNode()->GetName(), "EnumEntry_E_Gone");
    EXPECT_EQ(e.GetEntryByName("Nope"), nullptr);
    EXPECT_THROW(e.FromString("Gone"), GenICam::AccessException);
    EXPECT_THROW(e.FromString("Nope"), GenICam::InvalidArgumentException);
    // 2 belongs to Gone, which is unavailable, so it counts as out of range just like 9, which no
    // entry has.
    EXPECT_THROW(e.SetIntValue(2), GenICam::OutOfRangeException);
    EXPECT_THROW(e.SetIntValue(9), GenICam::OutOfRangeException);
    e.SetIntValue(0);
    EXPECT_EQ(e.GetIntValue(), 0);
    // The port now holds 9 behind the map's back, and InvalidateNode drops the cached value so the
    // next read sees it.
    m.port.put(0x50, {0, 0, 0, 9});
    e.GetNode()->InvalidateNode();
    EXPECT_EQ(e.GetIntValue(), 9);
    EXPECT_EQ(e.GetCurrentEntry(), nullptr);
    EXPECT_THROW(e.ToString(), GenICam::OutOfRangeException);
}

// Sensor modes: two entries of one value, told apart by pIsAvailable. The available one is taken
// and shown, whichever comes first in the description.
TEST(GenApiEnumeration, EntriesSharingAValueResolveToTheAvailableOne)
{
    struct Case {
        int mode;
        const char* available;
        const char* unavailable;
    };
    // Mode 0 makes IsFull true and Mono8Full available, and mode 1 makes Mono8 available. Across
    // both cases the available entry is once first and once second in the description.
    for (const Case& c : {Case{0, "Mono8Full", "Mono8"}, Case{1, "Mono8", "Mono8Full"}}) {
        SCOPED_TRACE(c.available);
        TestMap m(R"(<Integer Name="Mode"><Value>)" + std::to_string(c.mode) + R"(</Value></Integer>
<IntSwissKnife Name="IsFull"><pVariable Name="M">Mode</pVariable><Formula>M = 0</Formula></IntSwissKnife>
<IntSwissKnife Name="IsBinned"><pVariable Name="M">Mode</pVariable><Formula>M = 1</Formula></IntSwissKnife>
<Enumeration Name="E"><EnumEntry Name="Mono8Full"><pIsAvailable>IsFull</pIsAvailable><Value>1</Value></EnumEntry>
<EnumEntry Name="Mono8"><pIsAvailable>IsBinned</pIsAvailable><Value>1</Value></EnumEntry>
<EnumEntry Name="Mono16"><Value>2</Value></EnumEntry><pValue>EReg</pValue></Enumeration>
<IntReg Name="EReg"><Address>0x50</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Endianess>BigEndian</Endianess></IntReg>)");
        auto& e = *m.node<IEnumeration>("E");
        StringList_t symbolics;
        e.GetSymbolics(symbolics);
        EXPECT_EQ(symbolics, (StringList_t{c.available, "Mono16"}));
        EXPECT_NO_THROW(e.FromString(c.available));
        EXPECT_EQ(m.port.get(0x50, 4), (Bytes{0, 0, 0, 1}));
        EXPECT_EQ(e.ToString(), c.available);
        EXPECT_EQ(e.GetCurrentEntry()->GetSymbolic(), c.available);
        // Lookup by value 1 must also pick the available entry.
        EXPECT_EQ(e.GetEntry(1)->GetSymbolic(), c.available);
        EXPECT_THROW(e.FromString(c.unavailable), GenICam::AccessException);
        // Switching to 2 and back makes the write of 1 go through the value path rather than the
        // name path.
        e.SetIntValue(2);
        EXPECT_NO_THROW(e.SetIntValue(1));
        EXPECT_EQ(m.port.get(0x50, 4), (Bytes{0, 0, 0, 1}));
        EXPECT_EQ(e.GetIntValue(true), 1);
    }
}

// A constant String can be set. A StringReg writes the text padded with zeros to its eight bytes
// and rejects nine, and a String over it reads the same text.
TEST(GenApiString, ConstantsAndRegisters)
{
    TestMap m(R"(<String Name="S"><Value>Hello</Value></String>
<StringReg Name="R"><Address>0xe8</Address><Length>8</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></StringReg>
<String Name="P"><pValue>R</pValue></String>)");
    auto& s = *m.node<IString>("S");
    EXPECT_EQ(s.GetValue(), "Hello");
    s.SetValue("World");
    EXPECT_EQ(s.GetValue(), "World");
    auto& r = *m.node<IString>("R");
    r.SetValue("cam");
    EXPECT_EQ(m.port.get(0xe8, 8), (Bytes{'c', 'a', 'm', 0, 0, 0, 0, 0}));
    EXPECT_EQ(m.node<IString>("P")->GetValue(), "cam");
    r.SetValue("12345678");  // exactly the register: no terminator needed
    EXPECT_EQ(r.GetValue(), "12345678");
    EXPECT_THROW(r.SetValue("123456789"), GenICam::OutOfRangeException);
    EXPECT_EQ(r.GetMaxLength(), 8);
    auto& reg = *m.node<IRegister>("R");
    // Set writes only the first two bytes, so the rest of the earlier '12345678' stays.
    uint8_t raw[8] = {'a', 'b'};
    reg.Set(raw, 2);
    EXPECT_EQ(r.GetValue(), "ab345678");
}

// Address parts are summed: constant Address elements, pAddress values, an embedded formula, and
// each pIndex times its Offset, its pOffset, or the register's length when it has neither.
TEST(GenApiRegister, AddressesFromConstantsReferencesIndicesAndFormulas)
{
    TestMap m(R"(<Integer Name="Base"><Value>0x50</Value></Integer>
<Integer Name="I1"><Value>5</Value></Integer><Integer Name="I2"><Value>3</Value></Integer>
<Integer Name="I3"><Value>2</Value></Integer><Integer Name="Step"><Value>16</Value></Integer>
<IntReg Name="A"><Address>0x1000</Address><pAddress>Base</pAddress><Length>4</Length><pPort>Device</pPort></IntReg>
<IntReg Name="B"><Address>0x2000</Address><IntSwissKnife Name="BOffset"><Formula>0xff</Formula></IntSwissKnife>
<Length>4</Length><pPort>Device</pPort></IntReg>
<Register Name="C"><Address>100</Address><Address>20</Address><pIndex Offset="1000">I1</pIndex>
<pIndex Offset="10000">I2</pIndex><pIndex>I3</pIndex><Length>4</Length><pPort>Device</pPort></Register>
<Register Name="D"><Address>0</Address><pIndex pOffset="Step">I3</pIndex><Length>2</Length><pPort>Device</pPort></Register>)");
    struct Case {
        const char* node;
        int64_t address;
    } cases[] = {{"A", 0x1050}, {"B", 0x20ff}, {"C", 100 + 20 + 5 * 1000 + 3 * 10000 + 2 * 4}, {"D", 32}};
    // C is 100 + 20 + 5 * 1000 + 3 * 10000 + 2 * 4 = 35128, the last index scaled by the four-byte
    // length. D is 2 * Step = 32, and A is 0x1000 + 0x50.
    for (const auto& c : cases)
        EXPECT_EQ(m.node<IRegister>(c.node)->GetAddress(), c.address) << c.node;
    // The address follows its references.
    m.i("I1").SetValue(6);
    // Raising I1 from 5 to 6 adds 1000: 35128 + 1000 = 36128.
    EXPECT_EQ(m.node<IRegister>("C")->GetAddress(), 36128);
    m.port.put(36128, {1, 2, 3, 4});
    uint8_t buf[4];
    m.node<IRegister>("C")->Get(buf, 4);
    EXPECT_EQ(Bytes(buf, buf + 4), (Bytes{1, 2, 3, 4}));
    // ToString shows the four bytes as one hex number, in the order they sit at the address.
    EXPECT_EQ(m.node<IValue>("C")->ToString(), "0x01020304");
}

// An imposed mode can only narrow: RW under RO is RO, and WO under RO is NA. Not implemented gives
// NI ahead of everything else, unavailable gives NA, and a lock turns RW into RO and WO into NA.
TEST(GenApiAccessMode, CombinesOwnModeImposedModeAndConditions)
{
    struct Case {
        const char* own;
        const char* imposed;
        int implemented, available, locked;  // -1: element absent
        EAccessMode expected;
    } cases[] = {
        {"RW", nullptr, -1, -1, -1, RW}, {"RO", nullptr, -1, -1, -1, RO}, {"WO", nullptr, -1, -1, -1, WO},
        {"RW", "RO", -1, -1, -1, RO},    {"RO", "RW", -1, -1, -1, RO},    {"WO", "RO", -1, -1, -1, NA},
        {"RW", nullptr, 0, -1, -1, NI},  {"RW", nullptr, 1, 0, -1, NA},   {"RW", nullptr, 0, 0, -1, NI},
        {"RW", nullptr, 1, 1, 1, RO},    {"RW", nullptr, 1, 1, 0, RW},    {"WO", nullptr, -1, -1, 1, NA},
        {"RO", nullptr, -1, 1, 1, RO},
    };
    for (const auto& c : cases) {
        std::string x = "<IntReg Name=\"R\"><Address>0</Address><Length>4</Length><pPort>Device</pPort><AccessMode>";
        x += c.own;
        x += "</AccessMode>";
        if (c.imposed)
            x += std::string("<ImposedAccessMode>") + c.imposed + "</ImposedAccessMode>";
        if (c.implemented >= 0)
            x += "<pIsImplemented>Impl</pIsImplemented>";
        if (c.available >= 0)
            x += "<pIsAvailable>Avail</pIsAvailable>";
        if (c.locked >= 0)
            x += "<pIsLocked>Lock</pIsLocked>";
        x += "</IntReg>";
        // The helper nodes are always defined, and only the p-elements added above decide whether
        // R uses them. Lock falls back to 0 when absent.
        x += "<Integer Name=\"Impl\"><Value>" + std::to_string(c.implemented) + "</Value></Integer>";
        x += "<Integer Name=\"Avail\"><Value>" + std::to_string(c.available) + "</Value></Integer>";
        x += "<Boolean Name=\"Lock\"><Value>" + std::to_string(c.locked < 0 ? 0 : c.locked) + "</Value></Boolean>";
        TestMap m(x);
        EXPECT_EQ(m.node<INode>("R")->GetAccessMode(), c.expected) << x;
        // A mode that forbids reading or writing must also make that access throw AccessException,
        // not just report the mode.
        if (!IsReadable(c.expected)) {
            EXPECT_THROW(m.i("R").GetValue(), GenICam::AccessException) << x;
        }
        if (!IsWritable(c.expected)) {
            EXPECT_THROW(m.i("R").SetValue(0), GenICam::AccessException) << x;
        }
    }
}

// W's mode follows Locked each time it is asked. A reference that is loaded but never connected
// reports NA for a port register, and connecting to a port name not in the description fails.
TEST(GenApiAccessMode, FollowsLockChangesAndPortConnection)
{
    TestMap m(R"(<Integer Name="Locked"><Value>0</Value></Integer>
<Integer Name="W"><pValue>WReg</pValue><pIsLocked>Locked</pIsLocked></Integer>
<IntReg Name="WReg"><Address>0x10</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>)");
    EXPECT_EQ(m.node<INode>("W")->GetAccessMode(), RW);
    m.i("Locked").SetValue(1);
    EXPECT_EQ(m.node<INode>("W")->GetAccessMode(), RO);
    EXPECT_THROW(m.i("W").SetValue(3), GenICam::AccessException);
    m.i("Locked").SetValue(0);
    m.i("W").SetValue(3);

    CNodeMapRef unconnected;
    unconnected._LoadXMLFromString(wrapDescription("<IntReg Name=\"R\"><Address>0</Address><Length>4</Length>"
                                                   "<AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>").c_str());
    EXPECT_EQ(dynamic_cast<INode*>(unconnected._GetNode("R"))->GetAccessMode(), NA);
    EXPECT_FALSE(unconnected._Connect(nullptr, "NoSuchPort"));
}

// Covers default caching, NoCache, WriteAround, invalidation through pInvalidator, refresh across
// registers sharing bytes, and dropping all caches.
TEST(GenApiCache, ReadsWritesAndInvalidation)
{
    TestMap m(R"(<IntReg Name="Cached"><Address>0x0</Address><Length>4</Length><AccessMode>RW</AccessMode>
<pPort>Device</pPort></IntReg>
<IntReg Name="Uncached"><Address>0x4</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Cachable>NoCache</Cachable></IntReg>
<IntReg Name="Around"><Address>0x8</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Cachable>WriteAround</Cachable></IntReg>
<IntReg Name="Payload"><Address>0x20</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
<pInvalidator>Cached</pInvalidator></IntReg>
<Integer Name="Width"><pValue>Cached</pValue></Integer>
<IntSwissKnife Name="Double"><pVariable Name="W">Width</pVariable><Formula>W * 2</Formula></IntSwissKnife>
<MaskedIntReg Name="Bit0"><Address>0x0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Bit>0</Bit></MaskedIntReg>)");
    m.port.put(0, {5, 0, 0, 0});
    EXPECT_EQ(m.i("Cached").GetValue(), 5);
    int reads = m.port.reads;
    EXPECT_EQ(m.i("Cached").GetValue(), 5);
    EXPECT_EQ(m.i("Width").GetValue(), 5);
    EXPECT_EQ(m.port.reads, reads);  // served from the cache
    EXPECT_EQ(m.i("Cached").GetValue(false, true), 5);
    EXPECT_EQ(m.port.reads, reads + 1);  // ignoreCache goes to the device

    m.i("Uncached").GetValue();
    m.i("Uncached").GetValue();
    // Each uncached read goes to the port: one from the ignoreCache read above, plus two here.
    EXPECT_EQ(m.port.reads, reads + 3);

    m.i("Around").SetValue(9);
    reads = m.port.reads;
    EXPECT_EQ(m.i("Around").GetValue(), 9);
    EXPECT_EQ(m.port.reads, reads + 1);  // write-around reads the written value back

    m.port.put(0x20, {1, 0, 0, 0});
    EXPECT_EQ(m.i("Payload").GetValue(), 1);
    m.port.put(0x20, {2, 0, 0, 0});
    EXPECT_EQ(m.i("Payload").GetValue(), 1);  // cached
    EXPECT_EQ(m.i("Double").GetValue(), 10);
    m.i("Width").SetValue(6);                 // writes Cached, which invalidates Payload
    EXPECT_EQ(m.i("Payload").GetValue(), 2);
    EXPECT_EQ(m.i("Double").GetValue(), 12);
    // A write to one register refreshes another register over the same bytes.
    m.i("Bit0").SetValue(1);
    // Bit0 is bit 0 of the same little-endian register at 0, so setting it turns 6 into 7, and
    // both Cached and Width must see that.
    EXPECT_EQ(m.i("Cached").GetValue(), 7);
    EXPECT_EQ(m.i("Width").GetValue(), 7);
    m.i("Cached").SetValue(0x100);
    // 0x100 has bit 0 clear, so Bit0 reads 0 after the write through Cached.
    EXPECT_EQ(m.i("Bit0").GetValue(), 0);
    // InvalidateNodes drops everything.
    m.port.put(0, {0x44, 0, 0, 0});
    m.ref._InvalidateNodes();
    EXPECT_EQ(m.i("Width").GetValue(), 0x44);
}

// GetValue(Verify, IgnoreCache = true) goes to the device for every register a formula or a
// converter reads, its variables included.
TEST(GenApiCache, IgnoreCacheReachesFormulaVariables)
{
    TestMap m(R"(<IntReg Name="R"><Address>0x0</Address><Length>4</Length><AccessMode>RW</AccessMode>
<pPort>Device</pPort></IntReg>
<IntReg Name="Q"><Address>0x4</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
<Integer Name="Width"><pValue>R</pValue></Integer>
<IntSwissKnife Name="IntKnife"><pVariable Name="W">Width</pVariable><Formula>W * 2</Formula></IntSwissKnife>
<SwissKnife Name="Knife"><pVariable Name="W">R</pVariable><Formula>W / 2</Formula></SwissKnife>
<IntSwissKnife Name="Nested"><pVariable Name="K">IntKnife</pVariable><Expression Name="E">K + 1</Expression>
<Formula>E</Formula></IntSwissKnife>
<Converter Name="Conv"><pVariable Name="W">R</pVariable><FormulaTo>FROM</FormulaTo><FormulaFrom>TO + W</FormulaFrom>
<pValue>Q</pValue></Converter>
<IntConverter Name="IntConv"><pVariable Name="W">R</pVariable><FormulaTo>FROM</FormulaTo><FormulaFrom>TO * W</FormulaFrom>
<pValue>Q</pValue></IntConverter>)");
    struct Case {
        const char* node;
        double before, after;  // with R = 4 and Q = 1, then R = 10 behind the map's back
    };
    // Worked values with R = 4 and Q = 1: IntKnife 4 * 2 = 8, Knife 4 / 2 = 2, Nested 8 + 1 = 9,
    // Conv Q + R = 5, IntConv Q * R = 4. With R = 10 they become 20, 5, 21, 11 and 10.
    for (const Case& c : {Case{"IntKnife", 8, 20}, Case{"Knife", 2, 5}, Case{"Nested", 9, 21}, Case{"Conv", 5, 11},
                          Case{"IntConv", 4, 10}}) {
        SCOPED_TRACE(c.node);
        m.port.put(0, {4, 0, 0, 0});
        m.port.put(4, {1, 0, 0, 0});
        // Dropping all caches for each case keeps the R = 10 cached by the previous case out of
        // this one.
        m.ref._InvalidateNodes();
        // Reads the node as a float where it is one and as an integer otherwise, so one lambda
        // serves every case.
        auto value = [&](bool ignoreCache) {
            INode* n = m.ref._GetNode(c.node);
            if (auto f = dynamic_cast<IFloat*>(n))
                return f->GetValue(false, ignoreCache);
            return static_cast<double>(dynamic_cast<IInteger*>(n)->GetValue(false, ignoreCache));
        };
        EXPECT_EQ(value(false), c.before);
        m.port.put(0, {10, 0, 0, 0});
        EXPECT_EQ(value(false), c.before) << "served from the cache";
        EXPECT_EQ(value(true), c.after);
        EXPECT_EQ(value(false), c.after) << "the cache holds what the device said";
    }
}

// Twelve levels, each reading the level below by two paths, over a register that is never cached:
// one read of the top reads the device once (evaluated once per path, it would be 4096 times), and
// the next read sees what the device holds then.
TEST(GenApiCache, SharedNodesAreEvaluatedOncePerRead)
{
    // level builds the description of one level, named self, that reads the level named below by
    // two paths.
    struct Case {
        const char* shape;
        std::string (*level)(const std::string& self, const std::string& below);
    };
    // The lambdas capture nothing, so they convert to the function-pointer field.
    const Case cases[] = {
        {"IntSwissKnife naming one node twice",
         [](const std::string& self, const std::string& below) {
             return "<IntSwissKnife Name=\"" + self + "\"><pVariable Name=\"X\">" + below + "</pVariable><pVariable Name=\"Y\">" +
                    below + "</pVariable><Formula>X + Y</Formula></IntSwissKnife>";
         }},
        {"SwissKnife naming one node twice",
         [](const std::string& self, const std::string& below) {
             return "<SwissKnife Name=\"" + self + "\"><pVariable Name=\"X\">" + below + "</pVariable><pVariable Name=\"Y\">" +
                    below + "</pVariable><Formula>X + Y</Formula></SwissKnife>";
         }},
        {"two Integers over one node",
         [](const std::string& self, const std::string& below) {
             return "<IntSwissKnife Name=\"" + self + "\"><pVariable Name=\"X\">" + self + "A</pVariable><pVariable Name=\"Y\">" +
                    self + "B</pVariable><Formula>X + Y</Formula></IntSwissKnife><Integer Name=\"" + self +
                    "A\"><pValue>" + below + "</pValue></Integer><Integer Name=\"" + self + "B\"><pValue>" + below +
                    "</pValue></Integer>";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        std::string body = R"(<IntReg Name="L0"><Address>0x0</Address><Length>4</Length><AccessMode>RW</AccessMode>
<pPort>Device</pPort><Cachable>NoCache</Cachable></IntReg>)";
        for (int i = 1; i <= 12; ++i)
            body += c.level("L" + std::to_string(i), "L" + std::to_string(i - 1));
        TestMap m(body);
        auto top = [&] {
            INode* n = m.ref._GetNode("L12");
            if (auto f = dynamic_cast<IFloat*>(n))
                return static_cast<int64_t>(f->GetValue());
            return dynamic_cast<IInteger*>(n)->GetValue();
        };
        m.port.put(0, {1, 0, 0, 0});
        int reads = m.port.reads;
        // Each level doubles the one below, so twelve levels over L0 = 1 give 2^12 = 4096. A
        // single port read shows that L0 was read only once.
        EXPECT_EQ(top(), 4096);
        EXPECT_EQ(m.port.reads - reads, 1);
        m.port.put(0, {3, 0, 0, 0});
        reads = m.port.reads;
        EXPECT_EQ(top(), 3 * 4096);
        EXPECT_EQ(m.port.reads - reads, 1);
        // A write through the map must be seen too: 2 * 4096.
        m.i("L0").SetValue(2);
        EXPECT_EQ(top(), 2 * 4096);
    }

    // A value worked out before a write is not used after it, within one call: the index is read
    // as 0 to pick the register, which the write makes 1, and that makes the copy available.
    TestMap m(R"(<Integer Name="W"><pIndex>I</pIndex><pValueIndexed Index="0">A</pValueIndexed>
<pValueIndexed Index="1">A</pValueIndexed><pValueCopy>B</pValueCopy></Integer>
<Integer Name="I"><pValue>A</pValue></Integer>
<IntReg Name="A"><Address>0x0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
<IntReg Name="B"><pIsAvailable>I</pIsAvailable><Address>0x4</Address><Length>4</Length><AccessMode>RW</AccessMode>
<pPort>Device</pPort></IntReg>)");
    EXPECT_NO_THROW(m.i("W").SetValue(1));
    EXPECT_EQ(m.port.get(4, 4), (Bytes{1, 0, 0, 0}));
}

TEST(GenApiMetadata, InterfaceTypesVisibilityPropertiesAndTree)
{
    TestMap m(R"(<Category Name="Root"><pFeature>Sub</pFeature><pFeature>I</pFeature></Category>
<Category Name="Sub"><pFeature>F</pFeature><pFeature>E</pFeature></Category>
<Integer Name="I"><Visibility>Expert</Visibility><ToolTip>tip</ToolTip><DisplayName>Eye</DisplayName>
<pValue>R</pValue></Integer>
<IntReg Name="R"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<pInvalidator>F</pInvalidator><pInvalidator>B</pInvalidator></IntReg>
<Float Name="F"><Value>1</Value><Visibility>Guru</Visibility></Float>
<Boolean Name="B"><Value>1</Value><Visibility>Invisible</Visibility></Boolean>
<Command Name="C"><pValue>R</pValue><CommandValue>1</CommandValue></Command>
<String Name="S"><Value>x</Value></String>
<Register Name="G"><Address>0</Address><Length>4</Length><pPort>Device</pPort></Register>
<Enumeration Name="E"><EnumEntry Name="One"><Value>1</Value></EnumEntry><Value>1</Value></Enumeration>)");
    struct Case {
        const char* name;
        EInterfaceType type;
    } cases[] = {{"I", intfIInteger},       {"B", intfIBoolean},    {"C", intfICommand},
                 {"F", intfIFloat},         {"S", intfIString},     {"G", intfIRegister},
                 {"Root", intfICategory},   {"E", intfIEnumeration}, {"EnumEntry_E_One", intfIEnumEntry},
                 {"Device", intfIPort},     {"R", intfIInteger}};
    // R is an IntReg yet reports the integer interface, and Device is the port node.
    for (const auto& c : cases)
        EXPECT_EQ(m.node<INode>(c.name)->GetPrincipalInterfaceType(), c.type) << c.name;

    INode* i = m.node<INode>("I");
    EXPECT_EQ(i->GetVisibility(), Expert);
    EXPECT_EQ(m.node<INode>("F")->GetVisibility(), Guru);
    EXPECT_EQ(m.node<INode>("B")->GetVisibility(), Invisible);
    // Without a Visibility element a node is Beginner, and without DisplayName it shows its own
    // name.
    EXPECT_EQ(m.node<INode>("S")->GetVisibility(), Beginner);
    EXPECT_EQ(i->GetToolTip(), "tip");
    EXPECT_EQ(i->GetDisplayName(), "Eye");
    EXPECT_EQ(m.node<INode>("F")->GetDisplayName(), "F");

    NodeList_t children;
    m.node<INode>("Root")->GetChildren(children);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->GetName(), "Sub");
    EXPECT_EQ(children[1]->GetName(), "I");
    // F, listed under Sub, is a feature; R, listed under no category, is not.
    EXPECT_TRUE(m.node<INode>("F")->IsFeature());
    EXPECT_FALSE(m.node<INode>("R")->IsFeature());

    gcstring value, attribute;
    EXPECT_TRUE(m.node<INode>("R")->GetProperty("pInvalidator", value, attribute));
    // Several values of one property come back joined by a tab.
    EXPECT_EQ(value, "F\tB");
    EXPECT_TRUE(i->GetProperty("pInvalidator", value, attribute));
    EXPECT_EQ(value, "");
    EXPECT_TRUE(i->GetProperty("pValue", value, attribute));
    EXPECT_EQ(value, "R");
    EXPECT_FALSE(i->GetProperty("NoSuchProperty", value, attribute));

    FeatureList_t features;
    m.node<ICategory>("Sub")->GetFeatures(features);
    ASSERT_EQ(features.size(), 2u);
    EXPECT_EQ(features[1]->GetNode()->GetName(), "E");
}

// One thread writes 0 to 1999 into W while three others check Twice = 2 * W under the map's lock.
// The final value must be the last write.
TEST(GenApiThreads, ConcurrentReadersAndWritersSeeConsistentValues)
{
    TestMap m(R"(<Integer Name="W"><pValue>WReg</pValue></Integer>
<IntReg Name="WReg"><Address>0x10</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
<IntSwissKnife Name="Twice"><pVariable Name="X">W</pVariable><Formula>X * 2</Formula></IntSwissKnife>)");
    std::vector<std::thread> threads;
    std::atomic<bool> bad{false};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 2000; ++k) {
                if (t == 0) {
                    m.i("W").SetValue(k);
                } else {
                    // Holding the map's lock across both reads is what the equality needs: the two
                    // reads must see the same value of W.
                    CLock& lock = m.ref._Ptr->GetLock();
                    AutoLock hold(lock);
                    if (m.i("Twice").GetValue() != 2 * m.i("W").GetValue())
                        bad = true;
                }
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(bad);
    EXPECT_EQ(m.i("W").GetValue(), 1999);
}

} // namespace
