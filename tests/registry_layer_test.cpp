// The registry layer and the start-with-Windows commands, on the simulated registry.
#include <gtest/gtest.h>

#include "scenario/run_description.h"
#include "scenario/runner.h"
#include "platform/windows/start_at_logon.h"
#include "platform/windows/win_constants.h"
#include "text/text.h"

namespace orv {
namespace {

using sim::Json;
using sim::SimRegKey;
using sim::SimSession;

// The simulated key at a root and a subkey path; nullptr when it does not exist.
SimRegKey* FindKey(sim::SimPersistent& registry, RegKey root, const std::string& subKey) {
  auto it = registry.registryRoots.find(root);
  if (it == registry.registryRoots.end()) return nullptr;
  SimRegKey* k = it->second.get();
  for (const auto& part : text::SplitLines(text::Replace(subKey, "\\", "\n"))) {
    auto c = k->subKeys.find(text::ToLower(part));
    if (c == k->subKeys.end()) return nullptr;
    k = c->second.get();
  }
  return k;
}

class Registry : public ::testing::Test {
 protected:
  RegistryLayer& reg() { return s.desk().logon().Layer(); }
  SimRegKey* Key(RegKey root, const std::string& subKey = "") { return FindKey(s.desk().persistent, root, subKey); }
  const sim::SimRegValue* Value(RegKey root, const std::string& subKey, const std::string& name) {
    SimRegKey* k = Key(root, subKey);
    if (!k) return nullptr;
    auto it = k->values.find(text::ToLower(name));
    return it == k->values.end() ? nullptr : &it->second;
  }
  std::vector<std::string> Ops() {
    std::vector<std::string> out;
    for (const auto& e : s.Events("registry")) out.push_back(e["op"].get<std::string>() + " " + e["key"].get<std::string>());
    return out;
  }
  void ExpectError(std::uint32_t number, const std::string& source, const std::string& description) {
    EXPECT_EQ(reg().Error.Number, number);
    EXPECT_EQ(reg().Error.Source, source);
    EXPECT_EQ(reg().Error.Description, description);
  }
  void ExpectNoError() { ExpectError(0, "", ""); }
  SimSession s;
};

TEST_F(Registry, RootNamesAndShortFormsInAnyCaseWithOneLeadingBackslash) {
  const std::pair<const char*, RegKey> cases[] = {
      {"HKEY_CLASSES_ROOT\\x", win::HKEY_CLASSES_ROOT}, {"HKCR", win::HKEY_CLASSES_ROOT},
      {"HKEY_CURRENT_USER\\x", win::HKEY_CURRENT_USER}, {"hkcu\\x", win::HKEY_CURRENT_USER},
      {"HKEY_LOCAL_MACHINE", win::HKEY_LOCAL_MACHINE},  {"\\HKLM\\SOFTWARE\\Test", win::HKEY_LOCAL_MACHINE},
      {"hklm\\SOFTWARE", win::HKEY_LOCAL_MACHINE},      {"Hkey_Users\\x", win::HKEY_USERS},
      {"HKU", win::HKEY_USERS},                         {"HKEY_CURRENT_CONFIG\\x", win::HKEY_CURRENT_CONFIG},
      {"\\hkcc", win::HKEY_CURRENT_CONFIG},             {"HKEY_DYN_DATA\\x", win::HKEY_DYN_DATA},
      {"HKDD\\x", win::HKEY_DYN_DATA},
  };
  for (const auto& [path, root] : cases) {
    reg().Error = {};
    EXPECT_EQ(reg().ParseRegistryRoot(path), root) << path;
    ExpectNoError();
  }
  // Unknown roots, a second leading backslash, and a root written inside a longer word.
  for (const char* path : {"HKEY_LOCAL\\SOFTWARE", "\\\\HKLM\\SOFTWARE", "HKLMX\\SOFTWARE", "", "SOFTWARE\\HKLM"}) {
    EXPECT_EQ(reg().ParseRegistryRoot(path), 0u) << path;
    ExpectError(0x80040002u, "Registry", "Invalid Key root.");
  }
}

TEST_F(Registry, SubKeyPathAndTrailingBackslash) {
  const std::pair<const char*, const char*> subKeys[] = {
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Test", "SOFTWARE\\Test"},
      {"\\HKLM\\SOFTWARE\\Test", "SOFTWARE\\Test"},
      {"HKLM", ""},
      {"\\HKLM", ""},
      {"HKLM\\", ""},
      {"HKCU\\Soft ware\\", "Soft ware\\"},
      {"", ""},
      {"\\", ""},
  };
  for (const auto& [path, sub] : subKeys) EXPECT_EQ(RegistryLayer::GetSubKeyPath(path), sub) << path;
  EXPECT_EQ(RegistryLayer::AddTrailingBackslash("HKCU\\A"), "HKCU\\A\\");
  EXPECT_EQ(RegistryLayer::AddTrailingBackslash("HKCU\\A\\"), "HKCU\\A\\");
  EXPECT_EQ(RegistryLayer::AddTrailingBackslash(""), "\\");
}

TEST_F(Registry, ThreeFormsOfAPathAddressOneKey) {
  reg().SetRegistryValue("\\HKLM\\SOFTWARE\\Test", "a", std::string("1"));
  reg().SetRegistryValue("hklm\\SOFTWARE\\Test", "b", std::string("2"));
  reg().SetRegistryValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Test", "c", std::string("3"));
  ExpectNoError();
  SimRegKey* k = Key(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Test");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->values.size(), 3u);
  EXPECT_EQ(Ops(), (std::vector<std::string>{"create_key HKEY_LOCAL_MACHINE\\SOFTWARE",
                                             "create_key HKEY_LOCAL_MACHINE\\SOFTWARE\\Test",
                                             "set_value HKEY_LOCAL_MACHINE\\SOFTWARE\\Test",
                                             "set_value HKEY_LOCAL_MACHINE\\SOFTWARE\\Test",
                                             "set_value HKEY_LOCAL_MACHINE\\SOFTWARE\\Test"}));
}

TEST_F(Registry, ARootAloneSetsTheValueOnTheRootKeyItself) {
  reg().SetRegistryValue("HKCU", "Top", std::int32_t{7});
  ExpectNoError();
  const auto* v = Value(win::HKEY_CURRENT_USER, "", "Top");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, win::REG_DWORD);
  EXPECT_TRUE(Key(win::HKEY_CURRENT_USER)->subKeys.empty());
}

// The type chosen from the value (type 0) or asked for, and the bytes written.
struct ValueCase {
  const char* name;
  RegistryValue value;
  std::uint32_t type;
  std::uint32_t storedType;  // 0: nothing is written
  std::vector<std::uint8_t> bytes;
  std::uint32_t error;  // 0, or the layer's error number
};

std::vector<std::uint8_t> Wide(const std::u16string& s) {
  std::vector<std::uint8_t> b;
  for (char16_t c : s) {
    b.push_back(static_cast<std::uint8_t>(c & 0xFF));
    b.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  b.push_back(0);
  b.push_back(0);
  return b;
}

TEST_F(Registry, ValueTypesAndBytes) {
  constexpr std::uint32_t kMismatch = 0x80040003, kNoType = 0x80040004;
  const ValueCase cases[] = {
      {"text", std::string("Orvella.exe"), 0, win::REG_SZ, Wide(u"Orvella.exe"), 0},
      {"text_from_literal", "abc", 0, win::REG_SZ, Wide(u"abc"), 0},
      {"text_beyond_ascii", std::string("Caf\u00e9 \u20ac"), 0, win::REG_SZ, Wide(u"Caf\u00e9 \u20ac"), 0},
      {"empty_text", std::string(), 0, win::REG_SZ, {0, 0}, 0},
      {"int32_258", 258, 0, win::REG_DWORD, {0x02, 0x01, 0x00, 0x00}, 0},
      {"int16", std::int16_t{0x1234}, 0, win::REG_DWORD, {0x34, 0x12, 0x00, 0x00}, 0},
      {"negative_is_twos_complement", std::int16_t{-2}, 0, win::REG_DWORD, {0xFE, 0xFF, 0xFF, 0xFF}, 0},
      {"true_all_bits", true, 0, win::REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
      {"false", false, 0, win::REG_DWORD, {0, 0, 0, 0}, 0},
      {"byte_is_binary", std::uint8_t{0x7F}, 0, win::REG_BINARY, {0x7F}, 0},
      {"array_in_index_order", RegBytes{1, 2, 0, 255}, 0, win::REG_BINARY, {1, 2, 0, 255}, 0},
      {"empty_array", RegBytes{}, 0, win::REG_BINARY, {}, 0},
      {"double_as_text", 2.5, 0, win::REG_SZ, Wide(u"2.5"), 0},
      {"single_as_text", 0.1f, 0, win::REG_SZ, Wide(u"0.1"), 0},
      {"currency_as_text", RegCurrency{-12345600}, 0, win::REG_SZ, Wide(u"-1234.56"), 0},
      {"date_as_text", RegDate{2024, 3, 9, 14, 5, 0}, 0, win::REG_SZ, Wide(u"2024-03-09 14:05:00"), 0},
      {"empty_as_text", RegEmpty{}, 0, win::REG_SZ, {0, 0}, 0},
      {"null_has_no_type", RegNull{}, 0, 0, {}, kNoType},
      // Types asked for.
      {"number_as_text", 258, win::REG_SZ, win::REG_SZ, Wide(u"258"), 0},
      {"numeric_text_as_dword", std::string(" 258 "), win::REG_DWORD, win::REG_DWORD, {0x02, 0x01, 0, 0}, 0},
      {"largest_dword", 4294967295.0, win::REG_DWORD, win::REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
      {"half_rounds_to_even", 2.5, win::REG_DWORD, win::REG_DWORD, {2, 0, 0, 0}, 0},
      {"byte_as_dword", std::uint8_t{9}, win::REG_DWORD, win::REG_DWORD, {9, 0, 0, 0}, 0},
      {"text_not_a_number", std::string("abc"), win::REG_DWORD, 0, {}, kMismatch},
      {"too_large_for_dword", 4294967296.0, win::REG_DWORD, 0, {}, kMismatch},
      {"array_as_text", RegBytes{1}, win::REG_SZ, 0, {}, kMismatch},
      {"text_as_binary", std::string("ab"), win::REG_BINARY, 0, {}, kMismatch},
      {"expand_sz_not_offered", std::string("x"), 2, 0, {}, kNoType},
      {"multi_sz_not_offered", std::string("x"), 7, 0, {}, kNoType},
  };
  for (const auto& c : cases) {
    reg().SetRegistryValue("HKCU\\Software\\Orvella Test", c.name, c.value, c.type);
    const auto* v = Value(win::HKEY_CURRENT_USER, "Software\\Orvella Test", c.name);
    if (c.storedType == 0) {
      EXPECT_EQ(v, nullptr) << c.name;
    } else {
      ASSERT_NE(v, nullptr) << c.name;
      EXPECT_EQ(v->type, c.storedType) << c.name;
      EXPECT_EQ(v->data, c.bytes) << c.name;
    }
    EXPECT_EQ(reg().Error.Number, c.error) << c.name;
    if (c.error) {
      EXPECT_EQ(reg().Error.Source, "Registry [Let ValueOf]") << c.name;
    }
  }
  // The key itself is created before the type is looked at.
  EXPECT_NE(Key(win::HKEY_CURRENT_USER, "Software\\Orvella Test"), nullptr);
  reg().SetRegistryValue("HKCU\\Software\\Other", "n", RegNull{});
  EXPECT_NE(Key(win::HKEY_CURRENT_USER, "Software\\Other"), nullptr);
  ExpectError(0x80040004u, "Registry [Let ValueOf]", "Type passed doesn't exist. Use STRING, DWORD or BINARY.");
  reg().SetRegistryValue("HKCU\\Software\\Other", "n", std::string("abc"), win::REG_DWORD);
  ExpectError(0x80040003u, "Registry [Let ValueOf]", "Type passed doesn't match Value passed.");
  // A later success clears the error state.
  reg().SetRegistryValue("HKCU\\Software\\Other", "n", 1);
  ExpectNoError();
}

TEST_F(Registry, UnknownRootChangesNothingAndKeepsItsError) {
  reg().SetRegistryValue("HKEY_NOWHERE\\Software", "x", std::string("y"));
  ExpectError(0x80040002u, "Registry", "Invalid Key root.");
  reg().DeleteRegistryEntry("HKXX\\Software");
  ExpectError(0x80040002u, "Registry", "Invalid Key root.");
  EXPECT_TRUE(s.Events("registry").empty());
}

TEST_F(Registry, DeletingAValueThatDoesNotExistRecordsItAndChangesNothing) {
  reg().SetRegistryValue("HKCU\\Software\\T", "kept", std::string("v"));
  const auto before = s.Events("registry").size();
  reg().DeleteRegistryEntry("HKCU\\Software\\T", std::string("absent"));
  ExpectError(2, "Registry[API Call]", "Key/Value does not exist.");
  EXPECT_EQ(s.Events("registry").size(), before);
  EXPECT_NE(Value(win::HKEY_CURRENT_USER, "Software\\T", "kept"), nullptr);
  // A key that does not exist, with or without a value name.
  reg().DeleteRegistryEntry("HKCU\\Software\\Missing", std::string("x"));
  ExpectError(2, "Registry[API Call]", "Key/Value does not exist.");
  reg().DeleteRegistryEntry("HKCU\\Software\\Missing");
  ExpectError(2, "Registry[API Call]", "Key/Value does not exist.");
  EXPECT_EQ(s.Events("registry").size(), before);
}

TEST_F(Registry, DeletingAValueLeavesTheKeyAndItsOtherValues) {
  reg().SetRegistryValue("HKCU\\Software\\T", "a", 1);
  reg().SetRegistryValue("HKCU\\Software\\T", "", std::string("default"));
  reg().DeleteRegistryEntry("HKCU\\Software\\T", std::string(""));  // the default value, not the key
  ExpectNoError();
  ASSERT_NE(Key(win::HKEY_CURRENT_USER, "Software\\T"), nullptr);
  EXPECT_EQ(Value(win::HKEY_CURRENT_USER, "Software\\T", ""), nullptr);
  EXPECT_NE(Value(win::HKEY_CURRENT_USER, "Software\\T", "a"), nullptr);
}

TEST_F(Registry, DeletingAKeyRemovesEverySubkeyAtEveryDepthFirst) {
  for (const char* path : {"HKCU\\Software\\T\\A\\B\\C", "HKCU\\Software\\T\\A\\D", "HKCU\\Software\\T\\E",
                           "HKCU\\Software\\Tx"}) {
    reg().SetRegistryValue(path, "v", 1);
  }
  reg().SetRegistryValue("HKCU\\Software\\T", "v", 1);
  const auto before = s.Events("registry").size();
  reg().DeleteRegistryEntry("hkcu\\Software\\T");
  ExpectNoError();
  EXPECT_EQ(Key(win::HKEY_CURRENT_USER, "Software\\T"), nullptr);
  EXPECT_NE(Key(win::HKEY_CURRENT_USER, "Software\\Tx"), nullptr);  // a sibling with a longer name stays
  std::vector<std::string> deleted;
  const auto events = s.Events("registry");
  for (std::size_t i = before; i < events.size(); ++i) {
    EXPECT_EQ(events[i]["op"], "delete_key");
    deleted.push_back(events[i]["key"].get<std::string>());
  }
  EXPECT_EQ(deleted, (std::vector<std::string>{
                         "HKEY_CURRENT_USER\\Software\\T\\A\\B\\C", "HKEY_CURRENT_USER\\Software\\T\\A\\B",
                         "HKEY_CURRENT_USER\\Software\\T\\A\\D", "HKEY_CURRENT_USER\\Software\\T\\A",
                         "HKEY_CURRENT_USER\\Software\\T\\E", "HKEY_CURRENT_USER\\Software\\T"}));
}

TEST_F(Registry, ARootKeyIsNeverEmptied) {
  reg().SetRegistryValue("HKCU\\Software\\T", "v", 1);
  const auto before = s.Events("registry").size();
  for (const char* root : {"HKCU", "\\HKEY_CURRENT_USER", "HKCU\\"}) {
    reg().DeleteRegistryEntry(root);
    ExpectError(5, "Registry[API Call]", "Access to Registry Denied.");
  }
  EXPECT_EQ(s.Events("registry").size(), before);
  EXPECT_NE(Key(win::HKEY_CURRENT_USER, "Software\\T"), nullptr);
}

TEST_F(Registry, DeniedRootRecordsTheFirstFailure) {
  s.desk().registryDeniedRoots.insert("HKEY_LOCAL_MACHINE");
  reg().SetRegistryValue("HKLM\\SOFTWARE\\T", "v", 1);
  ExpectError(5, "Registry[API Call]", "Access to Registry Denied.");
  reg().DeleteRegistryEntry("HKLM\\SOFTWARE\\T", std::string("v"));
  ExpectError(5, "Registry[API Call]", "Access to Registry Denied.");
  EXPECT_TRUE(s.Events("registry").empty());
}

TEST_F(Registry, SystemResultsAndLayerErrors) {
  const std::pair<std::int32_t, const char*> results[] = {
      {2, "Key/Value does not exist."},   {5, "Access to Registry Denied."}, {14, "Out of memory."},
      {87, "Invalid Parameter."},         {1009, "Corrupt Registry Database!"}, {1010, "Key name is bad."},
      {1011, "Cannot Open Key."},         {1012, "Cannot Read Key."},        {1013, "Cannot Write Key."},
      {6, "Undefined key error code!"},   {234, "Undefined key error code!"},
  };
  for (const auto& [result, description] : results) {
    reg().CheckRegistryResult(result);
    ExpectError(static_cast<std::uint32_t>(result), "Registry[API Call]", description);
    EXPECT_TRUE(reg().Error.Failed());
  }
  reg().CheckRegistryResult(0);
  ExpectNoError();
  EXPECT_FALSE(reg().Error.Failed());

  const std::tuple<RegistryErrorCode, std::uint32_t, const char*, const char*> raised[] = {
      {RegistryErrorCode::NoCurrentKey, 0x80040001, "Registry", "No current Key."},
      {RegistryErrorCode::InvalidKeyRoot, 0x80040002, "Registry", "Invalid Key root."},
      {RegistryErrorCode::TypeMismatch, 0x80040003, "Registry [Let ValueOf]", "Type passed doesn't match Value passed."},
      {RegistryErrorCode::NoSuchType, 0x80040004, "Registry [Let ValueOf]",
       "Type passed doesn't exist. Use STRING, DWORD or BINARY."},
  };
  for (const auto& [code, number, source, description] : raised) {
    reg().RaiseRegistryError(code);
    ExpectError(number, source, description);
  }
}

// --- start with Windows --------------------------------------------------------------------

class AutoStartCommands : public ::testing::Test {
 protected:
  static constexpr const char* kRun = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void Start(const std::vector<std::string>& commands, Json extra = Json::object()) {
    Json timeline = Json::array(), dialogs = Json::array();
    int at = 100;
    for (const auto& c : commands) {
      timeline.push_back({{"at", at}, {"command", c}});
      dialogs.push_back({{"answer", "ok"}});
      at += 300;
    }
    const Json run =
        sim::SecondStart(sim::LayOver({{"end_ms", 2000}, {"timeline", timeline}, {"dialogs", dialogs}}, extra), "x");
    // The registry lasts from one start to the next, as on the machine.
    s = std::make_unique<SimSession>(run, dir_ / std::to_string(++runs_), registry_);
    s->RunAll();
  }
  const sim::SimRegValue* RunValue(RegKey root = win::HKEY_LOCAL_MACHINE) {
    SimRegKey* k = FindKey(registry_, root, kRun);
    if (!k) return nullptr;
    auto v = k->values.find("orvella");
    return v == k->values.end() ? nullptr : &v->second;
  }
  // A Run value left by an earlier start.
  void Seed(RegKey root) {
    auto& slot = registry_.registryRoots[root];
    if (!slot) slot = std::make_unique<SimRegKey>();
    SimRegKey* k = slot.get();
    for (const auto& part : text::SplitLines(text::Replace(kRun, "\\", "\n"))) {
      auto& sub = k->subKeys[text::ToLower(part)];
      if (!sub) {
        sub = std::make_unique<SimRegKey>();
        sub->name = part;
      }
      k = sub.get();
    }
    k->values["orvella"] = sim::SimRegValue{win::REG_SZ, Wide(u"\"C:\\Program Files\\Orvella\\Orvella.exe\"")};
    k->valueNames["orvella"] = "Orvella";
  }
  std::vector<std::string> Prompts() {
    std::vector<std::string> out;
    for (const auto& d : s->Events("dialog")) out.push_back(d["prompt"].get<std::string>());
    return out;
  }
  sim::SimPersistent registry_;
  std::filesystem::path dir_ = sim::MakeTempDir("orvella-autostart");
  int runs_ = 0;
  std::unique_ptr<SimSession> s;
};

const std::string kOnPrompt =
    "Now Orvella will start automatically every time Windows is loaded.\r\n"
    "To make it NOT start automatically, see the Program menu above.";
const std::string kOffPrompt =
    "Now Orvella will NOT start automatically every time Windows is loaded.\r\n"
    "To make it start automatically, see the Program menu above.";

TEST_F(AutoStartCommands, MakeAutoStartTwiceLeavesOneValueWithTheQuotedExecutablePath) {
  Start({"mnuProgramMakeAutoStart", "mnuProgramMakeAutoStart"});
  const auto* v = RunValue();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, win::REG_SZ);
  EXPECT_EQ(v->data, Wide(u"\"C:\\Program Files\\Orvella\\Orvella.exe\""));
  auto sets = s->Events("registry");
  ASSERT_FALSE(sets.empty());
  EXPECT_EQ(sets.back()["name"], "Orvella");
  EXPECT_EQ(sets.back()["text"], "\"C:\\Program Files\\Orvella\\Orvella.exe\"");
  auto dialogs = s->Events("dialog");
  ASSERT_EQ(dialogs.size(), 2u);
  for (const auto& d : dialogs) {
    EXPECT_EQ(d["prompt"], kOnPrompt);
    EXPECT_EQ(d["buttons"], 0);
    EXPECT_EQ(d["title"], "Orvella");
  }
  const auto spoken = s->Spoken();
  EXPECT_NE(std::find(spoken.begin(), spoken.end(),
                      "Now Orvella will start automatically every time Windows is loaded. To make it NOT start "
                      "automatically, see the Program menu above. Hit Enter."),
            spoken.end());
  // Neither command writes the settings file (or any other).
  const double ready = s->Events("ready").front()["t"].get<double>();
  for (const auto& w : s->Events("file_write")) EXPECT_LE(w["t"].get<double>(), ready);
}

TEST_F(AutoStartCommands, MakeNotAutoStartWhenNeverOnEndsWithNoValue) {
  Start({"mnuProgramMakeNotAutoStart"});
  EXPECT_EQ(RunValue(), nullptr);
  std::vector<std::string> ops;
  for (const auto& e : s->Events("registry")) ops.push_back(e["op"].get<std::string>());
  // The value is set first, so that there is one to delete.
  ASSERT_GE(ops.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(ops.end() - 2, ops.end()), (std::vector<std::string>{"set_value", "delete_value"}));
  auto dialogs = s->Events("dialog");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]["prompt"], kOffPrompt);
  EXPECT_EQ(s->desk().logon().Layer().Error.Number, 0u);
}

TEST_F(AutoStartCommands, OnThenOffRemovesTheValue) {
  Start({"mnuProgramMakeAutoStart", "mnuProgramMakeNotAutoStart"});
  EXPECT_EQ(RunValue(), nullptr);
  EXPECT_EQ(s->Events("dialog").size(), 2u);
}

// What each command says when it could not do everything it was asked.
const std::string kOnForYouPrompt =
    "Now Orvella will start automatically every time you log on to Windows. "
    "Only an administrator can make it start for every user of this computer.\r\n"
    "To make it NOT start automatically, see the Program menu above.";
const std::string kAlreadyPrompt =
    "Orvella already starts automatically every time Windows is loaded, for every user of this computer.\r\n"
    "Only an administrator can make it NOT start automatically.";
const std::string kNeitherPrompt =
    "Orvella could NOT be made to start automatically, because Windows did not allow the change.\r\n"
    "An administrator can do it, see the Program menu above.";
const std::string kStillPrompt =
    "Orvella will still start automatically every time Windows is loaded, for every user of this computer.\r\n"
    "Only an administrator can make it NOT start automatically.";
const std::string kNotSurePrompt =
    "Orvella could NOT make sure that it no longer starts automatically, because Windows did not allow the "
    "change.\r\n"
    "To try again, see the Program menu above.";

// An account without administrator rights reads the machine-wide key but cannot change
// it: the value goes under the account's own Run key instead, and each command says
// truthfully what was done. An administrator's start for every user is never doubled by
// one of the account's own.
TEST_F(AutoStartCommands, WithoutAdministratorRightsTheAccountsOwnRunKeyAndTheTruth) {
  const Json ordinary = {{"registry_read_only", {"HKEY_LOCAL_MACHINE"}}};
  const Json nothingAllowed = {{"registry_read_only", {"HKEY_LOCAL_MACHINE"}}, {"registry_denied", {"HKEY_CURRENT_USER"}}};
  const Json unreadable = {{"registry_denied", {"HKEY_LOCAL_MACHINE"}}};
  const Json administrator = Json::object();
  struct Case {
    const char* what;
    bool machineBefore, userBefore;
    Json account;
    const char* command;
    std::string prompt;
    bool machineAfter, userAfter;
  };
  const char* on = "mnuProgramMakeAutoStart";
  const char* off = "mnuProgramMakeNotAutoStart";
  const Case cases[] = {
      {"ordinary, on", false, false, ordinary, on, kOnForYouPrompt, false, true},
      {"ordinary, on again", false, true, ordinary, on, kOnForYouPrompt, false, true},
      {"ordinary, off", false, true, ordinary, off, kOffPrompt, false, false},
      {"ordinary, off when never on", false, false, ordinary, off, kOffPrompt, false, false},
      {"ordinary, on for all already", true, false, ordinary, on, kAlreadyPrompt, true, false},
      {"ordinary, off for all", true, true, ordinary, off, kStillPrompt, true, false},
      {"no right at all, on", false, false, nothingAllowed, on, kNeitherPrompt, false, false},
      {"no right at all, off", false, false, nothingAllowed, off, kNotSurePrompt, false, false},
      {"machine key unreadable, on", false, false, unreadable, on, kOnForYouPrompt, false, true},
      {"machine key unreadable, off", false, true, unreadable, off, kNotSurePrompt, false, false},
      {"administrator, on after an ordinary on", false, true, administrator, on, kOnPrompt, true, false},
      {"administrator, off", true, true, administrator, off, kOffPrompt, false, false},
  };
  for (const auto& c : cases) {
    registry_ = sim::SimPersistent{};
    if (c.machineBefore) Seed(win::HKEY_LOCAL_MACHINE);
    if (c.userBefore) Seed(win::HKEY_CURRENT_USER);
    ASSERT_EQ(RunValue() != nullptr, c.machineBefore) << c.what;
    ASSERT_EQ(RunValue(win::HKEY_CURRENT_USER) != nullptr, c.userBefore) << c.what;
    Start({c.command}, c.account);
    EXPECT_EQ(Prompts(), std::vector<std::string>{c.prompt}) << c.what;
    EXPECT_EQ(RunValue() != nullptr, c.machineAfter) << c.what;
    const auto* user = RunValue(win::HKEY_CURRENT_USER);
    EXPECT_EQ(user != nullptr, c.userAfter) << c.what;
    if (user) {
      EXPECT_EQ(user->data, Wide(u"\"C:\\Program Files\\Orvella\\Orvella.exe\"")) << c.what;
    }
  }
}

}  // namespace
}  // namespace orv
