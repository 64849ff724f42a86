// The Windows reading service: the object under the pointer found and read through window
// messages, memory blocks lent to the window's process, the list-view layouts of 32- and
// 64-bit processes and the accessibility layer (MSAA), every call into another program
// passing the answer guard. The Windows program and the simulated desktop both read with it,
// so the message sequences the tests describe are those the real program sends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/reading.h"
#include "platform/windows/answer_guard.h"
#include "platform/windows/windows_classes.h"
#include "platform/windows/windows_system.h"

namespace orv {

class WindowsReading final : public ReadingService {
 public:
  explicit WindowsReading(const WindowsSystem& system);

  void BeginReading() override;
  void TidyAtRest() override;
  ObjectDescription DescribeAt(Point screen) override;
  AccessibleProperties AccessibleAt(Point screen) override;
  bool Answering(Hwnd window) override;

  WindowArea AreaOf(Hwnd window, const DesktopView& desktop) override;
  std::string WindowText(Hwnd window) override;
  std::string AncestorCaption(Hwnd window, Hwnd stopAt) override;
  DesktopView FindDesktopView() override;

  std::optional<std::string> MenuItemAt(Point screen, Hwnd window, const AccessibleSeen& object) override;
  ObjectKind ConfirmKind(const ObjectDescription& object) override;
  std::string ClassInWords(const std::string& className, const PrepareText& prepare) override;
  ScrollBarPart ScrollBarPartOf(const AccessibleProperties& object) override;
  bool IsScrollBar(const AccessibleProperties& object) override;

  ListPosition ListEntryAt(Point screen, Hwnd list) override;
  std::optional<std::string> ListEntryText(Hwnd list, std::int32_t index) override;

  IconPosition IconAt(Point screen, Hwnd view) override;
  std::string IconText(Hwnd view, std::int32_t item) override;

  FieldLine FieldLineAt(Point screen, Hwnd field, const AccessibleSeen& object, std::int32_t lastLineStart) override;
  DocumentLine DocumentLineAt(Point screen, Hwnd document, const AccessibleSeen& object) override;

  AnswerGuard& guard() { return guard_; }

 private:
  WindowSystem& windows() { return guard_.windows(); }
  CrossProcess& blocks() { return guard_.blocks(); }
  Accessibility& access() { return guard_.access(); }
  std::optional<std::u16string> ReadListEntry(Hwnd list, std::int32_t index, std::int64_t length);

  AnswerGuard guard_;
  bool pointConfirmed_ = true;  // the point of the identification under way may be used
};

}  // namespace orv
