// The Linux reading service: the object under the pointer as the accessibility helper
// (orvella-atspi) describes it, in the reading service's words.
//
// Each accessible object is an object of its own, known by its id on the bus; an entry of a
// list, table, tree or icon view lies in the view's window, as on Windows, where the list is
// the window and its entries are not. The top-level window is the X window under the point,
// whose text is its title. The role, the states and the words for the object's kind come
// from AT-SPI's role and state enumerations, never from their display names, so they are the
// same on every release. The class log and the lists of classes to avoid know an object by
// its application and its role. One lookup serves a whole identification.
//
// No system header: the helper's answers come through a lookup function, which the program
// connects to the helper and the tests to recorded answers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/linux/pure/lookup_wire.h"
#include "platform/reading.h"

namespace orv::lin {

// The class name of an accessible object: the words of its role, joined ("push button" ->
// "PushButton"), which the program says as "push button".
std::string ClassForRole(const std::string& roleWords);
// What the class log and the lists to avoid know an object by: its application's name (its
// process's when it has none) and its class, "mousepad/Text". No comma, caret or line break,
// which those files use.
std::string ClassKeyOf(const AccessibleAtPoint& answer);
// The description the exploration starts from (the handles made by `handleFor`).
orv::ObjectDescription DescribeAnswer(const AccessibleAtPoint& answer,
                                      const std::function<Hwnd(const std::string&)>& handleFor);
// An identifier for the handles the program keeps: never 0, stable for equal keys.
std::uint64_t HandleFor(const std::string& key);

class LinuxReading final : public ReadingService {
 public:
  // Asks the helper about a point: nothing when it could not tell (it is restarting, or busy).
  using LookUp = std::function<std::optional<AccessibleAtPoint>(Point)>;
  explicit LinuxReading(LookUp lookUp) : lookUp_(std::move(lookUp)) {}

  // The last answer, for the program's troubleshooting log.
  const std::optional<AccessibleAtPoint>& LastAnswer() const { return answer_; }
  // The next question looks again, even at the same point (the screen may have changed).
  void Forget() { haveAnswer_ = false; }

  void BeginReading() override { Forget(); }
  ObjectDescription DescribeAt(Point screen) override;
  AccessibleProperties AccessibleAt(Point screen) override;
  // The helper never lets an application that does not answer hold up the program: every
  // application is asked, and one that hangs gives nothing until it answers again. A lookup
  // that keeps the object read last (see DescribeAt) has nothing to read.
  bool Answering(Hwnd) override { return !keptLast_; }
  WindowArea AreaOf(Hwnd window, const DesktopView& desktop) override;
  std::string WindowText(Hwnd window) override;
  std::string AncestorCaption(Hwnd window, Hwnd stopAt) override;
  DesktopView FindDesktopView() override;
  std::optional<std::string> MenuItemAt(Point screen, Hwnd window, const AccessibleSeen& object) override;
  std::string ClassInWords(const std::string& className, const PrepareText& prepare) override;
  ScrollBarPart ScrollBarPartOf(const AccessibleProperties&) override { return ScrollBarPart::None; }
  bool IsScrollBar(const AccessibleProperties& object) override;
  std::optional<double> ThumbPositionOf(const AccessibleProperties&) override;
  ListPosition ListEntryAt(Point screen, Hwnd list) override;
  std::optional<std::string> ListEntryText(Hwnd list, std::int32_t index) override;
  IconPosition IconAt(Point screen, Hwnd view) override;
  std::string IconText(Hwnd view, std::int32_t item) override;
  FieldLine FieldLineAt(Point screen, Hwnd field, const AccessibleSeen& object, std::int32_t lastLineStart) override;
  DocumentLine DocumentLineAt(Point screen, Hwnd document, const AccessibleSeen& object) override;

 private:
  const std::optional<AccessibleAtPoint>& At(Point p);
  Hwnd TopHandle() const;
  // The window of the object the last answer found; 0 when it found none.
  Hwnd WindowHandle() const;
  // Whether the last answer is about this window (the one the identification is reading).
  bool Answered(Hwnd window) const { return window != 0 && window == WindowHandle(); }

  LookUp lookUp_;
  bool haveAnswer_ = false;
  Point answerPoint_{};
  std::optional<AccessibleAtPoint> answer_;
  // The object the last lookup told of, and the top-level window it lies in when the
  // lookup found it (0: it found none).
  ObjectDescription last_;
  Hwnd lastFoundTop_ = 0;
  bool keptLast_ = false;  // this identification's lookup told nothing new and kept that object
};

}  // namespace orv::lin
