/*
 * Supplies the simulated camera's GenICam register description as XML text, and packs a byte
 * buffer into a minimal zip archive holding one deflated file. The camera offers this XML as its
 * device file, plain or zipped, and the register addresses in it are the ones the camera's memory
 * map serves. ZipOneFile compresses once with Deflate and then writes, in order, the local header,
 * the compressed bytes, one central directory header and the end-of-central-directory record.
 * Every field goes through Put16 and Put32, which write it low byte first.
 */
#include "SimDescription.h"

#include <zlib.h>

#include <stdexcept>

namespace u3vsim {

// Every feature resolves to a register on the Device port. The four StringReg addresses (0x4,
// 0x44, 0x144, 0x184) are the ABRM text slots that the camera fills with vendor, model, serial and
// user name, and the IntRegs sit in the block from 0x400000. Width, Height and PixelFormat name
// TLParamsLocked as their lock. PayloadSize is NoCache because the camera recomputes it whenever
// one of those three is written. The camera reads bits per pixel from the third byte of a
// PixelFormat value: Mono16's 0x01100007 gives 0x10, so 16 bits.
std::string DefaultDescription() {
    // Registers are little-endian, as on every USB3 Vision device.
    return R"XML(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="U3VSim" VendorName="LumoSimulation" ToolTip="Simulated USB3 Vision camera"
    StandardNameSpace="None" SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0"
    MajorVersion="1" MinorVersion="0" SubMinorVersion="0" ProductGuid="7C0E3F34-1B38-4D55-9E1C-5A3D0C2B6E01"
    VersionGuid="1F6B2A1E-7C34-4E0B-A2F8-3D0E6C9B4A11"
    xmlns="http://www.genicam.org/GenApi/Version_1_1"
    xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
    xsi:schemaLocation="http://www.genicam.org/GenApi/Version_1_1 http://www.genicam.org/GenApi/GenApiSchema_Version_1_1.xsd">
  <Category Name="Root" NameSpace="Standard">
    <pFeature>DeviceControl</pFeature>
    <pFeature>ImageFormatControl</pFeature>
    <pFeature>AcquisitionControl</pFeature>
    <pFeature>AnalogControl</pFeature>
    <pFeature>TransportLayerControl</pFeature>
  </Category>
  <Category Name="DeviceControl" NameSpace="Standard">
    <pFeature>DeviceVendorName</pFeature>
    <pFeature>DeviceModelName</pFeature>
    <pFeature>DeviceSerialNumber</pFeature>
    <pFeature>DeviceUserID</pFeature>
  </Category>
  <Category Name="ImageFormatControl" NameSpace="Standard">
    <pFeature>Width</pFeature>
    <pFeature>Height</pFeature>
    <pFeature>OffsetX</pFeature>
    <pFeature>OffsetY</pFeature>
    <pFeature>PixelFormat</pFeature>
  </Category>
  <Category Name="AcquisitionControl" NameSpace="Standard">
    <pFeature>AcquisitionMode</pFeature>
    <pFeature>AcquisitionStart</pFeature>
    <pFeature>AcquisitionStop</pFeature>
    <pFeature>ExposureTime</pFeature>
  </Category>
  <Category Name="AnalogControl" NameSpace="Standard">
    <pFeature>Gain</pFeature>
  </Category>
  <Category Name="TransportLayerControl" NameSpace="Standard">
    <pFeature>PayloadSize</pFeature>
    <pFeature>TLParamsLocked</pFeature>
  </Category>
  <StringReg Name="DeviceVendorName" NameSpace="Standard">
    <Address>0x4</Address><Length>64</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  </StringReg>
  <StringReg Name="DeviceModelName" NameSpace="Standard">
    <Address>0x44</Address><Length>64</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  </StringReg>
  <StringReg Name="DeviceSerialNumber" NameSpace="Standard">
    <Address>0x144</Address><Length>64</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  </StringReg>
  <StringReg Name="DeviceUserID" NameSpace="Standard">
    <Address>0x184</Address><Length>64</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  </StringReg>
  <Integer Name="Width" NameSpace="Standard">
    <pIsLocked>TLParamsLocked</pIsLocked>
    <pValue>WidthReg</pValue><Min>8</Min><Max>4096</Max><Inc>8</Inc>
  </Integer>
  <IntReg Name="WidthReg">
    <Address>0x400000</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>
  </IntReg>
  <Integer Name="Height" NameSpace="Standard">
    <pIsLocked>TLParamsLocked</pIsLocked>
    <pValue>HeightReg</pValue><Min>1</Min><Max>4096</Max><Inc>1</Inc>
  </Integer>
  <IntReg Name="HeightReg">
    <Address>0x400004</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>
  </IntReg>
  <IntReg Name="OffsetX" NameSpace="Standard">
    <Address>0x400024</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>
  </IntReg>
  <IntReg Name="OffsetY" NameSpace="Standard">
    <Address>0x400028</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>
  </IntReg>
  <Enumeration Name="PixelFormat" NameSpace="Standard">
    <EnumEntry Name="Mono8" NameSpace="Standard"><Value>0x01080001</Value></EnumEntry>
    <EnumEntry Name="Mono16" NameSpace="Standard"><Value>0x01100007</Value></EnumEntry>
    <EnumEntry Name="BayerRG8" NameSpace="Standard"><Value>0x01080009</Value></EnumEntry>
    <EnumEntry Name="RGB8" NameSpace="Standard"><Value>0x02180014</Value></EnumEntry>
    <pIsLocked>TLParamsLocked</pIsLocked>
    <pValue>PixelFormatReg</pValue>
  </Enumeration>
  <IntReg Name="PixelFormatReg">
    <Address>0x400008</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>
  </IntReg>
  <IntReg Name="PayloadSize" NameSpace="Standard">
    <Address>0x40000C</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
    <Cachable>NoCache</Cachable>
    <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>
  </IntReg>
  <Enumeration Name="AcquisitionMode" NameSpace="Standard">
    <EnumEntry Name="Continuous" NameSpace="Standard"><Value>0</Value></EnumEntry>
    <EnumEntry Name="SingleFrame" NameSpace="Standard"><Value>1</Value></EnumEntry>
    <pValue>AcquisitionModeReg</pValue>
  </Enumeration>
  <IntReg Name="AcquisitionModeReg">
    <Address>0x40001C</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>
  </IntReg>
  <Command Name="AcquisitionStart" NameSpace="Standard">
    <pValue>AcquisitionStartReg</pValue><CommandValue>1</CommandValue>
  </Command>
  <IntReg Name="AcquisitionStartReg">
    <Address>0x400010</Address><Length>4</Length><AccessMode>WO</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>
  </IntReg>
  <Command Name="AcquisitionStop" NameSpace="Standard">
    <pValue>AcquisitionStopReg</pValue><CommandValue>1</CommandValue>
  </Command>
  <IntReg Name="AcquisitionStopReg">
    <Address>0x400014</Address><Length>4</Length><AccessMode>WO</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>
  </IntReg>
  <Integer Name="ExposureTime" NameSpace="Standard">
    <pValue>ExposureTimeReg</pValue><Min>10</Min><Max>1000000</Max><Inc>1</Inc>
  </Integer>
  <IntReg Name="ExposureTimeReg">
    <Address>0x400020</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>
  </IntReg>
  <Integer Name="Gain" NameSpace="Standard">
    <pValue>GainReg</pValue><Min>0</Min><Max>480</Max><Inc>1</Inc>
  </Integer>
  <IntReg Name="GainReg">
    <Address>0x40002C</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>
  </IntReg>
  <Integer Name="TLParamsLocked" NameSpace="Standard">
    <pValue>TLParamsLockedReg</pValue><Min>0</Min><Max>1</Max><Inc>1</Inc>
  </Integer>
  <IntReg Name="TLParamsLockedReg">
    <Address>0x400018</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>
  </IntReg>
  <Port Name="Device" NameSpace="Standard"/>
</RegisterDescription>
)XML";
}

namespace {

// Appends the low 16 bits of v, low byte first, and drops any higher bits: 0x1234 appends 0x34 and
// then 0x12.
void Put16(std::vector<uint8_t>* b, uint32_t v) {
    b->push_back(static_cast<uint8_t>(v));
    b->push_back(static_cast<uint8_t>(v >> 8));
}
// Two Put16 calls, low half first, give four little-endian bytes, so 0x04034b50 appends 50 4b 03
// 04.
void Put32(std::vector<uint8_t>* b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A windowBits of -15 asks zlib for a raw deflate stream with no zlib header or checksum, which is
// the form a zip entry stores. The checksum the archive needs is computed separately with crc32.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound sizes the output for the worst case, so one deflate call with Z_FINISH can
    // finish the stream. That makes Z_STREAM_END the only success result; anything else throws.
    std::vector<uint8_t> out(deflateBound(&z, data.size()));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    // deflateEnd runs before the result is checked, so the stream's memory is released on the
    // failing path as well.
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate");
    // total_out is the compressed length, and the buffer shrinks from the worst-case bound to it.
    out.resize(z.total_out);
    return out;
}

}  // namespace

// The archive has one entry and no data descriptor, so the CRC and both sizes go straight into
// both headers. The local header sits at offset 0, followed by the compressed data, the central
// header and the end record, with no alignment or padding.
std::vector<uint8_t> ZipOneFile(const std::string& name, const std::vector<uint8_t>& data) {
    const std::vector<uint8_t> packed = Deflate(data);
    // The CRC covers the uncompressed bytes, as the zip headers require, not the deflated ones.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
    std::vector<uint8_t> z;
    // The local and central headers share most fields in the same order. The central one adds
    // version-made-by before them, and comment length, disk, attributes and offset after them.
    // Both end with the file name and carry no extra field.
    auto header = [&](bool central) {
        Put32(&z, central ? 0x02014b50 : 0x04034b50);
        if (central)
            Put16(&z, 20);  // made by
        Put16(&z, 20);      // needed to extract
        Put16(&z, 0);       // flags
        Put16(&z, 8);       // deflate
        Put16(&z, 0);       // time
        Put16(&z, 0x21);    // date: 1980-01-01
        Put32(&z, crc);
        Put32(&z, static_cast<uint32_t>(packed.size()));
        Put32(&z, static_cast<uint32_t>(data.size()));
        Put16(&z, static_cast<uint32_t>(name.size()));
        Put16(&z, 0);  // extra
        if (central) {
            Put16(&z, 0);  // comment
            Put16(&z, 0);  // disk
            Put16(&z, 0);  // internal attributes
            Put32(&z, 0);  // external attributes
            // The local header is the archive's first record, so its offset is always 0.
            Put32(&z, 0);  // local header offset
        }
        z.insert(z.end(), name.begin(), name.end());
    };
    header(false);
    z.insert(z.end(), packed.begin(), packed.end());
    // This is the offset where the central directory starts. The fixed part of the local header is
    // 30 bytes, so a 5-byte name and 100 compressed bytes put it at 30 + 5 + 100 = 135.
    const uint32_t central = static_cast<uint32_t>(z.size());
    header(true);
    // The central header is 46 fixed bytes plus the name, so 51 for a 5-byte name.
    const uint32_t centralSize = static_cast<uint32_t>(z.size()) - central;
    // In the end-of-central-directory record, this disk and the directory's disk are both 0, with
    // one entry on this disk and one in total. The directory's size and offset follow, then an
    // empty comment. The example above totals 135 + 51 + 22 = 208 bytes.
    Put32(&z, 0x06054b50);
    Put16(&z, 0);
    Put16(&z, 0);
    Put16(&z, 1);
    Put16(&z, 1);
    Put32(&z, centralSize);
    Put32(&z, central);
    Put16(&z, 0);
    return z;
}

}  // namespace u3vsim
