// Error tables, message hub, camera ids and text utilities: a wrong row shows the user the
// wrong reason for a failure.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <clocale>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "QFunction.h"

namespace {

// Each row pairs a result code with the client code it must map to. Unlisted values, here
// 0x80000005, 0x8000000a, 0x8000000b, 0x800000ff, 0x80000301, 0x80000401 and 0, must all fall
// through to -105, so giving one of them a code of its own changes this test.
TEST(ClientErrorTables, ResultCodesMapToClientCodes) {
    // Held unsigned so the hex literals need no casts; the call takes an int, so 0x80000000u
    // arrives as the negative int with the same bits.
    const struct {
        unsigned int result;
        int code;
    } cases[] = {
        {0x80000000u, -50},  {0x80000001u, -51},  {0x80000002u, -52},  {0x80000003u, -53},  {0x80000004u, -54},
        {0x80000006u, -55},  {0x80000206u, -56},  {0x80000007u, -57},  {0x80000008u, -58},  {0x80000205u, -59},
        {0x80000009u, -60},  {0x80000221u, -61},  {0x80000100u, -70},  {0x80000101u, -71},  {0x80000102u, -72},
        {0x80000103u, -73},  {0x80000104u, -74},  {0x80000105u, -75},  {0x80000106u, -76},  {0x80000107u, -77},
        {0x80000108u, -78},  {0x80000200u, -100}, {0x80000201u, -101}, {0x80000202u, -102}, {0x80000203u, -103},
        {0x80000204u, -104}, {0x80000005u, -105}, {0x8000000au, -105}, {0x8000000bu, -105}, {0x800000ffu, -105},
        {0x80000301u, -105}, {0x80000401u, -105}, {0u, -105},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QFunction::GenerateLumoErrCode(static_cast<int>(c.result)), c.code) << std::hex << c.result;
}

// Texts are compared exactly, punctuation included ("failed.Please", "resource.."); codes without
// a text of their own, here -29, -106 and 0, must give the generic "Operation failed.".
TEST(ClientErrorTables, ClientCodesMapToTexts) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {-1, "Operation failed."},
        {-4, "Null pointer return."},
        {-17, "The live view is not enabled."},
        {-20, "Pixel format is not supported."},
        {-22, "The device is unreachable. Please modify its IP address with IP configurator."},
        {-25, "File operation failed.Please make sure HDD is not full."},
        {-28, "No support image format."},
        {-55, "Failed to get the resource.."},
        {-56, "Network error. Please modify the camera IP address with IP configurator to ensure the camera is "
              "reachable."},
        {-78, "GenIcam: Transforming error."},
        {-103, "Failed to get the permission. The device is in use."},
        {-105, "Unknown error. Failed to connect the camera."},
        {-29, "Operation failed."},
        {-106, "Operation failed."},
        {0, "Operation failed."},
    };
    for (const auto& c : cases) EXPECT_EQ(QFunction::GenerateCameraOperateError(c.code), QString(c.text)) << c.code;
}

// InsertMessageLog must emit SigShowMessage once before it returns, with the level as an int, then
// the source, then the text; MESSAGE_LOG_WARNING arrives as 2. No event loop runs before the
// count, so a queued emission would fail here.
TEST(ClientMessageHub, InsertMessageLogEmitsLevelSourceAndText) {
    QFunction* f = QFunction::Instance();
    ASSERT_NE(f, nullptr);
    QSignalSpy spy(f, &QFunction::SigShowMessage);
    f->InsertMessageLog(MESSAGE_LOG_WARNING, "Lumo", "text");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
    EXPECT_EQ(spy.at(0).at(1).toString(), QString("Lumo"));
    EXPECT_EQ(spy.at(0).at(2).toString(), QString("text"));
}

// Four threads take 1000 ids each at the same time; 4000 distinct values with the smallest above 0
// means no two callers got the same id and none got 0 or a negative one.
TEST(ClientCameraIds, UniqueAcrossThreadsAndNeverZero) {
    std::vector<long> ids[4];
    std::vector<std::thread> threads;
    for (auto& list : ids)
        threads.emplace_back([&list] {
            for (int i = 0; i < 1000; ++i) list.push_back(QFunction::GetCameraIDIndex());
        });
    for (auto& t : threads) t.join();
    std::set<long> all;
    for (auto& list : ids) all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), 4000u);
    EXPECT_GT(*all.begin(), 0);
}

TEST(ClientTextUtilities, AddressesAndNumbers) {
    QFunction* f = QFunction::Instance();
    EXPECT_EQ(f->GetIP(QString("192.168.1.10")), 0xC0A8010Au);
    EXPECT_EQ(f->GetIP(QString("10")), 0x0A0A0A0Au);
    EXPECT_EQ(f->GetIP(QString()), 0u);
    EXPECT_EQ(QFunction::GetIP(0xC0A8010Au), QString("192.168.1.10"));
    EXPECT_EQ(QFunction::GetMacAddr(0x1234A1B2C3D4E5F6ull), QString("A1:B2:C3:D4:E5:F6"));
    EXPECT_EQ(QFunction::Int2HexNumberQString(255), QString("0xff"));
    EXPECT_EQ(QFunction::Int2HexNumberQString(-1), QString("0xffffffff"));
    EXPECT_TRUE(f->CheckIsNumber(""));
    EXPECT_TRUE(f->CheckIsNumber("0123"));
    EXPECT_FALSE(f->CheckIsNumber("12a"));
}

// Accepted addresses start with 1 to 223 but not 127, and leading zeros pass. Rejected are empty
// text, the wrong number of parts, an empty part, parts above 255, non-digits, a sign, and parts
// too large for 32- or 64-bit integers, which must not wrap back into range.
TEST(ClientTextUtilities, IpAddressAndNetmaskValidators) {
    QFunction* f = QFunction::Instance();
    for (const char* ok : {"192.168.1.1", "223.255.255.255", "010.1.1.1"}) EXPECT_TRUE(f->CheckIPAddress(ok)) << ok;
    for (const char* bad : {"", "0.1.1.1", "127.0.0.1", "224.0.0.1", "1.2.3", "1.2.3.4.5", "1..3.4", "1.2.3.256",
                            "1.2.3.a", "1.2.3.-4", "192.168.1.99999999999", "192.168.4294967296.7",
                            "192.168.1.2147483648"})
        EXPECT_FALSE(f->CheckIPAddress(bad)) << bad;
    EXPECT_TRUE(f->CheckSubNetMask("255.255.255.0"));
    EXPECT_TRUE(f->CheckSubNetMask("255.0.255.0"));
    EXPECT_TRUE(f->CheckSubNetMask("0.0.0.0"));
    EXPECT_FALSE(f->CheckSubNetMask("255.255.255"));
    EXPECT_FALSE(f->CheckSubNetMask("255.255.255.256"));
    EXPECT_FALSE(f->CheckSubNetMask("255.255.255.4294967296"));
}

// A 200-character string copied into 129 bytes is cut to 128 characters plus the terminator.
TEST(ClientTextUtilities, CharBufferConversions) {
    QString text(200, QLatin1Char('x'));
    char buffer[129];
    std::memset(buffer, 0, sizeof buffer);
    QFunction::QStringToChars(text, buffer, sizeof buffer);
    EXPECT_EQ(std::strlen(buffer), 128u);

    char empty[] = "abc";
    // A length of 0 or 0x800001 yields empty text; a length of 2 takes two bytes without needing a
    // NUL after them.
    EXPECT_TRUE(QFunction::CharsToQString(empty, 0).isEmpty());
    EXPECT_TRUE(QFunction::CharsToQString(empty, 0x800001).isEmpty());
    EXPECT_EQ(QFunction::CharsToQString(empty, 2), QString("ab"));
    char longer[300];
    std::memset(longer, 'y', sizeof longer);
    longer[299] = 0;
    EXPECT_EQ(QFunction::CharsToQString(longer, 299), QString(299, QLatin1Char('y')));

    QString illegal("a%b/c:d?e>f\\g'h\"i*j<k|l");
    QFunction::RemoveIllegalChar(illegal);
    EXPECT_EQ(illegal, QString("abcdefghijkl"));
}

}  // namespace
