// Base types of the GenICam node-map engine: strings, string lists and the exception family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <iosfwd>
#include <string>
#include <vector>

// Gives exported classes and functions default visibility, a GCC and Clang attribute, so they stay
// visible outside the shared library when it is built with hidden visibility.
#define LM_GENAPI_API __attribute__((visibility("default")))

namespace GenICam_3_0 {

// Owning text value passed across the node-map interfaces.
class LM_GENAPI_API gcstring {
public:
    // Equal to std::string::npos, so results of find, and substr's default length, can be compared
    // with it directly.
    static constexpr size_t _npos = static_cast<size_t>(-1);
    static constexpr size_t npos = _npos;

    gcstring() = default;
    // A null pointer gives an empty string rather than undefined behaviour.
    gcstring(const char* s) : m_str(s ? s : "") {}
    // With a null pointer n is ignored and the string is empty; otherwise exactly n bytes are
    // copied, embedded zeros included.
    gcstring(const char* s, size_t n) : m_str(s ? std::string(s, n) : std::string()) {}
    gcstring(size_t count, char ch) : m_str(count, ch) {}
    gcstring(const std::string& s) : m_str(s) {}
    gcstring(std::string&& s) : m_str(std::move(s)) {}

    const char* c_str() const { return m_str.c_str(); }
    // The returned pointer lives only as long as the string is neither changed nor destroyed, so
    // it must not be kept from a temporary.
    operator const char*() const { return m_str.c_str(); }
    const std::string& str() const { return m_str; }
    size_t size() const { return m_str.size(); }
    size_t length() const { return m_str.size(); }
    bool empty() const { return m_str.empty(); }
    void clear() { m_str.clear(); }
    // Unchecked, as with std::string::operator[]; i equal to size() yields the terminating zero.
    char operator[](size_t i) const { return m_str[i]; }
    size_t find(char ch, size_t pos = 0) const { return m_str.find(ch, pos); }
    size_t find(const gcstring& s, size_t pos = 0) const { return m_str.find(s.m_str, pos); }
    size_t find_first_of(const gcstring& s, size_t pos = 0) const { return m_str.find_first_of(s.m_str, pos); }
    // Throws std::out_of_range when pos exceeds size(), as std::string::substr does.
    gcstring substr(size_t pos = 0, size_t n = npos) const { return gcstring(m_str.substr(pos, n)); }
    int compare(const gcstring& s) const { return m_str.compare(s.m_str); }

    gcstring& operator+=(const gcstring& s) { m_str += s.m_str; return *this; }
    // A null pointer appends nothing.
    gcstring& operator+=(const char* s) { m_str += s ? s : ""; return *this; }
    gcstring& operator+=(char c) { m_str += c; return *this; }
    gcstring& append(const gcstring& s) { m_str += s.m_str; return *this; }

    friend gcstring operator+(const gcstring& a, const gcstring& b) { return gcstring(a.m_str + b.m_str); }
    friend gcstring operator+(const gcstring& a, const char* b) { return gcstring(a.m_str + (b ? b : "")); }
    friend gcstring operator+(const char* a, const gcstring& b) { return gcstring((a ? a : "") + b.m_str); }
    friend bool operator==(const gcstring& a, const gcstring& b) { return a.m_str == b.m_str; }
    // A null pointer compares equal to the empty string, so == with nullptr is true for an empty
    // gcstring.
    friend bool operator==(const gcstring& a, const char* b) { return a.m_str == (b ? b : ""); }
    friend bool operator==(const char* a, const gcstring& b) { return b == a; }
    friend bool operator!=(const gcstring& a, const gcstring& b) { return !(a == b); }
    friend bool operator!=(const gcstring& a, const char* b) { return !(a == b); }
    // Byte-wise ordering, as in std::string, which lets gcstring key sorted containers.
    friend bool operator<(const gcstring& a, const gcstring& b) { return a.m_str < b.m_str; }

private:
    std::string m_str;
};

LM_GENAPI_API std::ostream& operator<<(std::ostream& os, const gcstring& s);
LM_GENAPI_API std::istream& operator>>(std::istream& is, gcstring& s);

// Inherits all std::vector constructors, so it is filled and iterated like a plain vector of
// gcstring.
class LM_GENAPI_API gcstring_vector : public std::vector<gcstring> {
public:
    using std::vector<gcstring>::vector;
};

// Every error of the node-map engine is one of these; what() carries the description, the
// exception kind and where it was raised.
class LM_GENAPI_API GenericException : public std::exception {
public:
    GenericException(const char* description, const char* sourceFileName, unsigned int sourceLine);
    GenericException(const char* description, const char* sourceFileName, unsigned int sourceLine,
                     const char* exceptionType);
    ~GenericException() noexcept override;
    const char* what() const noexcept override;
    virtual const char* GetDescription() const noexcept;
    virtual const char* GetSourceFileName() const noexcept;
    virtual unsigned int GetSourceLine() const noexcept;

private:
    std::string m_description;
    std::string m_file;
    unsigned int m_line;
    std::string m_what;
};

// Declares one GenericException subclass per name, with the three-argument constructor that
// GENICAM_THROW calls; the macro is undefined after the list, so it stays local to this header.
#define LM_GENICAM_EXCEPTION(name)                                                          \
    class LM_GENAPI_API name : public GenericException {                                    \
    public:                                                                                 \
        name(const char* description, const char* sourceFileName, unsigned int sourceLine); \
        ~name() noexcept override;                                                          \
    };
LM_GENICAM_EXCEPTION(BadAllocException)
LM_GENICAM_EXCEPTION(InvalidArgumentException)
LM_GENICAM_EXCEPTION(OutOfRangeException)
LM_GENICAM_EXCEPTION(PropertyException)
LM_GENICAM_EXCEPTION(RuntimeException)
LM_GENICAM_EXCEPTION(LogicalErrorException)
LM_GENICAM_EXCEPTION(AccessException)
LM_GENICAM_EXCEPTION(TimeoutException)
LM_GENICAM_EXCEPTION(DynamicCastException)
#undef LM_GENICAM_EXCEPTION

} // namespace GenICam_3_0

namespace GenICam = GenICam_3_0;

// Raises a GenICam exception that records where it was raised.
#define GENICAM_THROW(ExceptionType, text) throw ::GenICam::ExceptionType((text), __FILE__, __LINE__)
