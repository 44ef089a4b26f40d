// Zipped descriptions handed to the caller: the text is unzipped into the caller's
// buffer and the byte-order mark removed from that text only.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CGiGEVisionManager.h"
#include "GevResult.h"
#include "gigesim/Description.h"

namespace {

std::vector<uint8_t> Zip(const std::string& text) {
    return lm::gigesim::zipSingleFile("d.xml", std::vector<uint8_t>(text.begin(), text.end()));
}

uint32_t Unzip(const std::vector<uint8_t>& zip, std::vector<uint8_t>& buffer, uint32_t* length) {
    return CGiGEVisionManager::GiGEVision_GetXmlDataFromZipData(zip.data(), uint32_t(zip.size()),
                                                                       buffer.data(), uint32_t(buffer.size()), length);
}

TEST(DescriptionZip, MarkRemovalStopsAtTheEndOfTheUnzippedText) {
    struct Case {
        std::string text;
        std::string out;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<Root/>", "<Root/>"},
        // No declaration: the stale "?>" behind the text must not be taken for its end.
        {"\xEF\xBB\xBF<Root/>", "\xEF\xBB\xBF<Root/>"},
        {"<Root/>", "<Root/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        std::vector<uint8_t> buffer(256, 'x');
        const std::string stale = "?>\n<Stale/>";
        std::memcpy(buffer.data() + 100, stale.data(), stale.size());
        uint32_t length = 0;
        ASSERT_EQ(Unzip(Zip(c.text), buffer, &length), 0u);
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + length), c.out);
    }
}

TEST(DescriptionZip, ShortBufferGetsTheNeededLengthAndBadArchivesAreRefused) {
    const std::string text = "<RegisterDescription/>";
    std::vector<uint8_t> small(4);
    uint32_t length = 0;
    EXPECT_EQ(Unzip(Zip(text), small, &length), LM_E_FRAMEBUF_SMALL);
    EXPECT_EQ(length, text.size());
    std::vector<uint8_t> notZip(text.begin(), text.end());
    std::vector<uint8_t> buffer(256);
    EXPECT_NE(Unzip(notZip, buffer, &length), 0u);
}

}  // namespace
