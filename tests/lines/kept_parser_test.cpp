// The parser kept between catalogue downloads.
#include "lines/kept_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/wait.h"

namespace tamsor::lines {
namespace {

std::unique_ptr<simdjson::dom::parser> ParserThatRead(size_t bytes) {
    auto parser = std::make_unique<simdjson::dom::parser>();
    const std::string text = "[\"" + std::string(bytes, 'x') + "\"]";
    simdjson::dom::element root;
    EXPECT_EQ(parser->parse(text).get(root), simdjson::SUCCESS);
    return parser;
}

TEST(KeptParserTest, LendsTheKeptParserAndKeepsTheLargerOfTwo) {
    KeptParser keeper(std::chrono::hours(1));
    EXPECT_FALSE(keeper.Holding());
    keeper.Give(ParserThatRead(100));
    ASSERT_TRUE(keeper.Holding());

    // Two downloads at once: the first gets the kept parser, the second a new one.
    auto first = keeper.Take();
    EXPECT_FALSE(keeper.Holding());
    auto second = keeper.Take();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_GE(first->capacity(), 100u);

    // Whichever order they come back in, the one with the larger buffers stays.
    auto* larger = first.get();
    keeper.Give(std::move(first));
    keeper.Give(std::move(second));
    EXPECT_EQ(keeper.Take().get(), larger);

    auto bigger = ParserThatRead(100000);
    auto* biggest = bigger.get();
    keeper.Give(ParserThatRead(10));
    keeper.Give(std::move(bigger));
    EXPECT_EQ(keeper.Take().get(), biggest);
}

TEST(KeptParserTest, ReleasesTheParserAfterAQuietSpell) {
    KeptParser keeper(std::chrono::milliseconds(20));
    keeper.Give(ParserThatRead(1000));
    EXPECT_TRUE(tamsor::testing::WaitUntil([&] { return !keeper.Holding(); }));
    // A parser given back later is kept again, and released again.
    keeper.Give(keeper.Take());
    EXPECT_TRUE(tamsor::testing::WaitUntil([&] { return !keeper.Holding(); }));
}

}  // namespace
}  // namespace tamsor::lines
