// The run status file, the class log and the list of classes to avoid: any bytes in each
// (or no file), any answer to the crash question, then the start-up check. Afterwards the
// status file holds one of its two start-up words, the list file has only grown, by at
// most one line, and (after any start but the first) loading it again changes nothing in
// memory.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

#include "fuzz_support.h"
#include "platform/windows/win_constants.h"

namespace {

using namespace orv;

// A file's bytes, or no file at all.
std::optional<std::string> MaybeFile(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return std::nullopt;
  return in.ConsumeRandomLengthString(512);
}

void PutFile(const std::filesystem::path& p, const std::optional<std::string>& bytes) {
  std::error_code ec;
  std::filesystem::remove(p, ec);
  if (bytes) fuzz::WriteBytes(p, *bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  auto& desk = fuzz::Session().desk();
  const auto dir = desk.folders.programDir;
  const auto status = MaybeFile(in);
  const auto classLog = MaybeFile(in);
  const auto list = MaybeFile(in);
  const bool crashed = in.ConsumeBool();
  PutFile(dir / "status.txt", status);
  PutFile(dir / "ClassName.txt", classLog);
  PutFile(dir / "BadClasses.txt", list);
  desk.dialogAnswers.clear();
  for (int i = 0; i < 3; ++i) {
    sim::SimDialogAnswer a;
    a.kind = "msgbox";
    a.code = i == 0 && !crashed ? win::IDNO : i == 0 ? win::IDYES : win::IDOK;
    desk.dialogAnswers.push_back(a);
  }

  auto m = fuzz::ProgramWithEngine(desk, false);
  m->runStatus.CheckRunStatusAtStartup();

  const auto after = fuzz::ReadBytes(dir / "status.txt");
  ORV_FUZZ_CHECK(after == "running\r\n" || after == "logging\r\n", "status.txt holds \"%s\"",
                 after.value_or("(none)").c_str());
  const auto& mode = m->runStatus.RunStatus;
  ORV_FUZZ_CHECK(mode == "normal" || mode == "running" || mode == "logging", "RunStatus \"%s\"", mode.c_str());

  const std::string before = list.value_or("");
  const std::string now = fuzz::ReadBytes(dir / "BadClasses.txt").value_or("");
  ORV_FUZZ_CHECK(now.starts_with(before), "BadClasses.txt lost what it held");
  std::string added = now.substr(before.size());
  if (added.starts_with("\r\n") && !before.empty() && before.back() != '\n' && before.back() != '\r') added.erase(0, 2);
  if (!added.empty()) {
    ORV_FUZZ_CHECK(added.ends_with("\r\n") && added.find_first_of("\r\n") == added.size() - 2,
                   "BadClasses.txt grew by more than one line");
  }

  // A first start (no status file) loads no list; every other start has loaded it whole.
  if (!status) return 0;
  const std::string badClasses = m->badClasses.BadClassList;
  const std::string badAcc = m->badClasses.BadAccClassList;
  m->badClasses.LoadBadClasses();
  ORV_FUZZ_CHECK(m->badClasses.BadClassList == badClasses && m->badClasses.BadAccClassList == badAcc,
                 "loading the list again changed \"%s\" \"%s\" into \"%s\" \"%s\"", badClasses.c_str(), badAcc.c_str(),
                 m->badClasses.BadClassList.c_str(), m->badClasses.BadAccClassList.c_str());
  return 0;
}
