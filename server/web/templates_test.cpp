/*
 * Adds small templates from strings and checks the rendered text, or that adding or rendering
 * fails.
 */
#include "server/web/templates.h"

#include <gtest/gtest.h>

namespace vakor::web {
namespace {

TEST(Templates, ValuesAreEscapedIncludesShareThemAndSectionsFollowThem) {
    TemplateSet set;
    // The note at the start must leave nothing behind, not even a space. The section sits inside
    // the tag, so without it the output is a bare "<a>".
    ASSERT_TRUE(set.add("partials/nav.html", "{{! the navigation }}<a{{#nav_calls}} class=\"active\"{{/nav_calls}}>{{user}}</a>"));
    ASSERT_TRUE(set.add("page.html", "<p>{{> partials/nav.html}}</p>"));

    auto marked = set.render("page.html", {{"user", "<b>علی</b>"}, {"nav_calls", "1"}});
    ASSERT_TRUE(marked) << marked.error().message;
    EXPECT_EQ(*marked, "<p><a class=\"active\">&lt;b&gt;علی&lt;/b&gt;</a></p>");

    auto unmarked = set.render("page.html", {{"user", "x"}, {"nav_calls", ""}});
    ASSERT_TRUE(unmarked);
    EXPECT_EQ(*unmarked, "<p><a>x</a></p>");
}

TEST(Templates, NestedSectionsAreLeftOutWithTheirOuterOne) {
    TemplateSet set;
    ASSERT_TRUE(set.add("t.html", "[{{#a}}A{{#b}}B{{/b}}{{/a}}]"));
    EXPECT_EQ(*set.render("t.html", {{"a", "1"}, {"b", "1"}}), "[AB]");
    EXPECT_EQ(*set.render("t.html", {{"a", "1"}}), "[A]");
    // b has a value but stands inside a, which has none, so nothing between the brackets is
    // written.
    EXPECT_EQ(*set.render("t.html", {{"b", "1"}}), "[]");
}

TEST(Templates, BrokenSectionsMissingIncludesAndLoopsAreErrors) {
    TemplateSet set;
    EXPECT_FALSE(set.add("open.html", "{{#a}}x"));
    EXPECT_FALSE(set.add("crossed.html", "{{#a}}{{#b}}{{/a}}{{/b}}"));
    EXPECT_FALSE(set.add("stray.html", "{{/a}}"));
    EXPECT_FALSE(set.add("unclosed.html", "{{ a"));

    // Bad nesting is refused by add, but a missing include or a loop passes it and fails only in
    // render.
    ASSERT_TRUE(set.add("missing.html", "{{> partials/none.html}}"));
    EXPECT_FALSE(set.render("missing.html", {}));
    ASSERT_TRUE(set.add("loop.html", "{{> loop.html}}"));
    EXPECT_FALSE(set.render("loop.html", {}));
}

}  // namespace
}  // namespace vakor::web
