// Register-backed nodes: the shared register core, IntReg/MaskedIntReg/StructEntry, FloatReg,
// StringReg, Register and the Port they all read through.
#include "Nodes.h"

#include <cstring>

namespace lmgenapi {

namespace {
// Registers longer than this are refused: no device register is, and a hostile description must
// not make us allocate gigabytes.
constexpr int64_t kMaxRegisterLength = 64 * 1024 * 1024;

uint64_t decodeUnsigned(const uint8_t* b, size_t len, EEndianess e)
{
    if (len > 8)
        GENICAM_THROW(LogicalErrorException, "Register value wider than 64 bits");
    uint64_t v = 0;
    for (size_t i = 0; i < len; ++i)
        v |= static_cast<uint64_t>(b[e == BigEndian ? len - 1 - i : i]) << (8 * i);
    return v;
}

void encodeUnsigned(uint64_t v, uint8_t* b, size_t len, EEndianess e)
{
    for (size_t i = 0; i < len; ++i)
        b[e == BigEndian ? len - 1 - i : i] = static_cast<uint8_t>(v >> (8 * i));
}

[[noreturn]] void throwOutOfRange(const NodeBase& n, const std::string& what)
{
    std::string text = std::string("Node '") + n.name() + "': " + what;
    GENICAM_THROW(OutOfRangeException, text.c_str());
}

} // namespace

bool RegisterCore::configureElement(const char* tag, pugi::xml_node el, NodeBase*)
{
    auto is = [tag](const char* name) { return std::strcmp(tag, name) == 0; };
    const char* text = el.text().get();
    switch (tag[0]) {  // every element of every register passes here
    case 'A':
        if (is("Address")) {
            Term t;
            t.constant = parseInt(text);
            m_terms.push_back(t);
            return true;
        }
        if (is("AccessMode")) {
            m_mode = parseAccessMode(text);
            return true;
        }
        return false;
    case 'L':
        if (is("Length")) {
            m_length = parseInt(text);
            return true;
        }
        return false;
    case 'E':
        if (is("Endianess")) {
            m_endian = !std::strcmp(text, "BigEndian") ? BigEndian : LittleEndian;
            return true;
        }
        return false;
    case 'I':
    case 'S':
        if (is("IntSwissKnife") || is("SwissKnife") || is("Integer") || is("IntReg") || is("IntConverter")) {
            // An address formula written inline.
            Term t;
            t.node = m_owner.map().findRequired(el.attribute("Name").value(), m_owner);
            m_owner.addReference(t.node);
            m_terms.push_back(t);
            return true;
        }
        return false;
    case 'p':
        if (is("pAddress")) {
            Term t;
            t.node = m_owner.ref(el);
            m_terms.push_back(t);
        } else if (is("pIndex")) {
            Term t;
            t.index = m_owner.ref(el);
            if (pugi::xml_attribute off = el.attribute("Offset"))
                t.offset = parseInt(off.value());
            else if (pugi::xml_attribute poff = el.attribute("pOffset")) {
                t.offsetNode = m_owner.map().findRequired(poff.value(), m_owner);
                m_owner.addReference(t.offsetNode);
            }
            m_terms.push_back(t);
        } else if (is("pLength")) {
            m_lengthNode = m_owner.ref(el);
        } else if (is("pPort")) {
            NodeBase* n = m_owner.map().find(text);
            m_port = n ? dynamic_cast<PortNode*>(n) : m_owner.map().implicitPort(text);
            if (!m_port)
                m_owner.throwBad("pPort does not name a Port node");
        } else {
            return false;
        }
        return true;
    default:
        return false;
    }
}

void RegisterCore::finish()
{
    if (!m_port)
        m_port = dynamic_cast<PortNode*>(m_owner.map().find("Device"));
    if (!m_lengthNode && (m_length <= 0 || m_length > kMaxRegisterLength))
        m_owner.throwBad("register length out of range");
    m_owner.map().registerRegister(this);
}

int64_t RegisterCore::length()
{
    int64_t len = m_lengthNode ? m_lengthNode->readInt() : m_length;
    if (len <= 0 || len > kMaxRegisterLength)
        m_owner.throwBad("register length out of range");
    return len;
}

int64_t RegisterCore::address()
{
    uint64_t a = 0;  // unsigned: a hostile description may overflow, which must not be undefined
    for (const Term& t : m_terms) {
        a += static_cast<uint64_t>(t.constant);
        if (t.node)
            a += static_cast<uint64_t>(t.node->readInt());
        if (t.index) {
            int64_t offset = t.offsetNode ? t.offsetNode->readInt() : t.offset >= 0 ? t.offset : length();
            a += static_cast<uint64_t>(t.index->readInt()) * static_cast<uint64_t>(offset);
        }
    }
    return static_cast<int64_t>(a);
}

const std::vector<uint8_t>& RegisterCore::bytes(bool ignoreCache)
{
    int64_t addr = address();
    int64_t len = length();
    bool caching = m_owner.GetCachingMode() != NoCache;
    if (!ignoreCache && caching && m_valid && m_cacheAddress == addr && m_cache.size() == static_cast<size_t>(len))
        return m_cache;
    if (!m_port)
        m_owner.throwBad("register has no port");
    m_valid = false;
    m_cache.assign(static_cast<size_t>(len), 0);
    m_port->Read(m_cache.data(), addr, len);
    m_cacheAddress = addr;
    m_valid = caching;
    return m_cache;
}

void RegisterCore::write(const uint8_t* data, size_t len)
{
    int64_t addr = address();
    if (!m_port)
        m_owner.throwBad("register has no port");
    m_valid = false;
    m_owner.map().forgetValues();
    m_port->Write(data, addr, static_cast<int64_t>(len));
    if (m_owner.GetCachingMode() == WriteThrough) {
        m_cache.assign(data, data + len);
        m_cacheAddress = addr;
        m_valid = true;
    }
    m_owner.map().invalidateOverlapping(m_port, addr, static_cast<int64_t>(len), this);
}

EAccessMode RegisterCore::access() const
{
    if (!m_port)
        return NA;
    return combineAccess(m_mode, m_port->GetAccessMode());
}

bool RegisterCore::overlaps(const PortNode* port, int64_t address, int64_t len) const
{
    if (!m_valid || port != m_port)
        return false;
    // Saturating ends: a hostile description may place a register at the top of the address space.
    auto endOf = [](int64_t a, int64_t n) { return a > INT64_MAX - n ? INT64_MAX : a + n; };
    return m_cacheAddress < endOf(address, len) && address < endOf(m_cacheAddress, static_cast<int64_t>(m_cache.size()));
}

bool RegisterCore::volatileValue() const { return m_owner.GetCachingMode() == NoCache; }

void RegisterCore::get(uint8_t* buf, int64_t len, bool ignoreCache)
{
    AutoLock lock(m_owner.map().GetLock());
    m_owner.requireReadable();
    EvalGuard g(m_owner);
    const std::vector<uint8_t>& b = bytes(ignoreCache);
    if (len < 0 || static_cast<size_t>(len) > b.size())
        throwOutOfRange(m_owner, "buffer length does not match the register length");
    std::memcpy(buf, b.data(), static_cast<size_t>(len));
}

void RegisterCore::set(const uint8_t* buf, int64_t len)
{
    AutoLock lock(m_owner.map().GetLock());
    m_owner.requireWritable();
    {
        EvalGuard g(m_owner);
        int64_t full = length();
        if (len < 0 || len > full)
            throwOutOfRange(m_owner, "buffer longer than the register");
        if (len == full) {
            write(buf, static_cast<size_t>(len));
        } else {
            std::vector<uint8_t> b = bytes(false);
            std::memcpy(b.data(), buf, static_cast<size_t>(len));
            write(b.data(), b.size());
        }
    }
    m_owner.changed();
}

int64_t RegisterCore::lockedLength()
{
    AutoLock lock(m_owner.map().GetLock());
    return length();
}

int64_t RegisterCore::lockedAddress()
{
    AutoLock lock(m_owner.map().GetLock());
    return address();
}

void RegisterCore::poll(int64_t elapsed)
{
    int64_t period = m_owner.GetPollingTime();
    if (period <= 0)
        return;
    m_sincePoll += elapsed;
    if (m_sincePoll >= period) {
        m_sincePoll = 0;
        m_owner.map().invalidateFrom(&m_owner, true);
    }
}

// ---- IntReg, MaskedIntReg, StructEntry

bool IntRegNode::configureElement(const char* tag, pugi::xml_node el)
{
    if (m_reg.configureElement(tag, el, this))
        return true;
    const char* text = el.text().get();
    if (!std::strcmp(tag, "Sign"))
        m_sign = !std::strcmp(text, "Signed") ? Signed : Unsigned;
    else if (!std::strcmp(tag, "LSB"))
        m_lsbRaw = static_cast<int>(parseInt(text));
    else if (!std::strcmp(tag, "MSB"))
        m_msbRaw = static_cast<int>(parseInt(text));
    else if (!std::strcmp(tag, "Bit"))
        m_lsbRaw = m_msbRaw = static_cast<int>(parseInt(text));
    else
        return IntegerBase::configureElement(tag, el);
    return true;
}

void IntRegNode::finishConfigure()
{
    RegisterNode::finishConfigure();
    if (m_flavour != IntReg && m_lsbRaw < 0 && m_msbRaw < 0)
        throwBad("bit field without LSB, MSB or Bit");
}

// Bit positions (0 = least significant) of the field within the register value of 'len' bytes.
void IntRegNode::fieldBits()
{
    int64_t len = m_reg.length();
    if (len > 8)
        throwBad("integer register longer than 8 bytes");
    int bits = static_cast<int>(len) * 8;
    if (m_flavour == IntReg) {
        m_lsb = 0;
        m_msb = bits - 1;
        return;
    }
    int lsb = m_lsbRaw >= 0 ? m_lsbRaw : m_msbRaw;
    int msb = m_msbRaw >= 0 ? m_msbRaw : m_lsbRaw;
    if (m_reg.endian() == BigEndian) {  // bit 0 is the most significant bit
        lsb = bits - 1 - lsb;
        msb = bits - 1 - msb;
    }
    if (lsb > msb)
        std::swap(lsb, msb);
    if (lsb < 0 || msb >= bits)
        throwBad("bit field outside the register");
    m_lsb = lsb;
    m_msb = msb;
}

int64_t IntRegNode::getInt(bool, bool ignoreCache)
{
    fieldBits();
    const std::vector<uint8_t>& b = m_reg.bytes(ignoreCache);
    uint64_t raw = decodeUnsigned(b.data(), b.size(), m_reg.endian());
    int w = width();
    uint64_t v = raw >> m_lsb;
    if (w < 64) {
        v &= (uint64_t(1) << w) - 1;
        if (m_sign == Signed && (v >> (w - 1)) & 1)
            v |= ~((uint64_t(1) << w) - 1);
    }
    return static_cast<int64_t>(v);
}

void IntRegNode::setInt(int64_t value, bool)
{
    fieldBits();
    size_t len = static_cast<size_t>(m_reg.length());
    int w = width();
    uint64_t mask = w < 64 ? (uint64_t(1) << w) - 1 : ~uint64_t(0);
    std::vector<uint8_t> b(len, 0);
    bool whole = m_lsb == 0 && w == static_cast<int>(len) * 8;
    if (!whole)
        b = m_reg.bytes(false);  // read-modify-write of the other bits
    uint64_t raw = decodeUnsigned(b.data(), len, m_reg.endian());
    raw = (raw & ~(mask << m_lsb)) | ((static_cast<uint64_t>(value) & mask) << m_lsb);
    encodeUnsigned(raw, b.data(), len, m_reg.endian());
    m_reg.write(b.data(), len);
}

int64_t IntRegNode::minInt()
{
    fieldBits();
    int w = width();
    if (m_sign == Unsigned)
        return 0;
    return w >= 64 ? INT64_MIN : -(int64_t(1) << (w - 1));
}

int64_t IntRegNode::maxInt()
{
    fieldBits();
    int w = width();
    if (m_sign == Unsigned)
        return w >= 63 ? INT64_MAX : (int64_t(1) << w) - 1;
    return w >= 64 ? INT64_MAX : (int64_t(1) << (w - 1)) - 1;
}

// ---- FloatReg

bool FloatRegNode::configureElement(const char* tag, pugi::xml_node el)
{
    if (m_reg.configureElement(tag, el, this))
        return true;
    if (!std::strcmp(tag, "Sign"))
        return true;
    return FloatBase::configureElement(tag, el);
}

double FloatRegNode::getFloat(bool, bool ignoreCache)
{
    const std::vector<uint8_t>& b = m_reg.bytes(ignoreCache);
    if (b.size() != 4 && b.size() != 8)
        throwBad("float register length must be 4 or 8");
    uint64_t raw = decodeUnsigned(b.data(), b.size(), m_reg.endian());
    if (b.size() == 4) {
        uint32_t r32 = static_cast<uint32_t>(raw);
        float f;
        std::memcpy(&f, &r32, 4);
        return f;
    }
    if (b.size() == 8) {
        double d;
        std::memcpy(&d, &raw, 8);
        return d;
    }
    throwBad("float register length must be 4 or 8");
}

void FloatRegNode::setFloat(double v, bool)
{
    size_t len = static_cast<size_t>(m_reg.length());
    uint64_t raw;
    if (len == 4) {
        float f = static_cast<float>(v);
        uint32_t r32;
        std::memcpy(&r32, &f, 4);
        raw = r32;
    } else if (len == 8) {
        std::memcpy(&raw, &v, 8);
    } else {
        throwBad("float register length must be 4 or 8");
    }
    std::vector<uint8_t> b(len);
    encodeUnsigned(raw, b.data(), len, m_reg.endian());
    m_reg.write(b.data(), len);
}

// ---- StringReg

bool StringRegNode::configureElement(const char* tag, pugi::xml_node el)
{
    return m_reg.configureElement(tag, el, this) || NodeBase::configureElement(tag, el);
}

gcstring StringRegNode::GetValue(bool, bool ignoreCache)
{
    AutoLock lock(map().GetLock());
    requireReadable();
    EvalGuard g(*this);
    const std::vector<uint8_t>& b = m_reg.bytes(ignoreCache);
    size_t n = 0;
    while (n < b.size() && b[n])
        ++n;
    return gcstring(reinterpret_cast<const char*>(b.data()), n);
}

void StringRegNode::SetValue(const gcstring& value, bool)
{
    AutoLock lock(map().GetLock());
    requireWritable();
    {
        EvalGuard g(*this);
        size_t len = static_cast<size_t>(m_reg.length());
        if (value.size() > len)
            throwOutOfRange(*this, "text longer than the register");
        std::vector<uint8_t> b(len, 0);
        std::memcpy(b.data(), value.c_str(), value.size());
        m_reg.write(b.data(), len);
    }
    changed();
}

int64_t StringRegNode::GetMaxLength() { return GetLength(); }

// ---- Register

bool RawRegisterNode::configureElement(const char* tag, pugi::xml_node el)
{
    return m_reg.configureElement(tag, el, this) || NodeBase::configureElement(tag, el);
}

gcstring RawRegisterNode::ToString(bool, bool ignoreCache)
{
    AutoLock lock(map().GetLock());
    int64_t len = GetLength();
    std::vector<uint8_t> b(static_cast<size_t>(len));
    Get(b.data(), len, false, ignoreCache);
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "0x";
    for (uint8_t c : b) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

void RawRegisterNode::FromString(const gcstring& text, bool verify)
{
    std::string s = text.str();
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s = s.substr(2);
    if (s.size() % 2)
        GENICAM_THROW(InvalidArgumentException, "Register text must hold whole bytes in hexadecimal");
    std::vector<uint8_t> b;
    for (size_t i = 0; i < s.size(); i += 2) {
        char pair[3] = {s[i], s[i + 1], 0};
        char* end = nullptr;
        unsigned long v = std::strtoul(pair, &end, 16);
        if (end != pair + 2)
            GENICAM_THROW(InvalidArgumentException, "Register text must hold whole bytes in hexadecimal");
        b.push_back(static_cast<uint8_t>(v));
    }
    Set(b.data(), static_cast<int64_t>(b.size()), verify);
}

// ---- Port

bool PortNode::configureElement(const char* tag, pugi::xml_node el)
{
    if (!std::strcmp(tag, "ChunkID") || !std::strcmp(tag, "SwapEndianess") || !std::strcmp(tag, "CacheChunkData"))
        return true;
    return NodeBase::configureElement(tag, el);
}

EAccessMode PortNode::baseAccessMode() const { return m_port ? m_port->GetAccessMode() : NA; }

void PortNode::Read(void* pBuffer, int64_t Address, int64_t Length)
{
    AutoLock lock(map().GetLock());
    if (!m_port)
        throwBad("port is not connected");
    m_port->Read(pBuffer, Address, Length);
}

void PortNode::Write(const void* pBuffer, int64_t Address, int64_t Length)
{
    AutoLock lock(map().GetLock());
    if (!m_port)
        throwBad("port is not connected");
    m_port->Write(pBuffer, Address, Length);
}

} // namespace lmgenapi
