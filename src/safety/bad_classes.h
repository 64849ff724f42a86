// The class log "\ClassName.txt" and the list of classes to avoid "\BadClasses.txt".
#pragma once

#include <string>

namespace orv {

class Mouse;

class BadClasses {
 public:
  explicit BadClasses(Mouse& m) : m_(m) {}

  std::string BadClassList;     // ",Class," entries
  std::string BadAccClassList;  // ",^Class," entries

  void LearnBadClass();
  void LoadBadClasses();
  // Replaces the class log's content with one line.
  void WriteClassLog(const std::string& line);

 private:
  Mouse& m_;
};

}  // namespace orv
