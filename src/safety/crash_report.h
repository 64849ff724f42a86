// The crash report: a description of the troublesome object on the clipboard and a new
// e-mail message to the maker.
//
// The command explains the procedure and switches the crash-report mode on. In that mode
// every identification reads only the accessible object and then calls CrashReportStep,
// which makes the report once the user right-clicks the object or holds Shift over it.
#pragma once

#include <string>

namespace orv {

class Mouse;

class CrashReport {
 public:
  explicit CrashReport(Mouse& m) : m_(m) {}

  bool CrashReportMode = false;

  void mnuTroubleCrashReport_Click();
  // The mode's step inside an identification: makes the report when Shift is held or a
  // right click is pending. The dispatcher speaks the accessible text itself afterwards.
  void CrashReportStep();
  // Stops the tones, puts the report on the clipboard, opens a new mail message, tells the
  // user what to do and ends the mode.
  void MakeCrashReport();

  // The seven lines put on the clipboard, from the last identification's fields.
  std::string ReportText();
  // "mailto:" + the support address + "?subject=CrashReport", both parts percent-encoded.
  static std::string MailLink();

 private:
  Mouse& m_;
};

// Percent-encodes the UTF-8 bytes of a text for a URL, keeping letters, digits, "-", ".",
// "_", "~" and the characters of `keep`.
std::string PercentEncode(const std::string& text, const std::string& keep = "");

}  // namespace orv
