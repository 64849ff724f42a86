// A recording drawn as a picture: the screen with the pointer's path, and on one time
// axis the pointer's position, the two tones' notes, the event sounds and the spans of
// speech with their words (cut-off speech marked where it was cut).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "scenario/recording.h"
#include "scenario/speech_timeline.h"

namespace orv::render {

// Writes a PNG. `speech` is the recording's speech timeline (a sound track's, where one was
// rendered, so that the picture shows what the track holds).
bool DrawPicture(const sim::Recording& r, const std::vector<sim::SpokenText>& speech, const std::filesystem::path& file,
                 std::string& error);

}  // namespace orv::render
