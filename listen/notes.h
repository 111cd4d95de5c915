// The notes of a pitch track: the stretches of voiced frames loud enough
// (against the recording's loudest) and of one pitch, a new note where the
// pitch jumps or a silence falls; of each note its steady part (the attack
// and release left out, and the frames far from the note's pitch) and
// what a maker reads of it: the median frequency, the spread in cents, the
// level, the confidence, and the weight the fit gives it. Plain C++, as
// the detection is, for the designer page.
//
//   std::vector<vrl::PitchFrame> track = vrl::pitch_track(samples, rate, {}, 0);
//   std::vector<vrl::FoundNote> notes = vrl::find_notes(track, 0.01f);
#ifndef VRL_LISTEN_NOTES_H_
#define VRL_LISTEN_NOTES_H_

#include <vector>

#include "listen/pitch.h"

namespace vrl {

struct NoteSettings {
  // A frame is silence when its level is under floor_db, or more than
  // below_loudest_db under the recording's loudest frame.
  float floor_db = -60.0f;
  float below_loudest_db = 40.0f;
  // Between neighbouring frames (the track smoothed over five frames) a
  // jump of more than this starts a new note.
  float jump_cents = 50.0f;
  // Silences this short inside a note of one pitch do not end it.
  float bridged_s = 0.03f;
  float shortest_s = 0.15f;  // a stretch shorter is no note
  float edge_s = 0.08f;      // the attack and the release, left out of the steady part
  // Frames farther than this from the note's median are left out of its
  // steady part (a crack, a slide into the next note).
  float steady_within_cents = 50.0f;
  // A note whose spread is above this is unsteady: its weight is
  // unsteady_cents / spread (rounded to hundredths) instead of 1.
  float unsteady_cents = 12.0f;
};

struct FoundNote {
  long first = 0, last = 0;                // the note's frames in the track, [first, last)
  long steady_first = 0, steady_last = 0;  // the steady part's span, [steady_first, steady_last)
  int steady_frames = 0;                   // the frames of that span kept (near the median)
  // Seconds from the recording's start: the middles of the first and last
  // frames' windows.
  float start_s = 0.0f, end_s = 0.0f;
  float steady_start_s = 0.0f, steady_end_s = 0.0f;
  float hz = 0.0f;            // the median of the steady frames, rounded to float
  float spread_cents = 0.0f;  // 1.4826 times their median absolute deviation, in cents
  float level_db = 0.0f;      // their median level, dB of full scale
  float confidence = 0.0f;    // 1 - their median aperiodicity, from 0 to 1
  float weight = 1.0f;        // 1, or less when unsteady (NoteSettings::unsteady_cents)
  bool unsteady = false;
};

// The notes of track (frames hop_s apart), in time order.
std::vector<FoundNote> find_notes(const std::vector<PitchFrame>& track, float hop_s, const NoteSettings& settings = {});

// The loudest frame's level of track, dB of full scale (-inf when empty).
float loudest_db(const std::vector<PitchFrame>& track);

// The median of values (the mean of the two middle ones when their count
// is even); NaN when empty. Sorts values.
double median_of(std::vector<double>& values);

}  // namespace vrl

#endif  // VRL_LISTEN_NOTES_H_
