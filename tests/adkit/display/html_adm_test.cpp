/*
 * Checks how image addresses are collected from ad markup. A helper parses one string with a new
 * parser and returns its list, which is compared in order. The failing cases use the parser
 * directly, because what it still holds after the exception matters too.
 */
#include "adkit/display/html_adm.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using VorsaSdkScript::Display::HtmlAdm;
using Sources = std::vector<std::string>;

Sources sourcesOf(const std::string& markup) {
    HtmlAdm adm;
    adm.ParseAdmSrc(markup);
    return adm.srcList;
}

TEST(HtmlAdmTest, EveryImgInDocumentOrderAtAnyDepth) {
    EXPECT_EQ(
        sourcesOf(R"(<img src="http://a/1.png"><div><p><img src="http://a/2.png"></p></div><img src='http://a/3'>)"),
        (Sources{"http://a/1.png", "http://a/2.png", "http://a/3"}));
}

TEST(HtmlAdmTest, UppercaseTagsAndAttributes) {
    EXPECT_EQ(sourcesOf(R"(<HTML><BODY><IMG SRC="http://a/X.PNG"><Img Src=http://a/y></BODY></HTML>)"),
              (Sources{"http://a/X.PNG", "http://a/y"}));
}

TEST(HtmlAdmTest, ImgInsideTables) {
    // An img straight inside a table is moved out of it by the HTML5 rules (foster parenting);
    // the walk still finds both, in the order the parser builds them.
    const Sources found = sourcesOf(
        R"(<table><tr><td><img src="http://a/cell.png"></td></tr></table><table><img src="http://a/fostered.png"></table>)");
    EXPECT_EQ(found, (Sources{"http://a/cell.png", "http://a/fostered.png"}));
}

TEST(HtmlAdmTest, MarkupEscapedTwiceGivesThePlainAddress) {
    // The raw string keeps the backslashes, so the parser really receives escaped quotes and has
    // to drop both from the address.
    EXPECT_EQ(sourcesOf(R"(<img src=\"http://a/c.png?x=1\"><img src=\"http://a/p?price=${AUCTION_PRICE}\">)"),
              (Sources{"http://a/c.png?x=1", "http://a/p?price=${AUCTION_PRICE}"}));
}

TEST(HtmlAdmTest, CharacterReferencesStayAsWritten) {
    EXPECT_EQ(sourcesOf(R"(<img src="http://a/c?x=1&amp;y=2&quot;">)"), (Sources{"http://a/c?x=1&amp;y=2&quot;"}));
}

TEST(HtmlAdmTest, BrokenMarkupIsReadLeniently) {
    // The first tag lacks its closing bracket but still ends at the next one; the last tag runs
    // into the end of the input and yields no element.
    EXPECT_EQ(sourcesOf(R"(<div><img src="http://a/1.png" <p>text</div></span><img src="http://a/2.png)"),
              (Sources{"http://a/1.png"}));
    EXPECT_EQ(sourcesOf("<<img src=http://a/x>><img/src=http://a/y><img src=\"http://a/z\"/"),
              (Sources{"http://a/x", "http://a/y"}));
}

TEST(HtmlAdmTest, NoImgFails) {
    HtmlAdm adm;
    EXPECT_THROW(adm.ParseAdmSrc("<div><p>no images</p></div>"), std::runtime_error);
    EXPECT_THROW(adm.ParseAdmSrc(""), std::runtime_error);
    EXPECT_TRUE(adm.srcList.empty());
}

TEST(HtmlAdmTest, AnImgWithoutSrcFailsAtThatElement) {
    HtmlAdm adm;
    EXPECT_THROW(adm.ParseAdmSrc(R"(<img src="http://a/1"><img alt="x"><img src="http://a/3">)"), std::runtime_error);
    // What was found before the failing element stays, and the third image is never reached.
    EXPECT_EQ(adm.srcList, (Sources{"http://a/1"}));
}

TEST(HtmlAdmTest, DeepNestingDoesNotExhaustTheStack) {
    std::string markup;
    // None of the 5000 elements is closed, so the image lies that many levels deep; a walk that
    // called itself per level would need as many stack frames.
    for (int i = 0; i < 5000; ++i) markup += "<div>";
    markup += R"(<img src="http://a/deep">)";
    EXPECT_EQ(sourcesOf(markup), (Sources{"http://a/deep"}));
}

}  // namespace
