// The user manuals that Help > User Manual opens lie beside the programs, and are whole PDFs:
// pages, every screenshot their sources show, and for the Chinese one a font that has its glyphs.
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

namespace {

struct Manual {
    const char* source;
    const char* suffix;
    bool bChinese;
};

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int Count(const QByteArray& pdf, const char* text)
{
    int n = 0;
    for (int at = pdf.indexOf(text); at >= 0; at = pdf.indexOf(text, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST(UserManual, BothManualsBesideTheProgramAreWholePdfsWithTheirImages)
{
    const Manual manuals[] = {{"en.md", "_En.pdf", false}, {"zh_CN.md", "_Ch.pdf", true}};
    for (const Manual& m : manuals) {
        const QString path =
            QStringLiteral(LM_MANUAL_DIR "/User Manual of Lumo Client Software for Linux") + QLatin1String(m.suffix);
        SCOPED_TRACE(path.toStdString());
        const QByteArray pdf = Read(path);
        ASSERT_FALSE(pdf.isEmpty());
        EXPECT_TRUE(pdf.startsWith("%PDF-"));
        EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
        EXPECT_GE(Count(pdf, "/Type /Page\n"), 5);

        const QString text = QString::fromUtf8(Read(QStringLiteral(LM_MANUAL_SOURCES "/") + QLatin1String(m.source)));
        ASSERT_FALSE(text.isEmpty());
        QSet<QString> images;
        auto it = QRegularExpression(QStringLiteral("!\\[[^\\]]*\\]\\(([^)]+)\\)")).globalMatch(text);
        while (it.hasNext())
            images.insert(it.next().captured(1));
        EXPECT_GE(images.size(), 4);
        EXPECT_GE(Count(pdf, "/Subtype /Image"), images.size());
        if (m.bChinese) {
            EXPECT_GE(Count(pdf, "/BaseFont /WenQuanYi") + Count(pdf, "/BaseFont /Noto"), 1) << "no CJK font embedded";
        }
    }
}
