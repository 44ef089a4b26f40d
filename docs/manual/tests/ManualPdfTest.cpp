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

// The images a manual's source shows, as the paths it names them by.
QStringList ImagesOf(const char* source)
{
    const QString text = QString::fromUtf8(Read(QStringLiteral(LM_MANUAL_SOURCES "/") + QLatin1String(source)));
    QStringList images;
    auto it = QRegularExpression(QStringLiteral("!\\[[^\\]]*\\]\\(([^)]+)\\)")).globalMatch(text);
    while (it.hasNext())
        images << it.next().captured(1);
    return images;
}

}  // namespace

// Each picture of the English manual is in the Chinese one at the same place, taken from the
// program in Chinese (images/zh_CN/ holds the Chinese shots under the English names).
TEST(UserManual, TheChineseManualShowsThePicturesOfTheEnglishOneInChinese)
{
    const QStringList english = ImagesOf("en.md");
    const QStringList chinese = ImagesOf("zh_CN.md");
    ASSERT_FALSE(english.isEmpty());
    QStringList expected;
    for (const QString& image : english) {
        EXPECT_TRUE(image.startsWith(QLatin1String("images/")) && image.count(QLatin1Char('/')) == 1) << image.toStdString();
        expected << QStringLiteral("images/zh_CN/") + image.section(QLatin1Char('/'), -1);
    }
    EXPECT_EQ(chinese.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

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

        const QStringList shown = ImagesOf(m.source);
        const QSet<QString> images(shown.begin(), shown.end());
        EXPECT_GE(images.size(), 4);
        EXPECT_GE(Count(pdf, "/Subtype /Image"), images.size());
        if (m.bChinese) {
            EXPECT_GE(Count(pdf, "/BaseFont /WenQuanYi") + Count(pdf, "/BaseFont /Noto"), 1) << "no CJK font embedded";
        }
    }
}
