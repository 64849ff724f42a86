// The settings file "\ORV.ini" in the program's folder.
//
// Seventeen lines, each ended by CR LF: thirteen settings written as a key, " = " and a
// value, and four fixed comments. The file is rewritten whole after every change of a
// stored setting and read twice at start-up; a line belongs to the first key (in reading
// order) that occurs in it followed by " = ", so unknown keys, comments, blank lines and
// the order of lines do not matter.
#pragma once

#include <optional>
#include <string>

namespace orv {

class Mouse;

// The keyboard scaling as the user sees it and the file stores it, in whole percent: the
// whole number that reads back as exactly this fraction (0.29, which single precision holds
// as a little less, is 29; 50 is 5000), so that the value never moves from write to write.
// A fraction that no whole number reads back as (the file held 12.3456) is shown × 100.1,
// rounded down in size, as the program always showed small values.
double KeyboardScalingPercent(float scaling);

class SettingsFile {
 public:
  explicit SettingsFile(Mouse& m) : m_(m) {}

  static constexpr const char* kFileName = "ORV.ini";

  // A flag for development only that the file carries and the program keeps.
  bool StandAlone = false;

  // Writes the seventeen lines; the speed is read from the engine at this moment. The old
  // file stays whole when the new one cannot be written.
  void WriteSettings();
  // Reads the file, when there is one, into the fields, then applies the voice, its volume
  // and the speed the file named.
  void ReadSettings();
  // Reads only the remembered speech interface into SapiVersion (the last entry wins).
  void ReadSapiSelection();

  // The seventeen lines of the file for the present state, CR LF after each.
  std::string SettingsText();

 private:
  Mouse& m_;
  // The keyboard scaling as the file gave it (whole percent) and the fraction it made: while
  // the fraction is unchanged, the same number is written back, however large.
  struct ScalingAsRead {
    double percent = 0;
    float scaling = 0;
  };
  std::optional<ScalingAsRead> scalingAsRead_;
};

}  // namespace orv
