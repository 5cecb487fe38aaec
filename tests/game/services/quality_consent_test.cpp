/*
 * Checks that consent is granted only by a well-formed stored acceptance or by a choice that was
 * really saved. The fixture writes the consent file into a temporary directory, where a default
 * QualityConsent finds it, and fresh objects stand for later program starts. Whatever cannot be
 * read as a decision is UNKNOWN, which permits nothing.
 */
#include "game/services/quality_consent.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

class QualityConsentTest : public ::testing::Test {
protected:
    // Binary mode keeps the line ends as given, and truncation removes the previous row's text.
    void write(const std::string& text) {
        std::ofstream(dir_ / QualityConsent::FILE_NAME, std::ios::binary | std::ios::trunc) << text;
    }
    test_support::TempDir dir_;
};

TEST_F(QualityConsentTest, StoredDecisionsAndWhatDoesNotCount) {
    struct Case {
        std::string text;
        int decision;
    };
    // A decision needs notice=1 and an unquoted boolean. The row with 1100 x's differs from the
    // first only by a comment line, which brings the file to 1135 bytes: its length alone makes it
    // UNKNOWN.
    const std::vector<Case> cases = {
        {"[quality]\nnotice=1\naccepted=true\n", QualityConsent::ACCEPTED},
        {"[quality]\nnotice=1\naccepted=false\n", QualityConsent::REFUSED},
        {"[quality]\nnotice=0\naccepted=true\n", QualityConsent::UNKNOWN},
        {"[quality]\nnotice=1\naccepted=\"true\"\n", QualityConsent::UNKNOWN},
        {"[quality]\naccepted=true\n", QualityConsent::UNKNOWN},
        {"[quality]\nnotice=1\naccepted=true\n;" + std::string(1100, 'x') + "\n", QualityConsent::UNKNOWN},
        {"[quality\n", QualityConsent::UNKNOWN},
    };
    EXPECT_EQ(QualityConsent().decision(), QualityConsent::UNKNOWN);
    for (const Case& c : cases) {
        write(c.text);
        QualityConsent consent;
        EXPECT_EQ(consent.decision(), c.decision) << c.text.substr(0, 40);
        EXPECT_EQ(consent.permitted(), c.decision == QualityConsent::ACCEPTED);
    }
}

TEST_F(QualityConsentTest, ChoicesPersistAndFailedSavesStayRefused) {
    QualityConsent consent;
    ASSERT_EQ(consent.choose(true), Status::Ok);
    EXPECT_TRUE(QualityConsent().permitted());
    ASSERT_EQ(consent.choose(false), Status::Ok);
    EXPECT_FALSE(consent.permitted());
    EXPECT_EQ(QualityConsent().decision(), QualityConsent::REFUSED);

    // The parent directory does not exist, so every save fails. A failed acceptance must end as
    // REFUSED, and saving must not create the directory.
    QualityConsent lost("missing/quality_consent.cfg");
    EXPECT_NE(lost.choose(true), Status::Ok);
    EXPECT_FALSE(lost.permitted());
    EXPECT_EQ(lost.decision(), QualityConsent::REFUSED);
    EXPECT_NE(lost.choose(false), Status::Ok);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

}  // namespace
}  // namespace velkstra::game
