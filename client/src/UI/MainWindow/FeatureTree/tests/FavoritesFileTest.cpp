// FavoriteFeatures.xml beside the program: this test binary has a folder of its own, so the
// file is its alone.
#include "QFeaturesWidget.h"

#include <QFile>

#include <memory>

#include <gtest/gtest.h>

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // A missing file reads as "<absent>" so that it compares unequal to every expected content,
    // including an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed ASSERT here only returns from this helper, so the test goes on and fails later on
    // the file's content.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Every favorites file the widget writes is expected to start with this declaration, CRLF
// included.
const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n";

class FavoritesFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Removes both the favorites file and its set-aside copy so each test starts with neither.
        // TearDown repeats this so no test leaves them behind for the next.
        QFile::remove(QFeaturesWidget::FavoritesFilePath());
        QFile::remove(QFeaturesWidget::FavoritesFilePath() + ".unreadable");
    }
    void TearDown() override { SetUp(); }
};

}  // namespace

TEST_F(FavoritesFile, NoFileStartsEmptyAndLeavesAnEmptyList)
{
    { QFeaturesWidget w; EXPECT_TRUE(w.Favorites().isEmpty()); }
    // The file is checked after the block closes: the widget, once destroyed, is expected to have
    // written an empty list.
    EXPECT_EQ(ReadFile(QFeaturesWidget::FavoritesFilePath()), kHead + "<Favorites></Favorites>");
}

TEST_F(FavoritesFile, ReadRulesAndExactTextAcrossRestarts)
{
    WriteFile(QFeaturesWidget::FavoritesFilePath(),
              "<?xml version=\"1.0\"?>\n<Anything>\n"
              "  <Feature><Name>Width</Name><Type>Integer</Type></Feature>\n"
              "  <Item><Type>Float</Type><Name>Gain</Name><Extra>x</Extra></Item>\n"
              "  <Feature><Name>NoType</Name></Feature>\n"
              "  <Feature><Name>Width</Name><Type>Enumeration</Type></Feature>\n"
              "  <Feature><Name>Twice</Name><Name>Last</Name><Type>Command</Type></Feature>\n"
              "</Anything>");
    // The expected output shows the rules. Any root name and an Item element are read. An entry
    // without a Type is dropped, and so are extra children. For a name given twice, the later
    // entry wins (Width becomes Enumeration). A repeated Name element counts its last value.
    // Entries are written sorted by name: Gain, Last, Width.
    const QByteArray expected = kHead +
                                "<Favorites><Feature><Name>Gain</Name><Type>Float</Type></Feature>"
                                "<Feature><Name>Last</Name><Type>Command</Type></Feature>"
                                "<Feature><Name>Width</Name><Type>Enumeration</Type></Feature></Favorites>";
    {
        QFeaturesWidget w;
        QMap<QString, QString> want{{"Width", "Enumeration"}, {"Gain", "Float"}, {"Last", "Command"}};
        EXPECT_EQ(w.Favorites(), want);
    }
    EXPECT_EQ(ReadFile(QFeaturesWidget::FavoritesFilePath()), expected);
    { QFeaturesWidget w; EXPECT_EQ(w.Favorites().size(), 3); }  // a second start reads its own output
    EXPECT_EQ(ReadFile(QFeaturesWidget::FavoritesFilePath()), expected);
}

TEST_F(FavoritesFile, UnreadableFileNeitherStopsTheClientNorIsOverwritten)
{
    // Truncated XML that cannot be parsed.
    const QByteArray broken = "<Favorites><Feature><Name>Width</Name>";
    WriteFile(QFeaturesWidget::FavoritesFilePath(), broken);
    {
        std::unique_ptr<QFeaturesWidget> w;
        ASSERT_NO_THROW(w = std::make_unique<QFeaturesWidget>());
        EXPECT_TRUE(w->Favorites().isEmpty());
    }
    // The exact bytes stay: a file the widget could not read must not be replaced when it closes.
    EXPECT_EQ(ReadFile(QFeaturesWidget::FavoritesFilePath()), broken);
}

