// Texts the IP configurator's windows make without a camera: valid range, user ID cut.
#include <gtest/gtest.h>

#include "MainWidget.h"
#include "QSetIpAddrDlg.h"

namespace {

TEST(IpWindowText, ValidRangeShowsTheHostRangeOfTheAdapterThatFoundTheCamera) {
    QVector<_NETWORK_INFO> adapters(3);
    adapters[0].nIP = 0x0A000001;  // 10.0.0.1/8
    adapters[0].nNetMask = 0xFF000000;
    adapters[1].nIP = 0xC0A8010A;  // 192.168.1.10/24
    adapters[1].nNetMask = 0xFFFFFF00;
    adapters[2].nIP = 0xC0A80201;  // 192.168.2.1/32
    adapters[2].nNetMask = 0xFFFFFFFF;
    const QString p = QStringLiteral("<p style='margin:10px'>");
    EXPECT_EQ(QSetIpAddrDlg::ValidAreaText(adapters, 0xC0A8010A),
              p + "Valid Range:</p>" + p + "</p>" + p + "192.168.1.1~192.168.1.254</p>" + p + "</p>");
    // A /32 mask leaves no host bits, so the range starts and ends at the adapter's own address.
    EXPECT_EQ(QSetIpAddrDlg::ValidAreaText(adapters, 0xC0A80201),
              p + "Valid Range:</p>" + p + "</p>" + p + "</p>" + p + "192.168.2.1~192.168.2.1</p>");
}

TEST(IpWindowText, UserIdIsCutToSixteenBytesOfWholeCharacters) {
    // Twenty one-byte characters keep only the first sixteen.
    EXPECT_EQ(MainWidget::CutUserId(QStringLiteral("ABCDEFGHIJKLMNOPQRST")), QStringLiteral("ABCDEFGHIJKLMNOP"));
    EXPECT_EQ(MainWidget::CutUserId(QStringLiteral("Line 3 Station 7")), QStringLiteral("Line 3 Station 7"))
        << "a name that fills the camera's 16 bytes is kept whole";
    // Names under the limit come back unchanged.
    EXPECT_EQ(MainWidget::CutUserId(QStringLiteral("short")), QStringLiteral("short"));
    // Five three-byte characters take 15 bytes; a sixth would be split and is left out.
    const QString han = QString::fromUtf8("\xe7\x9b\xb8\xe6\x9c\xba\xe4\xb8\x80\xe4\xba\x8c\xe4\xb8\x89\xe5\x9b\x9b");
    // One ASCII byte plus five three-byte characters fills exactly 16 bytes, so the cut counts
    // bytes, not characters.
    EXPECT_EQ(MainWidget::CutUserId(QStringLiteral("A") + han).toUtf8().size(), 16);
    EXPECT_EQ(MainWidget::CutUserId(han).toUtf8().size(), 15);
}

}  // namespace
