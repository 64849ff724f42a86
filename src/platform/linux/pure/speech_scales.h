// The program's speech scales in speech-dispatcher's terms.
//
// The program keeps a speed (a rate from -10, slowest, to 10, fastest, 0 the voice's normal
// speed; stored as a percentage, rate x 5 + 50) and a voice volume in percent (100 the
// voice's full loudness, 0 silence), and chooses among three voices by name: Mary, a female
// voice, and Mike and Sam, two male ones.
//
// speech-dispatcher takes a rate and a volume from -100 to 100 with 0 the voice's normal
// setting, and a voice type (female 1, male 1, male 2 ...) that every output module maps
// onto voices of its own:
//   rate     speech-dispatcher rate = program rate x 10 (the percentage x 2 - 100): the
//            program's ten steps each way are ten of speech-dispatcher's steps of ten.
//   volume   speech-dispatcher volume = percent - 100: 100 % is the voice's normal
//            loudness, as it is the full loudness of a Windows voice, and lower percentages
//            are softer; the program never asks for more than normal.
//   voices   Mary = female 1, Mike = male 1, Sam = male 2.
#pragma once

#include <optional>

namespace orv::lin {

enum class VoiceType { Female1, Male1, Male2 };

// Values out of the program's range are first brought to its nearest end.
int SpeechdRateForProgramRate(int rate);
int SpeechdRateForSpeedPercent(int percent);
int SpeechdVolumeForPercent(int percent);
// The voice for the program's voice selection: 0 Mary, 1 Mike, 2 Sam; nullopt for any
// other number.
std::optional<VoiceType> VoiceTypeForSelection(int selection);

}  // namespace orv::lin
