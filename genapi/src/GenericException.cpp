/*
 * Implements the exception classes. Each one stores a description, the base name of the source
 * file and a line number, and builds its what() text once in the constructor, so what() only hands
 * back a stored string. Every derived type comes from one macro that forwards to the four-argument
 * base constructor with the class name as the type label. The file also defines stream operators
 * for gcstring.
 */
#include <GenICam.h>

#include <cstring>
#include <istream>
#include <ostream>

namespace GenICam_3_0 {

namespace {
// Keeps only what follows the last '/', so "src/Foo.cpp" gives "Foo.cpp". A null path gives an
// empty string, so the constructor never has to test for null.
const char* baseName(const char* path)
{
    if (!path)
        return "";
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}
} // namespace

GenericException::GenericException(const char* description, const char* sourceFileName, unsigned int sourceLine)
    : GenericException(description, sourceFileName, sourceLine, "GenericException")
{
}

GenericException::GenericException(const char* description, const char* sourceFileName, unsigned int sourceLine,
                                   const char* exceptionType)
    : m_description(description ? description : ""), m_file(baseName(sourceFileName)), m_line(sourceLine)
{
    m_what = m_description + " : " + (exceptionType ? exceptionType : "GenericException") + " thrown (file '" +
             m_file + "', line " + std::to_string(m_line) + ")";
}

GenericException::~GenericException() noexcept = default;
const char* GenericException::what() const noexcept { return m_what.c_str(); }
const char* GenericException::GetDescription() const noexcept { return m_description.c_str(); }
const char* GenericException::GetSourceFileName() const noexcept { return m_file.c_str(); }
unsigned int GenericException::GetSourceLine() const noexcept { return m_line; }

// #name turns the class name into a string, so the message shows the derived type rather than
// GenericException.
#define LM_GENICAM_EXCEPTION_IMPL(name)                                                   \
    name::name(const char* description, const char* sourceFileName, unsigned int sourceLine) \
        : GenericException(description, sourceFileName, sourceLine, #name) {}            \
    name::~name() noexcept = default;
LM_GENICAM_EXCEPTION_IMPL(BadAllocException)
LM_GENICAM_EXCEPTION_IMPL(InvalidArgumentException)
LM_GENICAM_EXCEPTION_IMPL(OutOfRangeException)
LM_GENICAM_EXCEPTION_IMPL(PropertyException)
LM_GENICAM_EXCEPTION_IMPL(RuntimeException)
LM_GENICAM_EXCEPTION_IMPL(LogicalErrorException)
LM_GENICAM_EXCEPTION_IMPL(AccessException)
LM_GENICAM_EXCEPTION_IMPL(TimeoutException)
LM_GENICAM_EXCEPTION_IMPL(DynamicCastException)

std::ostream& operator<<(std::ostream& os, const gcstring& s) { return os << s.str(); }

// Reads one word delimited by whitespace, not a whole line. If extraction fails, t stays empty and
// s is overwritten with an empty string.
std::istream& operator>>(std::istream& is, gcstring& s)
{
    std::string t;
    is >> t;
    s = gcstring(std::move(t));
    return is;
}

} // namespace GenICam_3_0
