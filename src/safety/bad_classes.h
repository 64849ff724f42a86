// The class log "ClassName.txt" and the list of classes to avoid "BadClasses.txt", both in the
// program's folder.
//
// In the careful-notes mode the dispatcher keeps the class it is inspecting in the class
// log, marked with "^" while the accessibility reading runs. After a crash in that mode
// the next start learns the logged line into the list file, which only ever grows; every
// start loads the list file into the two in-memory lists the dispatcher consults.
#pragma once

#include <string>

namespace orv {

class Mouse;

class BadClasses {
 public:
  explicit BadClasses(Mouse& m) : m_(m) {}

  static constexpr const char* kLogFileName = "ClassName.txt";
  static constexpr const char* kListFileName = "BadClasses.txt";

  std::string BadClassList;     // ",Class," entries: no class reader for these
  std::string BadAccClassList;  // ",^Class," entries: not even the accessibility reading

  // Turns the class log's line into an entry of the list file and of the lists, unless the
  // lists already hold it (see the .cpp for the exact rule).
  void LearnBadClass();
  // Adds every line of the list file to its list, each once.
  void LoadBadClasses();
  // Replaces the class log's content with one line (overwritten in place: the log has to
  // outlive a crash of the program, not of the system).
  void WriteClassLog(const std::string& line);

 private:
  Mouse& m_;
};

}  // namespace orv
