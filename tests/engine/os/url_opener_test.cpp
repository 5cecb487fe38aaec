// The desktop's URL opener hands over https addresses only, and nothing that the opener's command
// line could read as more than one address.
#include "engine/os/url_opener.hpp"

#include <gtest/gtest.h>

#include "support/stand_in_opener.hpp"

namespace velkstra::test_support {
namespace {

TEST(UrlOpener, OnlyAPlainHttpsAddressReachesTheOpener) {
    StandInOpener opener;
    for (const char* refused : {"http://velkstra.app/confidentialite", "file:///etc/passwd", "https://", "https://a b",
                                "https://a\n--help", "-https://velkstra.app", ""}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(url_opener::open(refused));
    }
    EXPECT_TRUE(url_opener::open("https://velkstra.app/confidentialite"));
    EXPECT_EQ(opener.opened(), "https://velkstra.app/confidentialite") << "only the accepted address arrives";
}

}  // namespace
}  // namespace velkstra::test_support
