// The crash report: a description of the troublesome object on the clipboard and a new
// e-mail message to the maker.
#pragma once

namespace orv {

class Mouse;

class CrashReport {
 public:
  explicit CrashReport(Mouse& m) : m_(m) {}

  bool CrashReportMode = false;

  void mnuTroubleCrashReport_Click();
  // The mode's step inside an identification: makes the report when Shift is held or a
  // right click is pending.
  void CrashReportStep();

 private:
  Mouse& m_;
};

}  // namespace orv
