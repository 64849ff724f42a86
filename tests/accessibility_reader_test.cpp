// The accessible object under the pointer: its four properties, the role text and the
// one text that stands for the object.
#include "explore/accessibility_reader.h"

#include "explore_fixture.h"

namespace orv::explore_test {
namespace {

struct Fields {
  std::string name, role, description, value, text;
  bool operator==(const Fields&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Fields& f) {
  return os << "{" << f.name << "|" << f.role << "|" << f.description << "|" << f.value << "|" << f.text << "}";
}
Fields Read(Mouse& m) {
  const auto& a = m.acc;
  return {a.maccName, a.maccRole, a.maccDescription, a.maccValue, a.maccText};
}

TEST(AccessibilityReader, ChoosesTheTextThatStandsForTheObject) {
  struct Case {
    const char* label;
    const char* className;
    Json accessible;
    Fields expected;
  };
  const Case cases[] = {
      {"an edit field with a label as its name: the text it holds",
       "Edit",
       {{"name", "File name:"}, {"role", 42}, {"value", "notes.txt"}},
       {"File name:", "editable text", "", "notes.txt", "notes.txt"}},
      {"no value: the name",
       "Button",
       {{"name", "Save"}, {"role", 43}, {"description", "Saves the file"}},
       {"Save", "push button", "Saves the file", "", "Save"}},
      {"a blank value does not count",
       "Button",
       {{"name", "Save"}, {"role", 43}, {"value", "   "}},
       {"Save", "push button", "", "   ", "Save"}},
      {"a tree view item: its name even with a value",
       "SysTreeView32",
       {{"name", "Documents"}, {"role", 36}, {"value", "2"}},
       {"Documents", "outline item", "", "2", "Documents"}},
      {"a blank name and no value: nothing",
       "Static",
       {{"name", "   "}, {"role", 41}},
       {"   ", "text", "", "", ""}},
      {"a property that cannot be read stays empty, the others are read",
       "Edit",
       {{"name", "Search"}, {"role", 42}, {"value", "cats"}, {"description", "d"}, {"fail", {"value"}}},
       {"Search", "editable text", "d", "", "Search"}},
      {"a role that cannot be read gives no role text",
       "Edit",
       {{"name", "Search"}, {"role", 42}, {"fail", {"role"}}},
       {"Search", "", "", "", "Search"}},
      {"a role the system has no text for",
       "Edit",
       {{"name", "Odd"}, {"role", 999}},
       {"Odd", "", "", "", "Odd"}},
  };
  for (const auto& c : cases) {
    ExploreRun r(Desktop(Json::array(
        {{{"id", "earlier"}, {"class", "Static"}, {"rect", {0, 0, 100, 100}},
          {"accessible", {{"name", "Old"}, {"role", 10}, {"description", "old"}, {"value", "old"}}}},
         {{"id", "w"}, {"class", c.className}, {"rect", {200, 0, 100, 100}}, {"accessible", c.accessible}}})));
    // What the object read before left behind never survives a property that fails.
    r.IdentifyAt({10, 10});
    r.IdentifyAt({210, 10});
    EXPECT_EQ(Read(r.m()), c.expected) << c.label;
  }
}

TEST(AccessibilityReader, NoObjectAtThePointLeavesAllFiveFieldsEmpty) {
  ExploreRun r(Desktop(Json::array(
      {{{"id", "earlier"}, {"class", "Button"}, {"text", "OK"}, {"rect", {0, 0, 100, 100}}},
       {{"id", "none"}, {"class", "Static"}, {"text", "Ready"}, {"rect", {200, 0, 100, 100}}, {"accessible", nullptr}}})));
  r.IdentifyAt({10, 10});
  EXPECT_EQ(Read(r.m()), (Fields{"OK", "client", "", "", "OK"}));
  r.IdentifyAt({210, 10});
  EXPECT_EQ(Read(r.m()), Fields{});
  // The reader that runs next falls back on the window text.
  EXPECT_EQ(r.Spoken().back(), Said("Ready"));
}

TEST(AccessibilityReader, RoleTextFitsA128CharacterBufferAndEndsAtItsFirstNul) {
  const std::string longRole(200, 'r');
  ExploreRun r(Desktop(Json::array({{{"id", "a"}, {"class", "Static"}, {"rect", {0, 0, 100, 100}},
                                     {"accessible", {{"name", "A"}, {"role", 70}}}},
                                    {{"id", "b"}, {"class", "Static"}, {"rect", {200, 0, 100, 100}},
                                     {"accessible", {{"name", "B"}, {"role", 71}}}}}),
                       {{"role_texts", {{"70", longRole}, {"71", std::string("knob\0dial", 9)}}}}));
  r.IdentifyAt({10, 10});
  EXPECT_EQ(r.m().acc.maccRole, std::string(127, 'r'));
  r.IdentifyAt({210, 10});
  EXPECT_EQ(r.m().acc.maccRole, "knob");
}

TEST(AccessibilityReader, EmptiesTheTopWindowCaptionAndReleasesTheObjectEveryTime) {
  ExploreRun r(Desktop(Json::array({{{"id", "a"}, {"class", "Static"}, {"text", "A"}, {"rect", {0, 0, 100, 100}}}})));
  r.m().dispatcher.TopWindowCaption = "TaskBar";
  r.m().acc.ReadAccessibleObject({10, 10});
  EXPECT_EQ(r.m().dispatcher.TopWindowCaption, "");
  EXPECT_EQ(r.m().acc.maccText, "A");
  EXPECT_EQ(r.desk().accessibleObjectsAlive, 0);
}

}  // namespace
}  // namespace orv::explore_test
