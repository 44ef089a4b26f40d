// The updater's error texts: library code -> updater code -> sentence.
#include "../QUpdaterErrorText.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

// Each row runs one library code through both tables. Codes with no entry, including 0 and the
// positive 12, fall to -105 and the "Unknown error" sentence.
TEST(UpdaterErrorText, EveryLibraryCodeReadsItsSentence) {
    struct Case {
        unsigned int code;
        int updater;
        const char* text;
    } cases[] = {
        {0x80000000u, -50, "Incorrect or invalid handle."},
        {0x80000001u, -51, "Not supported."},
        {0x80000002u, -52, "Buffer is full.The resolution is not supported."},
        {0x80000003u, -53, "Calling function error."},
        {0x80000004u, -54, "Incorrect parameters."},
        {0x80000006u, -55, "Failed to get the resource.."},
        {0x80000007u, -57, "No data."},
        {0x80000008u, -58, "Precondition error or the running environment has changed. Please ensure that the device is not in use."},
        {0x80000009u, -60, "Version error. Please ensure the driver version and SDK version match exactly."},
        {0x80000100u, -70, "GenIcam: General error. Please reinstall the driver by double clicking GenICam_VC80_Win32_i86_v2_4_0.exe under the installation directory."},
        {0x80000101u, -71, "GenIcam: Invalid parameter."},
        {0x80000102u, -72, "GenIcam: Parameter is out of range."},
        {0x80000103u, -73, "GenIcam: Attribute error."},
        {0x80000104u, -74, "GenIcam: Running environment error. Please reinstall the driver by double clicking GenICam_VC80_Win32_i86_v2_4_0.exe under the installation directory."},
        {0x80000105u, -75, "GenIcam: Logical error."},
        {0x80000106u, -76, "GenIcam: Access permission error."},
        {0x80000107u, -77, "GenIcam: Timeout."},
        {0x80000108u, -78, "GenIcam: Transforming error."},
        {0x80000200u, -100, "Not supported."},
        {0x80000201u, -101, "Invalid address."},
        {0x80000202u, -102, "The address is read only."},
        {0x80000203u, -103, "Failed to get the permission. The device is in use."},
        {0x80000204u, -104, "Failed to connect the camera. Network error."},
        {0x80000205u, -59, "Packet error."},
        {0x80000206u, -56, "Network error. Please modify the camera IP address with IP configurator to ensure the camera is reachable."},
        {0x80000400u, -130, "Firmware version mismatches during upgrading."},
        {0x80000401u, -131, "Firmware language mismatches during upgrading."},
        {0x80000402u, -132, "Conflicted. The device is in upgrading."},
        {0x80000403u, -133, "Camera internal error during upgrading."},
        {0x800004FFu, -134, "Unknown error during upgrading."},
        {0x8000000Au, -105, "Failed to connect the camera.Unknown error."},
        {0x800000FFu, -105, "Failed to connect the camera.Unknown error."},
        {0x80000221u, -105, "Failed to connect the camera.Unknown error."},  // no IP-conflict entry here
        {0u, -105, "Failed to connect the camera.Unknown error."},
        {12u, -105, "Failed to connect the camera.Unknown error."},  // a debug-record length
    };
    for (const Case& c : cases) {
        // Casting to int gives 0x80000000 and the other codes their negative form, which is what
        // the library returns.
        const int updater = QUpdaterErrorText::GenerateLumoErrCode(static_cast<int>(c.code));
        // Printing in hex makes a failing row show the code as it is written in the table.
        EXPECT_EQ(updater, c.updater) << std::hex << c.code;
        EXPECT_EQ(QUpdaterErrorText::GenerateCameraOperateError(updater).toStdString(), c.text) << std::hex << c.code;
    }
}

// Codes outside the table, whether negative like -999 or positive like 7, give the same sentence
// as -1.
TEST(UpdaterErrorText, FurtherEntriesAndUnknownCodes) {
    EXPECT_EQ(QUpdaterErrorText::GenerateCameraOperateError(-1).toStdString(), "Operation failed.");
    EXPECT_EQ(QUpdaterErrorText::GenerateCameraOperateError(-22).toStdString(),
              "The device is unreachable. Please modify its IP address with IP configurator.");
    EXPECT_EQ(QUpdaterErrorText::GenerateCameraOperateError(-25).toStdString(), "HDD full.");
    EXPECT_EQ(QUpdaterErrorText::GenerateCameraOperateError(-999).toStdString(), "Operation failed.");
    EXPECT_EQ(QUpdaterErrorText::GenerateCameraOperateError(7).toStdString(), "Operation failed.");
}

// The window compares status texts made in another translation context: the shipped
// translation must give each the same text in both.
TEST(UpdaterTranslation, StatusTextsTranslateAlikeWhereProducedAndCompared) {
    // LM_UPDATER_QM names the compiled translation file that ships with the updater.
    QTranslator translator;
    ASSERT_TRUE(translator.load(QString::fromUtf8(LM_UPDATER_QM)));
    for (const char* status : {"Free", "Unreachable"}) {
        // A status is produced in the "QObject" context and compared in the "MainWidget" context.
        // If the two translations differed, a translated window would never match a status.
        const QString produced = translator.translate("QObject", status);
        EXPECT_FALSE(produced.isEmpty()) << status;
        EXPECT_EQ(produced, translator.translate("MainWidget", status)) << status;
    }
    EXPECT_FALSE(translator.translate("QUpgradeThread", "Upgrading completed.").isEmpty());

    // The error texts are looked up in the client's context "QFunction".
    int argc = 1;
    // argv needs writable char arrays, and the application object must outlive the translator
    // calls below.
    char name[] = "FirmwareErrorTextTest";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // installTranslator needs a running application object, which is why one is created here.
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    const QString upgrading = translator.translate("QFunction", "Camera internal error during upgrading.");
    EXPECT_FALSE(upgrading.isEmpty());
    // With the translator installed, the error text comes out translated through the "QFunction"
    // context.
    EXPECT_EQ(QUpdaterErrorText::GenerateCameraOperateError(-133), upgrading);
    QCoreApplication::removeTranslator(&translator);
    // Once the translator is removed, the untranslated source sentence comes back.
    EXPECT_EQ(QUpdaterErrorText::GenerateCameraOperateError(-133), QString("Camera internal error during upgrading."));
}
