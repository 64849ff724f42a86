#include "safety/crash_report.h"

#include "core/mouse.h"
#include "explore/accessibility_reader.h"
#include "explore/clicks.h"
#include "explore/dispatcher.h"
#include "safety/support_address.h"
#include "speech/speech_engine.h"
#include "speech/spoken_prompts.h"
#include "text/text.h"
#include "tones/midi_output.h"

namespace orv {

std::string PercentEncode(const std::string& text, const std::string& keep) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || (c != 0 && keep.find(static_cast<char>(c)) != std::string::npos);
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

std::string CrashReport::MailLink() {
  // The "@" between the address's parts stays as it is; everything else that could end
  // the address or start another field of the link is encoded.
  return "mailto:" + PercentEncode(SupportEmailAddress(), "@") + "?subject=" + PercentEncode("CrashReport");
}

void CrashReport::mnuTroubleCrashReport_Click() {
  m_.midi.StopChannelNote(kHorizontalChannel);
  m_.midi.StopChannelNote(kVerticalChannel);
  const std::int32_t answer = m_.prompts.SpokenMsgBox(
      "Brenwick is serious about reliability.  In the unlikely "
      "event that viewing a certain object were to crash Orvella, you could "
      "use this tool to send us a crash report. Do you need to send one?",
      box::kYesNo, "Crash Report Dialog");
  if (answer != box::kAnswerYes) {
    m_.speech.SpeakAndWait("Crash Report canceled");
    return;
  }
  m_.speech.SpeakAndWait(
      "We will send a crash report to Brenwick, but first we need "
      "to gather information about the object that has been causing Orvella "
      "to crash.  I have disabled all but the safest of accessibility methods. "
      "This should allow you to navigate more safely, but with limited narration. "
      "Please use this mode to find and Right Click on the object that has been "
      "giving you trouble.  As soon as you right click on it we will make the report. "
      "If Right Clicking the object doesn't start me talking again, hit the Shift key.");
  CrashReportMode = true;
}

void CrashReport::CrashReportStep() {
  if (m_.ShiftDown || text::ToLower(m_.clicks.ClickText) == "right click") MakeCrashReport();
}

std::string CrashReport::ReportText() {
  const auto& acc = m_.acc;
  return "mOfficialClassName = " + m_.dispatcher.mOfficialClassName + "\r\n" +
         "maccName = " + acc.maccName + "\r\n" +
         "maccValue = " + acc.maccValue + "\r\n" +
         "maccText = " + acc.maccText + "\r\n" +
         "maccRole = " + acc.maccRole + "\r\n" +
         "maccDescription = " + acc.maccDescription + "\r\n" +
         "maccParent = ";
}

void CrashReport::MakeCrashReport() {
  // Each step runs whatever the one before it did.
  m_.midi.StopChannelNote(kHorizontalChannel);
  m_.midi.StopChannelNote(kVerticalChannel);
  m_.os.shell.ClipboardClear();
  const bool copied = m_.os.shell.ClipboardSetText(ReportText());
  m_.os.shell.OpenLink(MailLink());
  if (copied) {
    m_.speech.SpeakAndWait(
        "I have asked your browser to create an email message that you can send.\r\n"
        "I have also copied some special information to your windows clipboard. \r\n"
        "Please paste it into the email message, and then add your description \r\n"
        "of the troublesome object, and what program it is part of, including \r\n"
        "the version number and Home Web Page U R L, if you have it.");
  } else {
    // Never claim the report is on the clipboard when the system refused it.
    m_.speech.SpeakAndWait(
        "I have asked your browser to create an email message that you can send.\r\n"
        "I could NOT copy the special information to your windows clipboard. \r\n"
        "To try again, choose Send Crash Report in the TroubleShooting menu. \r\n"
        "Otherwise describe in the email message the troublesome object, \r\n"
        "and what program it is part of, including \r\n"
        "the version number and Home Web Page U R L, if you have it.");
  }
  CrashReportMode = false;
}

}  // namespace orv
